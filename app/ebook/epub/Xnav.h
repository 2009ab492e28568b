#pragma once

#include "ebook/epub/Xml.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrava::epub {

// One entry of a table of contents (an NCX navPoint or a navigation list item).
struct Xnav
{
    std::optional<QString> label;
    std::optional<QString> id;
    QString src; // lower-cased and percent-decoded, not resolved against any folder
    QList<Xnav> children;

    // The entries among the element's children: "navPoint" and "li" tags (by key).
    static QList<Xnav> from(const XmlNode &element);
    static Xnav fromNavPoint(const XmlNode &element);
    static Xnav fromLi(const XmlNode &element);

    bool operator==(const Xnav &) const = default;
};

} // namespace kestrava::epub
