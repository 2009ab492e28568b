/*
 * Converts each reading setting to and from a JSON object with a single member. The look settings
 * go through storedName and its reverse lookups, the speed through a word list kept here, and the
 * voice is stored as it is. A decode gives none when its member is missing, is no string or holds
 * nothing it accepts.
 */
#include "reading/ReaderLookSettings.h"

#include <QJsonValue>

namespace kestrava {

namespace {

const QString schemeKey = QStringLiteral("scheme");
const QString typefaceKey = QStringLiteral("typeface");
const QString lineSpacingKey = QStringLiteral("lineSpacing");
const QString speedKey = QStringLiteral("speed");
const QString voiceKey = QStringLiteral("voice");
// Longer than any voice's name; what is longer is no name.
constexpr qsizetype longestVoiceName = 200;
// The place in this list is the setting's value, so the order must stay: "normal" at 1 is what
// defaultValue() returns.
const QStringList speedWords{QStringLiteral("langsam"), QStringLiteral("normal"), QStringLiteral("schnell")};

// The word under `key`, or an empty one when there is none (or something else).
QString wordAt(const QJsonObject &object, const QString &key)
{
    // A missing key gives an undefined value, which is no string either. The empty word is in none
    // of the word lists, so the lookups answer none for it.
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

QJsonObject ColourSchemeFormat::encode(ColourScheme scheme)
{
    return QJsonObject{{schemeKey, storedName(scheme)}};
}

std::optional<ColourScheme> ColourSchemeFormat::decode(const QJsonObject &object)
{
    return colourSchemeNamed(wordAt(object, schemeKey));
}

QJsonObject TypefaceFormat::encode(ReaderTypeface typeface)
{
    return QJsonObject{{typefaceKey, storedName(typeface)}};
}

std::optional<ReaderTypeface> TypefaceFormat::decode(const QJsonObject &object)
{
    return typefaceNamed(wordAt(object, typefaceKey));
}

QJsonObject LineSpacingFormat::encode(LineSpacing spacing)
{
    return QJsonObject{{lineSpacingKey, storedName(spacing)}};
}

std::optional<LineSpacing> LineSpacingFormat::decode(const QJsonObject &object)
{
    return lineSpacingNamed(wordAt(object, lineSpacingKey));
}

QJsonObject ReadAloudSpeedFormat::encode(int speed)
{
    // A speed outside the list, such as -1 or 3, is written as "normal".
    return QJsonObject{{speedKey, speedWords.value(speed, speedWords[defaultValue()])}};
}

std::optional<int> ReadAloudSpeedFormat::decode(const QJsonObject &object)
{
    const qsizetype index = speedWords.indexOf(wordAt(object, speedKey));
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

QJsonObject ReadAloudVoiceFormat::encode(const QString &voice)
{
    return QJsonObject{{voiceKey, voice}};
}

std::optional<QString> ReadAloudVoiceFormat::decode(const QJsonObject &object)
{
    // wordAt would not do here: an empty name is a valid choice and has to stay distinct from a
    // missing member.
    const QJsonValue value = object.value(voiceKey);
    if (!value.isString() || value.toString().size() > longestVoiceName)
        return std::nullopt;
    return value.toString();
}

} // namespace kestrava
