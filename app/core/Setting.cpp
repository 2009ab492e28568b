/*
 * Reads a setting's JSON object from its file and converts between objects and bytes. readObject()
 * reads on a worker thread and parses after the await with objectIn(), so absent, unreadable and
 * malformed files all end as none.
 */
#include "core/Setting.h"

#include "core/ErrorText.h"
#include "core/FileOperations.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcSettings, "kestrava.settings")

namespace kestrava::settingFiles {

// The strings are taken by value because the coroutine still needs them after its caller has moved
// on.
QCoro::Task<std::optional<QJsonObject>> readObject(QString file, QString what)
{
    try {
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&files::readDataFile, file, files::smallFileLimit);
        const std::optional<QByteArray> bytes = co_await reading;
        co_return bytes ? objectIn(*bytes) : std::nullopt;
    } catch (...) {
        qCInfo(lcSettings).noquote() << what + QStringLiteral(" konnte nicht gelesen werden: ")
                                            + errorText(std::current_exception());
    }
    co_return std::nullopt;
}

QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> objectIn(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON is not enough: "[1]" parses without error but is an array and gives none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace kestrava::settingFiles
