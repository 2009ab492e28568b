/*
 * Turns a listening position into the small JSON text of its file and back. decode() goes from the
 * document's shape to the types of its two members and then to their values, and gives none at the
 * first mismatch, so a caller gets either a complete position or nothing. Further members are
 * ignored.
 */
#include "audio/ListeningProgress.h"

#include "core/FileSystemError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <cmath>

Q_LOGGING_CATEGORY(listeningLog, "kestrava.listening")

namespace kestrava {

namespace {

const QString urlKey = QStringLiteral("url");
const QString positionKey = QStringLiteral("positionMs");

// Beyond this a position in milliseconds is no longer an exact integer in JSON.
constexpr double largestPositionMs = 9'007'199'254'740'991.0;

} // namespace

QByteArray ListeningFormat::encode(const ListeningPosition &position)
{
    // Written by hand for the order of the members; QJsonObject sorts them.
    const QByteArray url =
        QJsonDocument(QJsonArray{position.url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact);
    // The array lets the JSON writer quote and escape the url; cutting the first and last byte
    // removes its brackets. ["a:b"] has 7 bytes, and the 5 from index 1 are "a:b" with its quotes.
    return QByteArray("{\"url\":") + url.sliced(1, url.size() - 2) + QByteArray(",\"positionMs\":")
           + QByteArray::number(position.positionMs) + QByteArray("}");
}

std::optional<ListeningPosition> ListeningFormat::decode(const QByteArray &bytes, const QString &)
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
    // A url without a scheme is rejected, as are positions such as -1 or 1500.5; 1500 passes. The
    // upper limit also keeps the cast to qint64 within range.
    if (!parsed.isValid() || parsed.isRelative() || !(ms >= 0 && ms <= largestPositionMs) || std::floor(ms) != ms)
        return std::nullopt;
    return ListeningPosition{parsed, static_cast<qint64>(ms)};
}

bool ListeningFormat::readsAsNone(const FileSystemError &error)
{
    // The answer is the same for every error, so the log line is the only trace of what went
    // wrong.
    qCDebug(listeningLog).noquote() << QStringLiteral("Hörstand konnte nicht gelesen werden: ") + error.toString();
    return true;
}

} // namespace kestrava
