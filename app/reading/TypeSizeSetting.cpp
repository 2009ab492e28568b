#include "reading/TypeSizeSetting.h"

#include "core/AtomicSave.h"
#include "core/DataFolder.h"
#include "core/ErrorText.h"
#include "core/FileOperations.h"
#include "reading/TypeSize.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

Q_LOGGING_CATEGORY(lcTypeSize, "kestrava.reader.typesize")

namespace kestrava {

namespace {

const QString pixelSizeKey = QStringLiteral("pixelSize");

} // namespace

TypeSizeSetting::TypeSizeSetting(QString file, Writer writer)
    : m_file(std::move(file))
    , m_writer(writer ? std::move(writer) : Writer(&saveAppFile))
{
}

std::shared_ptr<TypeSizeSetting> TypeSizeSetting::shared()
{
    // The data folder does not change while the program runs.
    static const std::shared_ptr<TypeSizeSetting> setting = onFile(appDataDirectory()
                                                                   + QStringLiteral("/Leseschrift.json"));
    return setting;
}

std::shared_ptr<TypeSizeSetting> TypeSizeSetting::onFile(QString file, Writer writer)
{
    return std::shared_ptr<TypeSizeSetting>(new TypeSizeSetting(std::move(file), std::move(writer)));
}

QByteArray TypeSizeSetting::encode(int pixelSize)
{
    return QJsonDocument(QJsonObject{{pixelSizeKey, pixelSize}}).toJson(QJsonDocument::Compact);
}

std::optional<int> TypeSizeSetting::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(pixelSizeKey);
    if (!value.isDouble())
        return std::nullopt;
    // 21.5 and sizes beyond int give -1, which is no step.
    const qint64 pixelSize = value.toInteger(-1);
    if (pixelSize > std::numeric_limits<int>::max() || !typeSize::isStep(int(pixelSize)))
        return std::nullopt;
    return int(pixelSize);
}

QCoro::Task<int> TypeSizeSetting::read()
{
    if (m_known)
        co_return *m_known;
    const std::shared_ptr<TypeSizeSetting> self = shared_from_this();
    std::optional<int> fromFile;
    try {
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&files::readDataFile, m_file,
                                                                       files::smallFileLimit);
        const std::optional<QByteArray> bytes = co_await reading;
        if (bytes)
            fromFile = decode(*bytes);
    } catch (...) {
        qCInfo(lcTypeSize).noquote() << "Schriftgröße konnte nicht gelesen werden: "
                                            + errorText(std::current_exception());
    }
    // A size saved while the file was being read is the newer one.
    if (!m_known)
        m_known = fromFile.value_or(typeSize::defaultSize);
    co_return *m_known;
}

QCoro::Task<void> TypeSizeSetting::save(int pixelSize)
{
    const std::shared_ptr<TypeSizeSetting> self = shared_from_this();
    m_known = pixelSize;
    QCoro::Task<void> saving = m_writes.run([this, bytes = encode(pixelSize)] { return m_writer(m_file, bytes); });
    co_await saving;
}

} // namespace kestrava
