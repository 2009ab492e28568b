/*
 * Holds the reader's settings in memory and keeps them in step with their stores. A setter hands
 * its input, checked where it has a range, to store, which saves it; the watcher that follow
 * registered on the same Setting then changes the member and emits its signal. Values read from
 * the files take that path too. A setting without a store has no watcher, so store changes the
 * member itself. Colours, font family and line height are computed from the members when asked.
 */
#include "settings/AppSettings.h"

#include "core/ErrorText.h"
#include "core/FileSystemError.h"
#include "reading/TypeSize.h"

#include <QCoroTask>
#include <QFont>
#include <QGuiApplication>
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

// The caller drops the returned task, so an exception leaving here would reach nobody. The save
// can outlast the settings object, hence the QPointer: the failure is logged either way, the
// signal needs a living object.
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

// The stores are fetched in order, and the first FileSystemError ends the fetching: if
// colourScheme throws, typeSize is set and the other five stay null, which keeps their settings in
// memory only.
AppSettings::Stores AppSettings::Stores::ofDataFolder()
{
    Stores stores;
    try {
        stores.typeSize = TypeSizeSetting::shared();
        stores.colourScheme = ColourSchemeSetting::shared();
        stores.typeface = TypefaceSetting::shared();
        stores.lineSpacing = LineSpacingSetting::shared();
        stores.readAloudSpeed = ReadAloudSpeedSetting::shared();
        stores.readAloudVoice = ReadAloudVoiceSetting::shared();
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
    follow(m_stores.colourScheme, &AppSettings::m_colourScheme, &AppSettings::colourSchemeChanged);
    follow(m_stores.typeface, &AppSettings::m_typeface, &AppSettings::typefaceChanged);
    follow(m_stores.lineSpacing, &AppSettings::m_lineSpacing, &AppSettings::lineSpacingChanged);
    follow(m_stores.readAloudSpeed, &AppSettings::m_readAloudSpeed, &AppSettings::readAloudSpeedChanged);
    follow(m_stores.readAloudVoice, &AppSettings::m_readAloudVoice, &AppSettings::readAloudVoiceChanged);
}

// Pointers to the member and its signal let one body serve settings of different types. The
// watcher must be registered before the read starts, because settle discards the read's own
// result.
template<typename Format>
void AppSettings::follow(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
                         void (AppSettings::*changed)())
{
    if (!store)
        return;
    store->watch(this, [this, value, changed](const typename Format::Value &newValue) {
        // An equal value emits nothing, so a file that holds the default or a repeated save causes
        // no update in QML.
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
    // The same test as in TypeSizeFormat::decode, so a size that is saved can also be read back.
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

namespace {

// The choice at `index`, or none (logged) when there is none there.
template<typename Choice, std::size_t count>
std::optional<Choice> choiceAt(const std::array<Choice, count> &choices, int index, const char *what)
{
    // The limit is part of the array's type and follows the list of choices: with three of them, 0
    // to 2 pass and 3 gives none.
    if (index < 0 || std::size_t(index) >= count) {
        qCWarning(lcAppSettings) << what << index;
        return std::nullopt;
    }
    return choices[std::size_t(index)];
}

} // namespace

// The setter looks the index up in colourSchemes while the getter casts the enumerator to int, so
// entry i of the array must have the value i. Typeface and line spacing follow the same rule.
void AppSettings::setColourScheme(int index)
{
    if (const std::optional<ColourScheme> scheme = choiceAt(colourSchemes, index, "Keine Lesefarben:"))
        store(m_stores.colourScheme, &AppSettings::m_colourScheme, &AppSettings::colourSchemeChanged, *scheme);
}

void AppSettings::setTypeface(int index)
{
    if (const std::optional<ReaderTypeface> typeface = choiceAt(readerTypefaces, index, "Keine Leseschriftart:"))
        store(m_stores.typeface, &AppSettings::m_typeface, &AppSettings::typefaceChanged, *typeface);
}

void AppSettings::setLineSpacing(int index)
{
    if (const std::optional<LineSpacing> spacing = choiceAt(lineSpacings, index, "Kein Zeilenabstand:"))
        store(m_stores.lineSpacing, &AppSettings::m_lineSpacing, &AppSettings::lineSpacingChanged, *spacing);
}

void AppSettings::setReadAloudSpeed(int index)
{
    if (index < 0 || index >= readAloudSpeedNames().size()) {
        qCWarning(lcAppSettings) << "Kein Vorlesetempo:" << index;
        return;
    }
    store(m_stores.readAloudSpeed, &AppSettings::m_readAloudSpeed, &AppSettings::readAloudSpeedChanged, index);
}

void AppSettings::setReadAloudVoice(const QString &name)
{
    // The name is not checked against the engine's voices; SpeechVoices::indexOf shows an unknown
    // one as „Standard“.
    store(m_stores.readAloudVoice, &AppSettings::m_readAloudVoice, &AppSettings::readAloudVoiceChanged, name);
}

QStringList AppSettings::readAloudSpeedNames()
{
    return {QStringLiteral("Langsam"), QStringLiteral("Normal"), QStringLiteral("Schnell")};
}

QStringList AppSettings::colourSchemeNames()
{
    // The qualified name is needed: inside the class the plain one would find this method and call
    // itself without end.
    return kestrava::colourSchemeNames();
}

QStringList AppSettings::typefaceNames()
{
    return kestrava::typefaceNames();
}

QStringList AppSettings::lineSpacingNames()
{
    return kestrava::lineSpacingNames();
}

QColor AppSettings::readerPage() const
{
    return readerColours(m_colourScheme).page;
}

QColor AppSettings::readerText() const
{
    return readerColours(m_colourScheme).text;
}

QColor AppSettings::readerLink() const
{
    return readerColours(m_colourScheme).link;
}

QString AppSettings::readerFontFamily() const
{
    const QString family = fontFamilyOf(m_typeface);
    return family.isEmpty() ? QGuiApplication::font().family() : family;
}

double AppSettings::readerLineHeight() const
{
    return lineHeightOf(m_lineSpacing);
}

AppSettings *AppSettings::create(QQmlEngine *, QJSEngine *)
{
    // Each engine gets an object of its own, without a parent, and takes ownership of it; the
    // shared stores keep several such objects in step.
    return new AppSettings(Stores::ofDataFolder());
}

} // namespace kestrava
