#include "ebook/ParseEpub.h"

#include "ebook/ChapterCuts.h"
#include "ebook/epub/Book.h"
#include "ebook/epub/EpubError.h"
#include "ebook/epub/Paths.h"
#include "html/Html.h"

#include <QHash>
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

// What extraction reads from the book's archive. Every entry is inflated at
// most once, so that it counts once against the inflation limit: a document
// that the spine names more than once is kept until its last use, and every
// picture is encoded once into the book's pictures, which all its uses share.
class BookContents
{
public:
    explicit BookContents(const Book &book)
        : m_book(book)
        , m_pictures(std::make_shared<BookPictures>())
    {
        for (const epub::Spine &entry : book.spine()) {
            if (isRead(entry) && !isPicturePage(entry))
                ++m_usesLeft[keyOf(*entry.item)];
        }
    }

    // Whether the spine entry gives a chapter: not the navigation document, not outside the reading order.
    static bool isRead(const epub::Spine &entry)
    {
        return entry.idref != QLatin1String("nav") && entry.linear != QLatin1String("no");
    }
    static bool isPicturePage(const epub::Spine &entry) { return isAcceptedPictureType(entry.item->mimeType()); }

    QByteArray markup(const epub::Mfile &document)
    {
        const QString key = keyOf(document);
        int &usesLeft = m_usesLeft[key];
        --usesLeft;
        if (const auto kept = m_kept.constFind(key); kept != m_kept.constEnd()) {
            const QByteArray bytes = *kept;
            if (usesLeft <= 0)
                m_kept.erase(kept);
            return bytes;
        }
        QByteArray bytes = document.bytes(epub::maxChapterSize);
        if (usesLeft > 0)
            m_kept.insert(key, bytes);
        return bytes;
    }

    // The src by which a paragraph shows the picture under that key in the
    // book's files: a manifest file of an accepted picture type. None for
    // anything else.
    std::optional<QString> pictureSource(const std::optional<QString> &key)
    {
        if (!key)
            return std::nullopt;
        const auto *file = m_book.files().find(*key);
        if (!file)
            return std::nullopt;
        const auto *listed = dynamic_cast<const epub::Mfile *>(file->get());
        if (!listed || !isAcceptedPictureType(listed->mimeType()))
            return std::nullopt;
        return pictureSource(*listed);
    }

    QString pictureSource(const epub::Mfile &picture)
    {
        const QString key = keyOf(picture);
        // Two manifest items may give one file two media types; its bytes are encoded once.
        const QString use = key + QLatin1Char('\n') + picture.mimeType();
        if (const auto known = m_sources.constFind(use); known != m_sources.constEnd())
            return *known;
        auto encoded = m_encoded.constFind(key);
        if (encoded == m_encoded.constEnd())
            encoded = m_encoded.insert(key, picture.bytes().toBase64());
        const QString source = BookPictures::reference(m_pictures->add(picture.mimeType(), *encoded));
        m_sources.insert(use, source);
        return source;
    }

    const std::shared_ptr<BookPictures> &pictures() const { return m_pictures; }

private:
    static QString keyOf(const epub::Bfile &file) { return file.entry().name().toLower(); }

    const Book &m_book;
    std::shared_ptr<BookPictures> m_pictures;
    QHash<QString, int> m_usesLeft;
    QHash<QString, QByteArray> m_kept;
    QHash<QString, QByteArray> m_encoded;
    QHash<QString, QString> m_sources;
};

QString pictureElement(const QString &source, const QString &alt)
{
    return QStringLiteral("<img src=\"") + source + QStringLiteral("\" alt=\"") + alt + QStringLiteral("\">");
}

