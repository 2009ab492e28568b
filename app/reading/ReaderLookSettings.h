#pragma once

#include "core/Setting.h"
#include "reading/ReaderLook.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrava {

// The reader's look beside its type size (TypeSizeSetting), one setting for
// every book each, in small files of the data folder. Each holds the word of
// its choice (ReaderLook.h's storedName); a word that names no choice means
// the default.

// "Lesefarben.json": {"scheme":"sepia"}; „Dunkel“ by default.
struct ColourSchemeFormat
{
    using Value = ColourScheme;

    static QString fileName() { return QStringLiteral("Lesefarben.json"); }
    static QString name() { return QStringLiteral("Lesefarben"); }
    static ColourScheme defaultValue() { return ColourScheme::dark; }
    static QJsonObject encode(ColourScheme scheme);
    static std::optional<ColourScheme> decode(const QJsonObject &object);
};

// "Leseschriftart.json": {"typeface":"lexend"}; „Standard“ by default.
struct TypefaceFormat
{
    using Value = ReaderTypeface;

    static QString fileName() { return QStringLiteral("Leseschriftart.json"); }
    static QString name() { return QStringLiteral("Leseschriftart"); }
    static ReaderTypeface defaultValue() { return ReaderTypeface::standard; }
    static QJsonObject encode(ReaderTypeface typeface);
    static std::optional<ReaderTypeface> decode(const QJsonObject &object);
};

// "Zeilenabstand.json": {"lineSpacing":"weit"}; „Normal“ by default.
struct LineSpacingFormat
{
    using Value = LineSpacing;

    static QString fileName() { return QStringLiteral("Zeilenabstand.json"); }
    static QString name() { return QStringLiteral("Zeilenabstand"); }
    static LineSpacing defaultValue() { return LineSpacing::normal; }
    static QJsonObject encode(LineSpacing spacing);
    static std::optional<LineSpacing> decode(const QJsonObject &object);
};

// "Vorlesetempo.json": {"speed":"langsam"}; the speed of reading aloud as an
// index into readAloudSpeedWords ("langsam", "normal", "schnell"), „Normal“
// by default.
struct ReadAloudSpeedFormat
{
    using Value = int;

    static QString fileName() { return QStringLiteral("Vorlesetempo.json"); }
    static QString name() { return QStringLiteral("Vorlesetempo"); }
    static int defaultValue() { return 1; }
    static QJsonObject encode(int speed);
    static std::optional<int> decode(const QJsonObject &object);
};

// "Vorlesestimme.json": {"voice":"German (Germany)"}; the name of the voice
// that reads aloud, as the speech engine gives it; empty (the default) for
// the engine's default voice, as is a name that no voice bears any longer.
struct ReadAloudVoiceFormat
{
    using Value = QString;

    static QString fileName() { return QStringLiteral("Vorlesestimme.json"); }
    static QString name() { return QStringLiteral("Vorlesestimme"); }
    static QString defaultValue() { return QString(); }
    static QJsonObject encode(const QString &voice);
    static std::optional<QString> decode(const QJsonObject &object);
};

using ColourSchemeSetting = Setting<ColourSchemeFormat>;
using TypefaceSetting = Setting<TypefaceFormat>;
using LineSpacingSetting = Setting<LineSpacingFormat>;
using ReadAloudSpeedSetting = Setting<ReadAloudSpeedFormat>;
using ReadAloudVoiceSetting = Setting<ReadAloudVoiceFormat>;

} // namespace kestrava
