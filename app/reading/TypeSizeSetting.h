#pragma once

#include "core/Setting.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrava {

// The reader's type size, one setting for every book, in the small file
// "Leseschrift.json" of the data folder: {"pixelSize":21}. A size that is
// none of the steps (typeSize::steps) means the default size.
struct TypeSizeFormat
{
    using Value = int;

    static QString fileName() { return QStringLiteral("Leseschrift.json"); }
    static QString name() { return QStringLiteral("Schriftgröße"); }
    static int defaultValue();
    static QJsonObject encode(int pixelSize);
    static std::optional<int> decode(const QJsonObject &object);
};

using TypeSizeSetting = Setting<TypeSizeFormat>;

} // namespace kestrava
