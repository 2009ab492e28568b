#pragma once

#include "reading/ReaderLookSettings.h"
#include "reading/TypeSizeSetting.h"

#include <QColor>
#include <QStringList>

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace kestrava {

// The settings that the screens show and change, for QML. Each is a property
// that holds its default until its file is read, follows every save of its
// store (also one made in C++, such as the reader's type size keys) and
// saves what QML writes into it. A save that fails keeps the value for this
// run and is reported through saveFailed; nothing is lost or half written.
class AppSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The reader's type size in logical pixels; one of typeSizes.
    Q_PROPERTY(int typeSize READ typeSize WRITE setTypeSize NOTIFY typeSizeChanged)
    Q_PROPERTY(QList<int> typeSizes READ typeSizes CONSTANT)
    Q_PROPERTY(int defaultTypeSize READ defaultTypeSize CONSTANT)
    // The reader's look, each an index into its names: „Dunkel“, „Hell“,
    // „Sepia“; „Standard“, „Atkinson Hyperlegible“, „Lexend“; „Eng“,
    // „Normal“, „Weit“.
    Q_PROPERTY(int colourScheme READ colourScheme WRITE setColourScheme NOTIFY colourSchemeChanged)
    Q_PROPERTY(int typeface READ typeface WRITE setTypeface NOTIFY typefaceChanged)
    Q_PROPERTY(int lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    Q_PROPERTY(QStringList colourSchemeNames READ colourSchemeNames CONSTANT)
    Q_PROPERTY(QStringList typefaceNames READ typefaceNames CONSTANT)
    Q_PROPERTY(QStringList lineSpacingNames READ lineSpacingNames CONSTANT)
    // What the choices look like: the scheme's colours, the typeface's family
    // (the application's font for „Standard“) and the line height.
    Q_PROPERTY(QColor readerPage READ readerPage NOTIFY colourSchemeChanged)
    Q_PROPERTY(QColor readerText READ readerText NOTIFY colourSchemeChanged)
    Q_PROPERTY(QColor readerLink READ readerLink NOTIFY colourSchemeChanged)
    Q_PROPERTY(QString readerFontFamily READ readerFontFamily NOTIFY typefaceChanged)
    Q_PROPERTY(double readerLineHeight READ readerLineHeight NOTIFY lineSpacingChanged)
    // The speed of reading aloud: an index into readAloudSpeedNames („Langsam“, „Normal“, „Schnell“).
    Q_PROPERTY(int readAloudSpeed READ readAloudSpeed WRITE setReadAloudSpeed NOTIFY readAloudSpeedChanged)
    Q_PROPERTY(QStringList readAloudSpeedNames READ readAloudSpeedNames CONSTANT)
    // The voice's name as the speech engine gives it (SpeechVoices); empty for the engine's default.
    Q_PROPERTY(QString readAloudVoice READ readAloudVoice WRITE setReadAloudVoice NOTIFY readAloudVoiceChanged)

public:
    // The stores of the settings; one that is missing (the data folder is
    // unknown) leaves its setting at the default, changeable for this run.
    struct Stores
    {
        std::shared_ptr<TypeSizeSetting> typeSize;
        std::shared_ptr<ColourSchemeSetting> colourScheme;
        std::shared_ptr<TypefaceSetting> typeface;
        std::shared_ptr<LineSpacingSetting> lineSpacing;
        std::shared_ptr<ReadAloudSpeedSetting> readAloudSpeed;
        std::shared_ptr<ReadAloudVoiceSetting> readAloudVoice;

        // The stores of the data folder, shared with every other user of them.
        static Stores ofDataFolder();
    };

    explicit AppSettings(Stores stores, QObject *parent = nullptr);

    const Stores &stores() const { return m_stores; }

    int typeSize() const { return m_typeSize; }
    // A size that is no step is refused (and logged).
    void setTypeSize(int pixelSize);
    static QList<int> typeSizes();
    static int defaultTypeSize();

    int colourScheme() const { return int(m_colourScheme); }
    int typeface() const { return int(m_typeface); }
    int lineSpacing() const { return int(m_lineSpacing); }
    // An index beyond the names is refused (and logged).
    void setColourScheme(int index);
    void setTypeface(int index);
    void setLineSpacing(int index);
    static QStringList colourSchemeNames();
    static QStringList typefaceNames();
    static QStringList lineSpacingNames();
    QColor readerPage() const;
    QColor readerText() const;
    QColor readerLink() const;
    QString readerFontFamily() const;
    double readerLineHeight() const;
    int readAloudSpeed() const { return m_readAloudSpeed; }
    void setReadAloudSpeed(int index);
    static QStringList readAloudSpeedNames();
    const QString &readAloudVoice() const { return m_readAloudVoice; }
    void setReadAloudVoice(const QString &name);

    // Every QML engine sees the data folder's settings.
    static AppSettings *create(QQmlEngine *, QJSEngine *);

signals:
    void typeSizeChanged();
    void colourSchemeChanged();
    void typefaceChanged();
    void lineSpacingChanged();
    void readAloudSpeedChanged();
    void readAloudVoiceChanged();
    // A setting could not be saved: "Einstellung konnte nicht gespeichert werden: …".
    void saveFailed(const QString &message);

private:
    template<typename Format>
    void follow(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
                void (AppSettings::*changed)());
    template<typename Format>
    void store(const std::shared_ptr<Setting<Format>> &store, typename Format::Value AppSettings::*value,
               void (AppSettings::*changed)(), typename Format::Value newValue);

    Stores m_stores;
    int m_typeSize;
    ColourScheme m_colourScheme = ColourSchemeFormat::defaultValue();
    ReaderTypeface m_typeface = TypefaceFormat::defaultValue();
    LineSpacing m_lineSpacing = LineSpacingFormat::defaultValue();
    int m_readAloudSpeed = ReadAloudSpeedFormat::defaultValue();
    QString m_readAloudVoice = ReadAloudVoiceFormat::defaultValue();
};

} // namespace kestrava
