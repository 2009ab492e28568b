#include "reading/ReaderHtml.h"

#include "html/Html.h"
#include "reading/ReaderLook.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace kestrava {

namespace {

using html::Element;

// Dropped with their content: they load, run or embed something, or are not text
// (a title is not shown, so it is not read either).
const QSet<QString> droppedElements{
    QStringLiteral("script"), QStringLiteral("style"),  QStringLiteral("link"),   QStringLiteral("meta"),
    QStringLiteral("base"),   QStringLiteral("iframe"), QStringLiteral("frame"),  QStringLiteral("frameset"),
    QStringLiteral("object"), QStringLiteral("embed"),  QStringLiteral("applet"), QStringLiteral("video"),
    QStringLiteral("audio"),  QStringLiteral("source"), QStringLiteral("track"),  QStringLiteral("svg"),
    QStringLiteral("math"),   QStringLiteral("form"),   QStringLiteral("input"),  QStringLiteral("template"),
    QStringLiteral("title"),
};

// Attributes that shape the text and name nothing outside it.
const QSet<QString> keptAttributes{
    QStringLiteral("href"),    QStringLiteral("title"),  QStringLiteral("lang"),        QStringLiteral("dir"),
    QStringLiteral("align"),   QStringLiteral("valign"), QStringLiteral("colspan"),     QStringLiteral("rowspan"),
    QStringLiteral("start"),   QStringLiteral("type"),   QStringLiteral("value"),       QStringLiteral("color"),
    QStringLiteral("bgcolor"), QStringLiteral("border"), QStringLiteral("cellpadding"), QStringLiteral("cellspacing"),
    QStringLiteral("width"),   QStringLiteral("height"), QStringLiteral("size"),        QStringLiteral("face"),
    QStringLiteral("style"),
};

bool isDataPicture(const QString &source)
{
    return source.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive);
}

bool isBase64Text(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'/'
              || u == u'='))
            return false;
    }
    return true;
}

// The Base64 text of the file that a data URI of a picture carries: its own
// text when it is clean Base64 already, otherwise its bytes decoded (Base64
// with other characters in it, or percent-encoded) and encoded anew.
QString pictureBase64(const QString &source)
{
    const qsizetype comma = source.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QString();
    const QStringView payload = QStringView(source).sliced(comma + 1);
    if (source.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        if (isBase64Text(payload))
            return payload.toString();
        return QString::fromLatin1(QByteArray::fromBase64(payload.toLatin1()).toBase64());
    }
    return QString::fromLatin1(QByteArray::fromPercentEncoding(payload.toUtf8()).toBase64());
}

// A style can only name a resource through url(…); escapes and at-rules could hide one.
bool isHarmlessStyle(const QString &style)
{
    return !style.contains(QLatin1String("url"), Qt::CaseInsensitive) && !style.contains(QLatin1Char('\\'))
           && !style.contains(QLatin1Char('@'));
}

// The picture's own size from its file's Base64 text, or an invalid size.
QSize pictureSize(const QString &base64)
{
    QByteArray bytes = QByteArray::fromBase64(base64.toLatin1());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    return reader.size();
}

void fitPicture(Element &picture, const QString &base64, int textWidth)
{
    const QSize size = pictureSize(base64);
    if (!size.isValid() || size.isEmpty())
        return;
    QSize shown = size;
    if (textWidth > 0 && size.width() > textWidth)
        shown = QSize(textWidth, std::max(1, int(qint64(size.height()) * textWidth / size.width())));
    picture.setAttribute(QStringLiteral("width"), QString::number(shown.width()));
    picture.setAttribute(QStringLiteral("height"), QString::number(shown.height()));
}

void cleanAttributes(Element &element)
{
    // A copy, since removing attributes while walking the element's own list would disturb the
    // loop.
    const QList<html::Attribute> attributes = element.attributes();
    for (const html::Attribute &attribute : attributes) {
        // A namespaced attribute goes even if its local name is on the list.
        const bool kept = attribute.ns == html::AttributeNamespace::none && keptAttributes.contains(attribute.name)
                          && (attribute.name != QLatin1String("style") || isHarmlessStyle(attribute.value));
        if (!kept)
            element.removeAttribute(attribute.name, attribute.ns);
    }
}

