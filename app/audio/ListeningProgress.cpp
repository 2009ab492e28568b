#include "audio/ListeningProgress.h"

#include "core/AtomicSave.h"
#include "core/DataFolder.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "core/Slug.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

Q_LOGGING_CATEGORY(listeningLog, "kestrava.listening")

namespace kestrava {

namespace {

const QString urlKey = QStringLiteral("url");
const QString positionKey = QStringLiteral("positionMs");

// Beyond this a position in milliseconds is no longer an exact integer in JSON.
constexpr double largestPositionMs = 9'007'199'254'740'991.0;

} // namespace

ListeningProgress::ListeningProgress(QString file, Writer writer)
    : m_file(std::move(file))
    , m_writer(writer ? std::move(writer) : Writer(&saveAppFile))
{
}

std::shared_ptr<ListeningProgress> ListeningProgress::forStory(const QString &slug)
{
    // The slug names a file; the catalog admits only a-z, 0-9 and "-".
    if (!isSlug(slug))
        throw FileSystemError(QStringLiteral("Ungültige Kennung einer Hörgeschichte"), slug);
    return onFile(folder() + u'/' + slug + QStringLiteral(".json"));
}

QString ListeningProgress::folder()
{
    return appDataDirectory() + QStringLiteral("/Hörstand");
}

std::shared_ptr<ListeningProgress> ListeningProgress::onFile(QString file, Writer writer)
{
    return std::shared_ptr<ListeningProgress>(new ListeningProgress(std::move(file), std::move(writer)));
}

QByteArray ListeningProgress::encode(const ListeningPosition &position)
{
    // Written by hand for the order of the members; QJsonObject sorts them.
    const QByteArray url =
        QJsonDocument(QJsonArray{position.url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact);
    return QByteArray("{\"url\":") + url.sliced(1, url.size() - 2) + QByteArray(",\"positionMs\":")
           + QByteArray::number(position.positionMs) + QByteArray("}");
}

std::optional<ListeningPosition> ListeningProgress::decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue url = object.value(urlKey);
    const QJsonValue position = object.value(positionKey);
    if (!url.isString() || !position.isDouble())
        return std::nullopt;
    const QUrl parsed(url.toString(), QUrl::StrictMode);
    const double ms = position.toDouble();
    if (!parsed.isValid() || parsed.isRelative() || !(ms >= 0 && ms <= largestPositionMs) || std::floor(ms) != ms)
        return std::nullopt;
    return ListeningPosition{parsed, static_cast<qint64>(ms)};
}

QCoro::Task<std::optional<ListeningPosition>> ListeningProgress::read()
{
    const std::shared_ptr<ListeningProgress> self = shared_from_this();
    QFuture<void> earlierSaves = m_writes.settled();
    co_await earlierSaves;
    try {
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&files::readDataFile, m_file,
                                                                       files::smallFileLimit);
        const std::optional<QByteArray> bytes = co_await reading;
        co_return bytes ? decode(*bytes) : std::nullopt;
    } catch (const FileSystemError &error) {
        qCDebug(listeningLog).noquote() << QStringLiteral("Hörstand konnte nicht gelesen werden: ") + error.toString();
    }
    co_return std::nullopt;
}

QCoro::Task<void> ListeningProgress::save(ListeningPosition position)
{
    const std::shared_ptr<ListeningProgress> self = shared_from_this();
    QCoro::Task<void> saving = m_writes.run([this, bytes = encode(position)] { return m_writer(m_file, bytes); });
    co_await saving;
}

void ListeningProgress::saveNow(const ListeningPosition &position)
{
    saveAppFileNow(m_file, encode(position));
}

} // namespace kestrava