// Puts the book's own pictures in as references to the book's pictures and removes all others.
void inlinePictures(BookContents &contents, html::Element &body, const QString &documentPath)
{
    const QList<html::Element *> pictures = body.select(u"img,svg image");
    for (html::Element *picture : pictures) {
        // An svg image stands for its whole svg element.
        html::Node *target = picture->localName() == QLatin1String("image") ? picture->parentElement() : picture;
        const std::optional<QString> source = contents.pictureSource(pictureKey(pictureReference(*picture), documentPath));
        if (!source) {
            if (target)
                target->remove();
            continue;
        }
        if (!target || !target->parent())
            throw FormatError(QStringLiteral("Node must have a parent to replace it."));
        html::Element *inlined = picture->document().createElement(
            html::Namespace::html, QStringLiteral("img"),
            {{html::AttributeNamespace::none, QStringLiteral("src"), *source},
             {html::AttributeNamespace::none, QStringLiteral("alt"), picture->attribute(u"alt").value_or(defaultAlt)}});
        target->replaceWith(inlined);
    }
}

bool isWrapper(const html::Element &element)
{
    return element.localName() == QLatin1String("section") || element.localName() == QLatin1String("article");
}

// The element whose children are the paragraphs: a lone section or article
// is unwrapped (one level only), otherwise the body itself.
const html::Element &containerOf(const html::Element &body)
{
    const QList<html::Element *> children = body.children();
    if (children.size() == 1 && isWrapper(*children.front()))
        return *children.front();
    return body;
}

html::Element *bodyOf(const html::Document &document)
{
    html::Element *root = document.documentElement();
    return root ? root->selectFirst(u"body") : nullptr;
}

// What one chapter document holds.
struct ChapterContent
{
    std::optional<QString> heading; // the text of the first h1 or h2, taken before cleaning
    QStringList paragraphs;
    bool showsPicture = false; // whether the cleaned body holds an img
};

// Takes the heading of a parsed body (unless there is one already), removes
// what the reader does not show and puts the pictures in.
void clean(BookContents &contents, html::Element &body, const QString &documentPath, ChapterContent &content)
{
    // The heading counts even when cleaning removes it.
    if (!content.heading) {
        if (const html::Element *heading = body.selectFirst(u"h1,h2"))
            content.heading = heading->textContent().trimmed();
    }
    const QList<html::Element *> removed = body.select(u"script,style,link,iframe,object,video,audio,source");
    for (html::Element *element : removed)
        element->remove();
    inlinePictures(contents, body, documentPath);
    content.showsPicture = content.showsPicture || body.selectFirst(u"img");
}

// The outer HTML of a paragraph element, holding no more memory than its text
// needs: the paragraphs of a book are kept while it is read.
QString paragraphOf(const html::Element &element)
{
    QString html = element.outerHtml();
    html.squeeze();
    return html;
}

// Parses markup as HTML after lenient UTF-8 decoding.
std::unique_ptr<html::Document> parseMarkup(const QByteArray &markup)
{
    const QString text = QStringDecoder(QStringDecoder::Utf8).decode(markup);
    return html::Document::parse(QStringView(text));
}

ChapterContent wholeDocument(BookContents &contents, const QByteArray &markup, const QString &documentPath)
{
    const std::unique_ptr<html::Document> document = parseMarkup(markup);
    html::Element *body = bodyOf(*document);
    if (!body)
        throw FormatError(QStringLiteral("no body element in ") + documentPath);
    ChapterContent content;
    clean(contents, *body, documentPath, content);
    for (const html::Element *child : containerOf(*body).children())
        content.paragraphs.append(paragraphOf(*child));
    return content;
}

// Ends every piece but the last: where the piece leaves the parser back at
// the level at which it was cut, with nothing open and nothing to reopen, the
// marker and the form become the last two children there. (An open element
// would take the marker in, formatting to reconstruct would wrap it, a form
// still pending would swallow the form, and text states would read it all as
// text.)
const QByteArray pieceEnd = QByteArrayLiteral("<kestrava-piece-end></kestrava-piece-end><form></form>");
constexpr QStringView pieceEndName = u"kestrava-piece-end";

