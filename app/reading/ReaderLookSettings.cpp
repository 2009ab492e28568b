#include "reading/ReaderLookSettings.h"

#include <QJsonValue>

namespace kestrava {

namespace {

const QString schemeKey = QStringLiteral("scheme");
const QString typefaceKey = QStringLiteral("typeface");
const QString lineSpacingKey = QStringLiteral("lineSpacing");
const QString speedKey = QStringLiteral("speed");
const QStringList speedWords{QStringLiteral("langsam"), QStringLiteral("normal"), QStringLiteral("schnell")};

// The word under `key`, or an empty one when there is none (or something else).
QString wordAt(const QJsonObject &object, const QString &key)
{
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
    return QJsonObject{{speedKey, speedWords.value(speed, speedWords[defaultValue()])}};
}

std::optional<int> ReadAloudSpeedFormat::decode(const QJsonObject &object)
{
    const qsizetype index = speedWords.indexOf(wordAt(object, speedKey));
    return index < 0 ? std::nullopt : std::optional<int>(int(index));
}

} // namespace kestrava
