/*
 * Turns the list of an album's saved files, and the record of a single partial file, into compact
 * JSON and back, and derives the local file names. A document of the wrong shape decodes to none,
 * while a bad entry in a manifest is skipped and the others are kept. savedFileName and
 * isSavedFileName belong together, since decode keeps an entry only if its name has the form that
 * savedFileName makes.
 */
#include "offline/AlbumManifest.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kestrava {

namespace {

const QRegularExpression &extensionPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,5}$"));
    return pattern;
}

// A size as JSON keeps it: a whole number of bytes, not negative.
std::optional<qint64> sizeOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Converting to whole bytes and back finds fractions: 1.5 becomes 1, differs and is refused.
    const auto whole = qint64(number);
    if (double(whole) != number || whole < 0)
        return std::nullopt;
    return whole;
}

std::optional<QUrl> urlOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

QJsonValue textOf(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character and back, so the bytes survive the trip through JSON
    // unchanged.
    return QString::fromLatin1(bytes);
}

QByteArray bytesOf(const QJsonValue &value)
{
    return value.toString().toLatin1();
}

} // namespace

// The pointer leads into `files` and holds only until that list changes.
const SavedFile *AlbumManifest::find(const QUrl &url) const
{
    for (const SavedFile &file : files) {
        if (file.url == url)
            return &file;
    }
    return nullptr;
}

qint64 AlbumManifest::bytes() const
{
    qint64 sum = 0;
    for (const SavedFile &file : files)
        sum += file.size;
    return sum;
}

QByteArray AlbumManifest::encode() const
{
    QJsonArray list;
    for (const SavedFile &file : files) {
        list.append(QJsonObject{{"url", file.url.toString(QUrl::FullyEncoded)},
                                {"file", file.file},
                                {"size", double(file.size)},
                                {"etag", textOf(file.etag)},
                                {"lastModified", textOf(file.lastModified)}});
    }
    return QJsonDocument(QJsonObject{{"title", title}, {"files", list}}).toJson(QJsonDocument::Compact);
}

std::optional<AlbumManifest> AlbumManifest::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.value("title").isString() || !object.value("files").isArray())
        return std::nullopt;
    AlbumManifest manifest;
    manifest.title = object.value("title").toString();
    for (const QJsonValue &value : object.value("files").toArray()) {
        const QJsonObject entry = value.toObject();
        const std::optional<QUrl> url = urlOf(entry.value("url"));
        const std::optional<qint64> size = sizeOf(entry.value("size"));
        const QString name = entry.value("file").toString();
        // The name check keeps paths such as "../x" out of the manifest. For a URL listed twice
        // the first entry wins, as find() already sees it.
        if (!url || !size || !isSavedFileName(name) || manifest.find(*url))
            continue;
        manifest.files.append({*url, name, *size, bytesOf(entry.value("etag")), bytesOf(entry.value("lastModified"))});
    }
    return manifest;
}

QByteArray PartialFile::encode() const
{
    QJsonObject object{{"url", url.toString(QUrl::FullyEncoded)},
                       {"etag", textOf(etag)},
                       {"lastModified", textOf(lastModified)}};
    // An unknown size is left out, and decode reads the missing key as no size rather than 0.
    if (size)
        object.insert("size", double(*size));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PartialFile> PartialFile::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QUrl> url = urlOf(object.value("url"));
    // Only the URL is required; a missing etag or lastModified comes back empty.
    if (!url)
        return std::nullopt;
    return PartialFile{*url, sizeOf(object.value("size")), bytesOf(object.value("etag")),
                       bytesOf(object.value("lastModified"))};
}

QString savedFileName(const QUrl &url)
{
    // Sixteen hex digits are the first 64 bits of the hash; the same encoded URL gives the same
    // digits each time.
    const QByteArray hash = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex().left(16);
    // Taken from the path alone, so a query does not count: "Song.MP3?x=1" gives ".mp3", while a
    // seven-letter suffix fails the pattern and is left off.
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    QString name = QString::fromLatin1(hash);
    if (extensionPattern().match(extension).hasMatch())
        name += QLatin1Char('.') + extension;
    return name;
}

// Must accept each name that savedFileName can make; if the digits or the extension change there
// but not here, decode drops those entries.
bool isSavedFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{16}(\\.[a-z0-9]{1,5})?$"));
    return pattern.match(name).hasMatch();
}

} // namespace kestrava