bool containsPieceEnd(QByteArrayView markup)
{
    const qsizetype length = pieceEndName.size();
    for (qsizetype i = 0; i + length <= markup.size(); ++i) {
        if ((markup[i] | 0x20) != 'k')
            continue;
        qsizetype k = 1;
        while (k < length && (markup[i + k] | (markup[i + k] >= 'A' ? 0x20 : 0)) == pieceEndName[k].toLatin1())
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

// Takes the marker and the form of pieceEnd from the end of container;
// whether they were there as they should be.
bool takePieceEnd(html::Element &container)
{
    html::Node *last = container.lastChild();
    html::Node *marker = last ? last->previousSibling() : nullptr;
    const auto bare = [](html::Node *node, QStringView name) {
        const html::Element *element = node ? node->asElement() : nullptr;
        return element && element->is(name) && element->attributes().isEmpty() && !element->firstChild();
    };
    if (!bare(last, u"form") || !bare(marker, pieceEndName))
        return false;
    last->remove();
    marker->remove();
    return true;
}

// A large chapter document parsed piece by piece, so that only one piece is
// ever held as a parsed tree. The pieces build what the whole document would;
// where that is not certain, run() gives none and the document is parsed whole.
class ChapterPieces
{
public:
    ChapterPieces(BookContents &contents, const QByteArray &markup, const QString &documentPath, qsizetype pieceSize)
        : m_contents(contents)
        , m_markup(markup)
        , m_documentPath(documentPath)
        , m_pieceSize(pieceSize)
    {
    }

    std::optional<ChapterContent> run()
    {
        if (containsPieceEnd(m_markup))
            return std::nullopt;
        std::optional<detail::ChapterCuts> cuts = detail::proposeChapterCuts(m_markup, m_pieceSize);
        // Every piece repeats the document's beginning; after a long one
        // (a large style sheet in the head) pieces are at least as long.
        constexpr qsizetype longBeginning = 64 * 1024;
        if (cuts && cuts->bodyEnd > std::max(m_pieceSize, longBeginning))
            cuts = detail::proposeChapterCuts(m_markup, cuts->bodyEnd);
        if (!cuts)
            return std::nullopt;
        m_cuts = std::move(*cuts);
        const QByteArrayView prefix = QByteArrayView(m_markup).first(m_cuts.bodyEnd);
        const bool wrapped = !m_cuts.wrapperStartTag.isEmpty();

        // The beginning must leave the parser in the body with nothing open.
        {
            const std::unique_ptr<html::Document> start = parseMarkup(prefix.toByteArray() + pieceEnd);
            html::Element *body = bodyOf(*start);
            if (!body || !takePieceEnd(*body) || body->firstChild())
                return std::nullopt;
        }

        ChapterContent content;
        qsizetype bodyElements = 0;
        bool firstIsWrapper = false;
        for (qsizetype k = 0;; ++k) {
            const qsizetype begin = k == 0 ? m_cuts.bodyEnd : m_cuts.cuts[k - 1];
            const bool reopen = wrapped && k > 0;
            bool last = k == m_cuts.cuts.size();
            std::unique_ptr<html::Document> document = parsePiece(begin, last ? m_markup.size() : m_cuts.cuts[k],
                                                                  reopen, !last);
            html::Element *body = bodyOf(*document);
            html::Element *container = body && wrapped ? lastWrapper(*body) : body;
            if (!last && !(container && takePieceEnd(*container))) {
                // The parser is not back at the level of the cut: the rest is the last piece.
                m_cuts.cuts.resize(k);
                last = true;
                document = parsePiece(begin, m_markup.size(), reopen, false);
                body = bodyOf(*document);
                container = body && wrapped ? lastWrapper(*body) : body;
            }
            if (!container)
                return std::nullopt;

            clean(m_contents, *body, m_documentPath, content);
            const QList<html::Element *> children = container->children();
            if (wrapped) {
                const QList<html::Element *> bodyChildren = body->children();
                if (bodyChildren.size() != 1 || bodyChildren.front() != container)
                    return std::nullopt;
            } else if (!children.isEmpty()) {
                if (bodyElements == 0)
                    firstIsWrapper = isWrapper(*children.front());
                bodyElements += children.size();
            }
            for (const html::Element *child : children)
                content.paragraphs.append(paragraphOf(*child));
            if (last)
                break;
        }
        // A lone section or article would have been unwrapped.
        if (!wrapped && bodyElements == 1 && firstIsWrapper)
            return std::nullopt;
        return content;
    }

private:
    // The piece [begin, end) after the chapter's beginning (and the wrapper's
    // start tag when reopen), followed by pieceEnd when closed.
    std::unique_ptr<html::Document> parsePiece(qsizetype begin, qsizetype end, bool reopen, bool closed) const
    {
        QByteArray piece;
        piece.reserve(m_cuts.bodyEnd + m_cuts.wrapperStartTag.size() + (end - begin) + pieceEnd.size());
        piece.append(QByteArrayView(m_markup).first(m_cuts.bodyEnd));
        if (reopen)
            piece.append(m_cuts.wrapperStartTag);
        piece.append(QByteArrayView(m_markup).sliced(begin, end - begin));
        if (closed)
            piece.append(pieceEnd);
        return parseMarkup(piece);
    }

    static html::Element *lastWrapper(const html::Element &body)
    {
        const QList<html::Element *> children = body.children();
        return !children.isEmpty() && isWrapper(*children.back()) ? children.back() : nullptr;
    }

    BookContents &m_contents;
    const QByteArray &m_markup;
    const QString &m_documentPath;
    qsizetype m_pieceSize;
    detail::ChapterCuts m_cuts;
};

ChapterContent chapterContent(BookContents &contents, const QByteArray &markup, const QString &documentPath,
                              const detail::ChapterSplitting &splitting)
{
    if (markup.size() > splitting.splitAbove) {
        if (std::optional<ChapterContent> pieces = ChapterPieces(contents, markup, documentPath, splitting.pieceSize).run())
            return std::move(*pieces);
    }
    return wholeDocument(contents, markup, documentPath);
}

} // namespace

QList<Chapter> parseEpub(const QByteArray &bytes)
{
    return parseEpubWithin(bytes, epub::defaultInflationLimit);
}

QList<Chapter> parseEpubWithin(const QByteArray &bytes, qint64 inflationLimit)
{
    return detail::parseEpub(bytes, inflationLimit, detail::ChapterSplitting{});
}

namespace detail {

QList<Chapter> parseEpub(const QByteArray &bytes, qint64 inflationLimit, const ChapterSplitting &splitting)
{
    const Book book = Book::from(bytes, inflationLimit);
    BookContents contents(book);
    QList<Chapter> chapters;
    for (const epub::Spine &entry : book.spine()) {
        if (!BookContents::isRead(entry))
            continue;
        // A picture in the spine is a page that shows it.
        if (BookContents::isPicturePage(entry)) {
            chapters.append(
                {entry.idref, {pictureElement(contents.pictureSource(*entry.item), defaultAlt)}, QStringLiteral("Cover")});
            continue;
        }

        ChapterContent content = chapterContent(contents, contents.markup(*entry.item), entry.item->entry().name(),
                                                splitting);
        if (content.paragraphs.isEmpty())
            continue;
        QString title;
        if (content.heading)
            title = *content.heading;
        else if (content.showsPicture)
            title = QStringLiteral("Cover");
        else
            title = QStringLiteral("Abschnitt ") + QString::number(chapters.size() + 1);
        chapters.append({entry.idref, std::move(content.paragraphs), title});
    }
    if (chapters.isEmpty())
        throw FormatError(QStringLiteral("Leeres EPUB"));
    if (!contents.pictures()->isEmpty()) {
        for (Chapter &chapter : chapters)
            chapter.pictures = contents.pictures();
    }
    return chapters;
}

} // namespace detail

} // namespace kestrava