// A colour as a book writes it (a name, #rgb, #rrggbb, rgb(r, g, b) or rgba(…)), or an invalid colour.
QColor bookColour(QString value)
{
    value = value.trimmed().toLower();
    if (value.endsWith(QLatin1String("!important")))
        value = value.chopped(10).trimmed();
    static const QRegularExpression functional(
        QStringLiteral(R"(^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(,\s*[\d.]+\s*)?\)$)"));
    const QRegularExpressionMatch match = functional.match(value);
    if (match.hasMatch())
        return QColor(std::min(255, match.captured(1).toInt()), std::min(255, match.captured(2).toInt()),
                      std::min(255, match.captured(3).toInt()));
    QColor colour = QColor::fromString(value);
    if (colour.isValid())
        colour.setAlpha(255);
    return colour;
}

// One declaration of a style attribute.
struct Declaration
{
    QString property;
    QString value;
};

QList<Declaration> declarations(const QString &style)
{
    QList<Declaration> parsed;
    for (const QString &part : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        parsed.append({part.left(colon).trimmed().toLower(), part.sliced(colon + 1).trimmed()});
    }
    return parsed;
}

bool isTextColour(const QString &property)
{
    return property == QLatin1String("color");
}

bool isBackgroundColour(const QString &property)
{
    return property == QLatin1String("background-color") || property == QLatin1String("background");
}

// The element's own text and background colour: an invalid colour where it sets none.
struct OwnColours
{
    QColor text;
    QColor background;
    // It names a colour that cannot be read, so that its contrast is unknown.
    bool unknown = false;
};

OwnColours ownColours(const Element &element)
{
    OwnColours own;
    const auto take = [&own](const QString &value, QColor &into) {
        const QColor colour = bookColour(value);
        const QString word = value.trimmed().toLower();
        if (colour.isValid())
            into = colour;
        else if (word != QLatin1String("transparent") && word != QLatin1String("inherit")
                 && word != QLatin1String("none") && word != QLatin1String("initial"))
            own.unknown = true;
    };
    if (const std::optional<QString> colour = element.attribute(u"color"))
        take(*colour, own.text);
    if (const std::optional<QString> background = element.attribute(u"bgcolor"))
        take(*background, own.background);
    for (const Declaration &declaration : declarations(element.attributeOr(u"style"))) {
        if (isTextColour(declaration.property))
            take(declaration.value, own.text);
        else if (isBackgroundColour(declaration.property))
            take(declaration.value, own.background);
    }
    return own;
}

// The element sets no colour of its own any more: the ones around it show.
void dropColours(Element &element)
{
    element.removeAttribute(QStringLiteral("color"));
    element.removeAttribute(QStringLiteral("bgcolor"));
    const std::optional<QString> style = element.attribute(u"style");
    if (!style)
        return;
    QStringList kept;
    for (const Declaration &declaration : declarations(*style)) {
        if (!isTextColour(declaration.property) && !isBackgroundColour(declaration.property))
            kept.append(declaration.property + QLatin1Char(':') + declaration.value);
    }
    if (kept.isEmpty())
        element.removeAttribute(QStringLiteral("style"));
    else
        element.setAttribute(QStringLiteral("style"), kept.join(QLatin1Char(';')));
}

// The book's colours stay where its text stands out from its background at
// least 4.5:1, counting the page's and the scheme's text colour where the book
// sets none; elsewhere, and where a colour cannot be read, the scheme's win.
void fitColours(html::Node &node, const QColor &text, const QColor &background)
{
    for (html::Node *child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        Element *element = child->asElement();
        if (element == nullptr)
            continue;
        const OwnColours own = ownColours(*element);
        QColor shownText = own.text.isValid() ? own.text : text;
        QColor shownBackground = own.background.isValid() ? own.background : background;
        if (own.unknown || contrastRatio(shownText, shownBackground) < readableContrast) {
            dropColours(*element);
            shownText = text;
            shownBackground = background;
        }
        fitColours(*element, shownText, shownBackground);
    }
}

