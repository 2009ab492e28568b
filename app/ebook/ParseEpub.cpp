#include "ebook/ParseEpub.h"

#include "ebook/epub/Book.h"
#include "ebook/epub/EpubError.h"
#include "ebook/epub/Paths.h"
#include "html/Html.h"

#include <QStringDecoder>

namespace kestrava {

using epub::Book;
using epub::FormatError;

namespace {

const QString defaultAlt = QStringLiteral("Buchillustration");

bool isAcceptedPictureType(const QString &mimeType)
{
    return mimeType == QLatin1String("image/jpeg") || mimeType == QLatin1String("image/png")
           || mimeType == QLatin1String("image/gif") || mimeType == QLatin1String("image/webp");
}

// The path of a URI reference that names a file of the book: no scheme, no
// authority and a non-empty path. None for web addresses, data URIs, bare
// fragments and text that is no URI reference at all.
std::optional<QString> localPath(const QString &reference)
{
    const qsizetype end = [&] {
        for (qsizetype i = 0; i < reference.size(); ++i) {
            if (reference[i] == QLatin1Char('?') || reference[i] == QLatin1Char('#'))
                return i;
        }
        return reference.size();
    }();
    const QStringView path = QStringView(reference).left(end);
    if (path.startsWith(QLatin1String("//")))
        return std::nullopt; // an authority
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // A colon in the first segment makes a scheme, or no valid reference.
    if (colon >= 0 && (slash < 0 || colon < slash))
        return std::nullopt;
    if (path.isEmpty())
        return std::nullopt;
    return path.toString();
}

// Resolves a relative path against the path of the document that holds it.
// Dot segments are removed; leading ".." segments that cannot be resolved stay.
QString resolvedPath(const QString &reference, const QString &base)
{
    QString merged;
    if (reference.startsWith(QLatin1Char('/')))
        merged = reference;
    else
        merged = base.left(base.lastIndexOf(QLatin1Char('/')) + 1) + reference;

    // A path from the root cannot climb above it; a relative one keeps the climbs it cannot resolve.
    const bool absolute = merged.startsWith(QLatin1Char('/'));
    QStringList output;
    bool trailingSlash = false;
    const QStringList segments = merged.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        trailingSlash = false;
        if (segment == QLatin1String("..")) {
            if (absolute && output.size() == 1)
                continue;
            if (!output.isEmpty() && output.last() != QLatin1String("..")) {
                output.removeLast();
                trailingSlash = true;
            } else {
                output.append(segment);
            }
        } else if (segment == QLatin1String(".")) {
            trailingSlash = true;
        } else {
            output.append(segment);
        }
    }
    if (trailingSlash)
        output.append(QString());
    return output.join(QLatin1Char('/'));
}

// The key in the book's files of a picture reference, or none when the
// reference does not name a file of the book.
std::optional<QString> pictureKey(const QString &reference, const QString &documentPath)
{
    const std::optional<QString> path = localPath(reference);
    if (!path)
        return std::nullopt;
    // Lower-cased again after decoding, since the file keys are all lower case.
    return epub::decodeUri(resolvedPath(path->toLower(), documentPath.toLower())).toLower();
}

QString pictureReference(const html::Element &picture)
{
    if (auto src = picture.attribute(u"src"))
        return *src;
    if (auto href = picture.attribute(u"href"))
        return *href;
    return picture.attribute(u"href", html::AttributeNamespace::xlink).value_or(QString());
}

// The manifest file of an accepted picture type under that key, or none.
std::shared_ptr<const epub::Mfile> bookPicture(const Book &book, const std::optional<QString> &key)
{
    if (!key)
        return nullptr;
    const auto *file = book.files().find(*key);
    if (!file)
        return nullptr;
    auto listed = std::dynamic_pointer_cast<const epub::Mfile>(*file);
    return listed && isAcceptedPictureType(listed->mimeType()) ? listed : nullptr;
}

// Puts the book's own pictures inline as data URIs and removes all others.
void inlinePictures(const Book &book, html::Element &body, const QString &documentPath)
{
    const QList<html::Element *> pictures = body.select(u"img,svg image");
    for (html::Element *picture : pictures) {
        // An svg image stands for its whole svg element.
        html::Node *target = picture->localName() == QLatin1String("image") ? picture->parentElement() : picture;
        const auto file = bookPicture(book, pictureKey(pictureReference(*picture), documentPath));
        if (!file) {
            if (target)
                target->remove();
            continue;
        }
        if (!target || !target->parent())
            throw FormatError(QStringLiteral("Node must have a parent to replace it."));
        const QString source = QStringLiteral("data:") + file->mimeType() + QStringLiteral(";base64,")
                               + QString::fromLatin1(file->bytes().toBase64());
        html::Element *inlined = picture->document().createElement(
            html::Namespace::html, QStringLiteral("img"),
            {{html::AttributeNamespace::none, QStringLiteral("src"), source},
             {html::AttributeNamespace::none, QStringLiteral("alt"), picture->attribute(u"alt").value_or(defaultAlt)}});
        target->replaceWith(inlined);
    }
}

// The element whose children are the paragraphs: a lone section or article
// is unwrapped (one level only), otherwise the body itself.
const html::Element &containerOf(const html::Element &body)
{
    const QList<html::Element *> children = body.children();
    if (children.size() == 1
        && (children.front()->localName() == QLatin1String("section")
            || children.front()->localName() == QLatin1String("article")))
        return *children.front();
    return body;
}

} // namespace

QList<Chapter> parseEpub(const QByteArray &bytes)
{
    return parseEpubWithin(bytes, epub::defaultInflationLimit);
}

QList<Chapter> parseEpubWithin(const QByteArray &bytes, qint64 inflationLimit)
{
    const Book book = Book::from(bytes, inflationLimit);
    QList<Chapter> chapters;
    for (const epub::Spine &entry : book.spine()) {
        if (entry.idref == QLatin1String("nav") || entry.linear == QLatin1String("no"))
            continue;

        const QString documentPath = entry.item->entry().name();
        const QString text = QStringDecoder(QStringDecoder::Utf8).decode(entry.item->bytes(epub::maxMarkupSize));
        const std::unique_ptr<html::Document> document = html::Document::parse(QStringView(text));
        html::Element *root = document->documentElement();
        html::Element *body = root ? root->selectFirst(u"body") : nullptr;
        if (!body)
            throw FormatError(QStringLiteral("no body element in ") + documentPath);

        // The heading counts even when cleaning removes it.
        const html::Element *heading = body->selectFirst(u"h1,h2");
        const std::optional<QString> headingText = heading ? std::optional<QString>(heading->textContent().trimmed())
                                                           : std::nullopt;

        const QList<html::Element *> removed = body->select(u"script,style,link,iframe,object,video,audio,source");
        for (html::Element *element : removed)
            element->remove();
        inlinePictures(book, *body, documentPath);

        QStringList paragraphs;
        for (const html::Element *child : containerOf(*body).children())
            paragraphs.append(child->outerHtml());
        if (paragraphs.isEmpty())
            continue;

        QString title;
        if (headingText)
            title = *headingText;
        else if (body->selectFirst(u"img"))
            title = QStringLiteral("Cover");
        else
            title = QStringLiteral("Abschnitt ") + QString::number(chapters.size() + 1);
        chapters.append({entry.idref, paragraphs, title});
    }
    if (chapters.isEmpty())
        throw FormatError(QStringLiteral("Leeres EPUB"));
    return chapters;
}

} // namespace kestrava
