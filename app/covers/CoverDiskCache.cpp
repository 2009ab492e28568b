/*
 * Puts Qt's disk cache behind two gates, one for what is stored and one for what is served.
 * Storing is allowed only for an answer that announces an acceptable length. Both ways of reading,
 * headers and bytes, first go through one check, which compares the copy with that length and
 * drops it on a mismatch. Lengths that passed are remembered per URL until a removal or the next
 * insert.
 */
#include "covers/CoverDiskCache.h"

#include "covers/CoverImages.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>

namespace kestrava {

namespace {

// What a copy's head takes beside the cover's bytes, at the very most.
constexpr qint64 largestHead = 64 * 1024;

// The announced length among the headers, or -1.
qint64 announcedLength(const QNetworkCacheMetaData &metaData)
{
    for (const auto &[name, value] : metaData.rawHeaders()) {
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        // The first such header decides: "0" counts as a length, while "12a" or "-5" gives -1.
        bool valid = false;
        const qint64 length = value.trimmed().toLongLong(&valid);
        return valid && length >= 0 ? length : -1;
    }
    return -1;
}

} // namespace

CoverDiskCache::CoverDiskCache(const QString &folder, QObject *parent)
    : QNetworkDiskCache(parent)
{
    // Qt ends the directory with a slash, on which entryFile relies.
    setCacheDirectory(folder);
    setMaximumCacheSize(budget);
}

QIODevice *CoverDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    // A null device tells Qt not to store the answer.
    const qint64 length = announcedLength(metaData);
    if (length < 0 || length > CoverImages::maxCoverBytes)
        return nullptr;
    return QNetworkDiskCache::prepare(metaData);
}

QString CoverDiskCache::entryFile(const QUrl &url) const
{
    QUrl clean = url;
    clean.setPassword(QString());
    clean.setFragment(QString());
    const QByteArray hash = QCryptographicHash::hash(clean.toEncoded(), QCryptographicHash::Sha1);
    qlonglong first = 0;
    std::memcpy(&first, hash.constData(), sizeof first);
    const QByteArray id = QByteArray::number(first, 36).left(8);
    // The last character picks one of 16 subfolders: "a" is 97, and 97 % 16 gives folder "1".
    const uint code = uint(id.at(id.size() - 1)) % 16;
    return cacheDirectory() + QStringLiteral("data8/") + QString::number(code, 16) + u'/' + QLatin1StringView(id)
           + QStringLiteral(".d");
}

qint64 CoverDiskCache::checkedLength(const QUrl &url)
{
    // Only successes are remembered, so a missing copy is looked for again on the next call.
    if (const auto known = m_checked.constFind(url); known != m_checked.constEnd())
        return *known;
    // Something that Qt must not open or read whole: a pipe or a device waits
    // or never ends, a link leads anywhere.
    const QFileInfo entry(entryFile(url));
    if (entry.isSymLink()
        || (entry.exists() && (!entry.isFile() || entry.size() > CoverImages::maxCoverBytes + largestHead))) {
        QFile::remove(entry.filePath());
        QNetworkDiskCache::remove(url);
        return -1;
    }
    const QNetworkCacheMetaData metaData = QNetworkDiskCache::metaData(url);
    if (!metaData.isValid())
        return -1;
    const qint64 length = announcedLength(metaData);
    // The base class is called directly, since this class's data() would come back here.
    const std::unique_ptr<QIODevice> bytes(QNetworkDiskCache::data(url));
    if (length < 0 || metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || !bytes
        || bytes->size() != length) {
        QNetworkDiskCache::remove(url);
        return -1;
    }
    m_checked.insert(url, length);
    return length;
}

QNetworkCacheMetaData CoverDiskCache::metaData(const QUrl &url)
{
    if (checkedLength(url) < 0)
        return QNetworkCacheMetaData();
    return QNetworkDiskCache::metaData(url);
}

QIODevice *CoverDiskCache::data(const QUrl &url)
{
    const qint64 length = checkedLength(url);
    if (length < 0)
        return nullptr;
    std::unique_ptr<QIODevice> bytes(QNetworkDiskCache::data(url));
    // Changed since it was checked.
    if (bytes && bytes->size() != length) {
        // Also forgets the remembered length, so the next call checks afresh.
        remove(url);
        return nullptr;
    }
    return bytes.release();
}

bool CoverDiskCache::remove(const QUrl &url)
{
    m_checked.remove(url);
    return QNetworkDiskCache::remove(url);
}

// The device does not name its URL, so all remembered lengths go, not just one.
void CoverDiskCache::insert(QIODevice *device)
{
    // The new copy is checked afresh when it is read.
    m_checked.clear();
    QNetworkDiskCache::insert(device);
}

} // namespace kestrava
