/*
 * Turns the parsed markup of a table of contents into a tree of entries. The function from picks
 * the navPoint and li children of an element and hands them to the matching reader, which calls
 * from again for the level below, so the recursion goes as deep as the entries nest.
 */
#include "ebook/epub/Xnav.h"

#include "ebook/epub/Paths.h"
#include "ebook/epub/Xitem.h"

namespace kestrava::epub {

namespace {

std::optional<QString> attributeValue(const XmlNode *element, const QString &key)
{
    if (!element)
        return std::nullopt;
    const XmlAttribute *attribute = findAttribute(*element, key);
    return attribute ? std::optional<QString>(attribute->value) : std::nullopt;
}

std::optional<QString> textOf(const XmlNode *element)
{
    return element ? std::optional<QString>(element->innerText()) : std::nullopt;
}

} // namespace

QList<Xnav> Xnav::from(const XmlNode &element)
{
    QList<Xnav> entries;
    for (const XmlNode *child : element.childElements()) {
        const QString tag = nameKey(child->qualifiedName);
        if (tag == QLatin1String("navpoint"))
            entries.append(fromNavPoint(*child));
        else if (tag == QLatin1String("li"))
            entries.append(fromLi(*child));
    }
    return entries;
}

Xnav Xnav::fromNavPoint(const XmlNode &element)
{
    const XmlNode *content = element.firstChildNamed(QStringLiteral("content"));
    // The id is that of the content element, not of the navPoint. Decoding comes before
    // lower-casing, so that letters written as percent escapes are lower-cased too. Nested
    // navPoints are direct children, hence from runs on this same element.
    return {textOf(element.firstChildNamed(QStringLiteral("navLabel"))), attributeValue(content, QStringLiteral("id")),
            decodeUri(attributeValue(content, QStringLiteral("src")).value_or(QString())).toLower(), from(element)};
}

Xnav Xnav::fromLi(const XmlNode &element)
{
    const XmlNode *anchor = element.firstChildNamed(QStringLiteral("a"));
    // A heading without a link has its text in a span.
    if (!anchor)
        anchor = element.firstChildNamed(QStringLiteral("span"));
    const XmlNode *list = element.firstChildNamed(QStringLiteral("ol"));
    return {textOf(anchor), attributeValue(anchor, QStringLiteral("id")),
            decodeUri(attributeValue(anchor, QStringLiteral("href")).value_or(QString())).toLower(),
            list ? from(*list) : QList<Xnav>()};
}

} // namespace kestrava::epub
