#pragma once

#include "ebook/epub/OrderedMap.h"
#include "ebook/epub/Xml.h"

#include <QList>
#include <QString>

namespace kestrava::epub {

// The key of an XML name: the name without everything up to and including its
// first colon (unless the colon comes first), lower-cased.
QString nameKey(const QString &qualifiedName);

// XAttrFind: the first attribute of an element whose local name, lower-cased,
// equals the key (given in lower case); none when there is none.
const XmlAttribute *findAttribute(const XmlNode &element, const QString &key);

// One XML element read as a metadata-style item.
struct Xitem
{
    QString name;
    QString value;
    OrderedMap<QString> attr; // attribute key -> trimmed value

    // Reads one element, with the special forms of "meta".
    static Xitem fromElement(const XmlNode &element);
    // One item per child element of the element, in document order.
    static QList<Xitem> parse(const XmlNode &element);

    // "Xitem(name: …, value: … attr: {key: value, …})"
    QString toString() const;

    bool operator==(const Xitem &) const = default;
};

// XGetItem: the first item with this name, or none.
const Xitem *findItem(const QList<Xitem> &items, const QString &name);

} // namespace kestrava::epub
