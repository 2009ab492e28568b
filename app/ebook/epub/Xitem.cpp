/*
 * Turns XML elements into flat name, value and attribute records, so that differently written
 * metadata can be searched by one plain name. parse() runs fromElement() on each child element,
 * and findItem() then picks the first record with a given name. Names are compared exactly, so
 * callers must ask for the form that fromElement() stores.
 */
#include "ebook/epub/Xitem.h"

#include "ebook/epub/Log.h"

namespace kestrava::epub {

Q_LOGGING_CATEGORY(epubLog, "kestrava.epub")

QString nameKey(const QString &qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(QLatin1Char(':'));
    return (colon > 0 ? qualifiedName.mid(colon + 1) : qualifiedName).toLower();
}

const XmlAttribute *findAttribute(const XmlNode &element, const QString &key)
{
    // Matches the local name, so a prefix on the attribute makes no difference.
    for (const XmlAttribute &attribute : element.attributes) {
        if (attribute.localName.toLower() == key)
            return &attribute;
    }
    return nullptr;
}

namespace {

OrderedMap<QString> attributesExcept(const XmlNode &element, const QString &excludedKey)
{
    OrderedMap<QString> attr;
    for (const XmlAttribute &attribute : element.attributes) {
        const QString key = nameKey(attribute.qualifiedName);
        // Attributes that differ only in prefix or case share a key; the later value wins but
        // keeps the earlier position, as OrderedMap.insert() does. Namespace declarations are
        // included too: "xmlns:dc" is stored under "dc".
        if (key != excludedKey)
            attr.insert(key, attribute.value.trimmed());
    }
    return attr;
}

} // namespace

Xitem Xitem::fromElement(const XmlNode &element)
{
    if (element.localName.toLower() == QLatin1String("meta")) {
        if (const XmlAttribute *property = findAttribute(element, QStringLiteral("property"))) {
            const QString &text = property->value;
            // Takes the part between the first and second colon: "dcterms:modified" becomes
            // "modified". Unlike the other forms, this name keeps its case.
            const QString name = text.contains(QLatin1Char(':')) ? text.section(QLatin1Char(':'), 1, 1) : text;
            return {name.trimmed(), element.innerText().trimmed(), attributesExcept(element, QStringLiteral("property"))};
        }
        const XmlAttribute *name = findAttribute(element, QStringLiteral("name"));
        const XmlAttribute *content = findAttribute(element, QStringLiteral("content"));
        // Both attributes are needed here. Only "content" is left out of attr, so "name" stays
        // there with its original case while the item's name is lowered.
        if (name && content)
            return {name->value.toLower(), content->value.trimmed(),
                    attributesExcept(element, QStringLiteral("content"))};
        // A meta of neither form is logged, then still read below like an ordinary element, under
        // the name "meta".
        qCDebug(epubLog).noquote() << QStringLiteral("unimplemented meta: ") + element.toXmlString();
    }
    return {element.localName.toLower(), element.innerText().trimmed(), attributesExcept(element, QString())};
}

QList<Xitem> Xitem::parse(const XmlNode &element)
{
    QList<Xitem> items;
    for (const XmlNode *child : element.childElements())
        items.append(fromElement(*child));
    return items;
}

QString Xitem::toString() const
{
    QStringList pairs;
    for (qsizetype i = 0; i < attr.size(); ++i)
        pairs.append(attr.keys()[i] + QStringLiteral(": ") + attr.values()[i]);
    // The three-argument arg() substitutes in a single pass, so a "%1" inside a title or value is
    // left alone.
    return QStringLiteral("Xitem(name: %1, value: %2 attr: {%3})").arg(name, value, pairs.join(QStringLiteral(", ")));
}

// The pointer refers into the given list and is valid only while that list lives unchanged.
const Xitem *findItem(const QList<Xitem> &items, const QString &name)
{
    for (const Xitem &item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

} // namespace kestrava::epub
