#include "settings/AppSettings.h"

#include "core/ErrorText.h"
#include "core/FileSystemError.h"
#include "reading/TypeSize.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppSettings, "kestrava.settings")

namespace kestrava {

namespace {

// Lets a read run to its end; its value arrives through the store's watcher.
template<typename Value>
QCoro::Task<void> settle(QCoro::Task<Value> reading)
{
    co_await reading;
}

QCoro::Task<void> reportFailure(QPointer<AppSettings> settings, QCoro::Task<void> saving)
{
    try {
        co_await saving;
    } catch (...) {
        const QString message = QStringLiteral("Einstellung konnte nicht gespeichert werden: ")
                                + errorText(std::current_exception());
        qCInfo(lcAppSettings).noquote() << message;
        if (settings)
            emit settings->saveFailed(message);
    }
}

} // namespace

AppSettings::Stores AppSettings::Stores::ofDataFolder()
{
    Stores stores;
    try {
        stores.typeSize = TypeSizeSetting::shared();
    } catch (const FileSystemError &) {
        qCInfo(lcAppSettings).noquote() << "Einstellungen bleiben ungespeichert: " + errorText(std::current_exception());
    }
    return stores;
}

AppSettings::AppSettings(Stores stores, QObject *parent)
    : QObject(parent)
    , m_stores(std::move(stores))
    , m_typeSize(TypeSizeFormat::defaultValue())
{
    follow(m_stores.typeSize, &AppSettings::m_typeSize, &AppSettings::typeSizeChanged);
}

template<typename Format>
void AppSettings::follow(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
                         void (AppSettings::*changed)())
{
    if (!store)
        return;
    store->watch(this, [this, value, changed](const typename Format::Value &newValue) {
        if (this->*value == newValue)
            return;
        this->*value = newValue;
        emit(this->*changed)();
    });
    // The first read gives the file's value to the watcher.
    QCoro::Task<typename Format::Value> reading = store->read();
    settle(std::move(reading));
}

template<typename Format>
void AppSettings::store(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
                        void (AppSettings::*changed)(), typename Format::Value newValue)
{
    if (!store) {
        if (this->*value != newValue) {
            this->*value = newValue;
            emit(this->*changed)();
        }
        return;
    }
    // The watcher takes the value at once; the file follows.
    QCoro::Task<void> saving = store->save(std::move(newValue));
    reportFailure(QPointer<AppSettings>(this), std::move(saving));
}

void AppSettings::setTypeSize(int pixelSize)
{
    if (!typeSize::isStep(pixelSize)) {
        qCWarning(lcAppSettings) << "Keine Schriftgröße:" << pixelSize;
        return;
    }
    store(m_stores.typeSize, &AppSettings::m_typeSize, &AppSettings::typeSizeChanged, pixelSize);
}

QList<int> AppSettings::typeSizes()
{
    return QList<int>(typeSize::steps.begin(), typeSize::steps.end());
}

int AppSettings::defaultTypeSize()
{
    return typeSize::defaultSize;
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *)
{
    return new AppSettings(Stores::ofDataFolder());
}

} // namespace kestrava