// The paragraph without what loads or runs things. For the view (`forView`),
// every picture's source becomes its address at the reader's image provider
// and the picture is sized to fit `textWidth` (when that is above 0).
std::unique_ptr<html::Document> cleaned(const QString &paragraph, int textWidth, bool forView,
                                        const ReaderColours &colours)
{
    std::unique_ptr<html::Document> document = html::Document::parseFragment(QStringView(paragraph));
    const QList<Element *> all = document->select(u"*");
    for (Element *element : all) {
        if (element->ns() != html::Namespace::html || droppedElements.contains(element->localName()))
            element->remove();
    }
    // What is left, without the content of the dropped elements.
    const QList<Element *> kept = document->select(u"*");
    for (Element *element : kept) {
        if (element->localName() != QLatin1String("img")) {
            cleanAttributes(*element);
            continue;
        }
        const QString source = element->attributeOr(u"src");
        const QString alt = element->attributeOr(u"alt");
        if (!isDataPicture(source)) {
            element->remove();
            continue;
        }
        while (!element->attributes().isEmpty()) {
            const html::Attribute first = element->attributes().front();
            element->removeAttribute(first.name, first.ns);
        }
        if (!forView) {
            element->setAttribute(QStringLiteral("src"), source);
            element->setAttribute(QStringLiteral("alt"), alt);
            continue;
        }
        const QString base64 = pictureBase64(source);
        element->setAttribute(QStringLiteral("src"), readerPictureUrlPrefix() + base64);
        element->setAttribute(QStringLiteral("alt"), alt);
        if (textWidth > 0)
            fitPicture(*element, base64, textWidth);
    }
    fitColours(*document, colours.text, colours.page);
    return document;
}

std::unique_ptr<html::Document> cleaned(const QString &paragraph)
{
    return cleaned(paragraph, 0, false, readerColours(ColourScheme::dark));
}

// Elements whose content is text to the parser, where a mark would turn into text itself.
const QSet<QString> textOnlyElements{QStringLiteral("textarea"), QStringLiteral("xmp"), QStringLiteral("noembed"),
                                     QStringLiteral("noframes"), QStringLiteral("plaintext")};

// The texts below `node` in document order, each with whether it may be marked.
void collectTexts(html::Node &node, QList<html::Node *> &texts, QList<bool> &markable, bool inTextOnly = false)
{
    for (html::Node *child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isText()) {
            texts.append(child);
            markable.append(!inTextOnly);
        } else if (const html::Element *element = child->asElement()) {
            collectTexts(*child, texts, markable, inTextOnly || textOnlyElements.contains(element->localName()));
        }
    }
}

// Marks the characters of `text` from `from` (inclusive) to `to` (exclusive).
void markText(html::Node &text, qsizetype from, qsizetype to, const ReaderColours &colours)
{
    html::Node *parent = text.parent();
    const QString data = text.data();
    html::Document &document = text.document();
    html::Element *mark = document.createElement(html::Namespace::html, QStringLiteral("span"));
    mark->setAttribute(QStringLiteral("style"),
                       QStringLiteral("background-color:%1;color:%2")
                           .arg(colours.markBackground.name(QColor::HexRgb), colours.markText.name(QColor::HexRgb)));
    mark->appendChild(document.createText(data.sliced(from, to - from)));
    html::Node *after = text.nextSibling();
    parent->insertBefore(mark, after);
    if (to < data.size())
        parent->insertBefore(document.createText(data.sliced(to)), after);
    if (from > 0)
        text.setData(data.left(from));
    else
        text.remove();
}

} // namespace

QString readerPictureUrlPrefix()
{
    return QLatin1StringView("image://") + readerPictureProvider + QLatin1Char('/');
}

QImage readerPicture(QStringView id, QSize *size, const QSize &requestedSize)
{
    QByteArray bytes = QByteArray::fromBase64(id.toLatin1());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize own = reader.size();
    if (size)
        *size = own;
    if (requestedSize.isValid() && own.isValid() && !own.isEmpty()) {
        QSize scaled = requestedSize;
        // A missing width or height keeps the picture's proportions.
        if (scaled.width() <= 0)
            scaled.setWidth(std::max(1, int(qint64(own.width()) * scaled.height() / own.height())));
        if (scaled.height() <= 0)
            scaled.setHeight(std::max(1, int(qint64(own.height()) * scaled.width() / own.width())));
        reader.setScaledSize(scaled);
    }
    return reader.read();
}

