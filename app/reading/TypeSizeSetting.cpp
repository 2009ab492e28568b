/*
 * Converts the type size to the settings object {"pixelSize":n} and back; decoding gives none for
 * a missing key, a value that is no number or a size that is no step.
 */
#include "reading/TypeSizeSetting.h"

#include "reading/TypeSize.h"

#include <QJsonValue>

#include <limits>

namespace kestrava {

namespace {

const QString pixelSizeKey = QStringLiteral("pixelSize");

} // namespace

int TypeSizeFormat::defaultValue()
{
    return typeSize::defaultSize;
}

QJsonObject TypeSizeFormat::encode(int pixelSize)
{
    return QJsonObject{{pixelSizeKey, pixelSize}};
}

std::optional<int> TypeSizeFormat::decode(const QJsonObject &object)
{
    const QJsonValue value = object.value(pixelSizeKey);
    if (!value.isDouble())
        return std::nullopt;
    // 21.5 and sizes beyond int give -1, which is no step.
    const qint64 pixelSize = value.toInteger(-1);
    // The bound is tested before the cast, which would otherwise narrow 4294967314 to 18, a step.
    if (pixelSize > std::numeric_limits<int>::max() || !typeSize::isStep(int(pixelSize)))
        return std::nullopt;
    return int(pixelSize);
}

} // namespace kestrava