QString readerHtml(const QString &paragraph, int textWidth, ColourScheme scheme)
{
    return cleaned(paragraph, textWidth, true, readerColours(scheme))->outerHtml();
}

QString markedReaderHtml(const QString &paragraph, int textWidth, qsizetype start, qsizetype length, ColourScheme scheme)
{
    const ReaderColours colours = readerColours(scheme);
    const std::unique_ptr<html::Document> document = cleaned(paragraph, textWidth, true, colours);
    QList<html::Node *> texts;
    QList<bool> markable;
    collectTexts(*document, texts, markable);
    const qsizetype end = start + length;
    // Every character that is no white space, in order, with whether it is marked: its place in the
    // simplified text is in the span. White space runs count once there, leading ones not at all.
    struct Character
    {
        qsizetype index;
        bool marked;
    };
    QList<Character> characters;
    QList<qsizetype> firstOfText; // where each text's characters begin in `characters`
    qsizetype place = 0;
    bool spaceBefore = false;
    for (const html::Node *text : std::as_const(texts)) {
        firstOfText.append(characters.size());
        const QString &data = text->data();
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (data[i].isSpace()) {
                spaceBefore = !characters.isEmpty();
                continue;
            }
            if (spaceBefore)
                ++place;
            spaceBefore = false;
            characters.append({i, place >= start && place < end});
            ++place;
        }
    }
    firstOfText.append(characters.size());
    const auto marked = [&characters](qsizetype at) {
        return at >= 0 && at < characters.size() && characters[at].marked;
    };
    for (qsizetype t = 0; t < texts.size(); ++t) {
        if (!markable[t])
            continue;
        const qsizetype begin = firstOfText[t];
        const qsizetype stop = firstOfText[t + 1];
        qsizetype first = begin;
        while (first < stop && !characters[first].marked)
            ++first;
        qsizetype last = stop - 1;
        while (last >= first && !characters[last].marked)
            --last;
        // White space between two marked characters is marked with them, also where it begins or ends a text.
        const bool markedBefore = marked(begin - 1);
        const bool markedAfter = marked(stop);
        if (first > last) {
            if (begin == stop && markedBefore && markedAfter)
                markText(*texts[t], 0, texts[t]->data().size(), colours);
            continue;
        }
        const qsizetype from = first == begin && markedBefore ? 0 : characters[first].index;
        const qsizetype to = last == stop - 1 && markedAfter ? texts[t]->data().size() : characters[last].index + 1;
        markText(*texts[t], from, to, colours);
    }
    return document->outerHtml();
}

QString readerText(const QString &paragraph)
{
    return cleaned(paragraph)->textContent().simplified();
}

bool isPictureParagraph(const QString &paragraph)
{
    const std::unique_ptr<html::Document> document = cleaned(paragraph);
    return document->selectFirst(u"img") && document->textContent().trimmed().isEmpty();
}

int headingLevel(const QString &paragraph)
{
    const std::unique_ptr<html::Document> document = cleaned(paragraph);
    const QList<html::Node *> nodes = document->childNodes();
    const html::Element *heading = nullptr;
    for (const html::Node *node : nodes) {
        if (node->isText() && !node->data().trimmed().isEmpty())
            return 0;
        if (const html::Element *element = node->asElement()) {
            if (heading != nullptr)
                return 0;
            heading = element;
        }
    }
    if (heading == nullptr)
        return 0;
    const QString &name = heading->localName();
    if (name.size() != 2 || name[0] != QLatin1Char('h') || name[1] < QLatin1Char('1') || name[1] > QLatin1Char('6'))
        return 0;
    return name[1].digitValue();
}

QString spokenText(const QString &paragraph)
{
    const std::unique_ptr<html::Document> document = cleaned(paragraph);
    const QString text = document->textContent().simplified();
    if (!text.isEmpty())
        return text;
    QStringList alternatives;
    for (const Element *picture : document->select(u"img")) {
        const QString alt = picture->attributeOr(u"alt").simplified();
        if (!alt.isEmpty())
            alternatives.append(alt);
    }
    return alternatives.join(QStringLiteral(". "));
}

} // namespace kestrava
