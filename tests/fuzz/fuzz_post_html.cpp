// Arbitrary bytes as the HTML content of a post: the HTML layer (parsing,
// selectors, text content, serialization, editing) and content extraction.

#include "CatalogInvariants.h"

#include "catalog/PostParsing.h"
#include "html/Html.h"

#include <cstddef>
#include <cstdint>

namespace {

const QStringList hosts{"kestrava.example", "www.kestrava.example", "download.kestrava.example"};

// Reads come first, then edits on the same tree, so the selector checks see the markup as parsed.
// Apart from those checks results are discarded, and only a crash or sanitizer report counts.
void exerciseHtml(const QByteArray &bytes)
{
    using namespace kestrava::html;
    const auto fragment = Document::parseFragment(bytes);
    const QString html = fragment->outerHtml();
    (void)fragment->textContent();
    // Serialized markup parses again (the result need not be identical).
    (void)Document::parseFragment(QStringView(html))->outerHtml();
    // The selectors that post parsing and chapter extraction use.
    for (const char16_t *selector :
         {u"img[src]", u".kv-album-player", u"a[href]", u"audio, a[href]", u"source[src]", u"[data-kv-track-ms]",
          u"script,style,link,iframe,object,video,audio,source", u"img,svg image", u"h1,h2", u"body"}) {
        // Pointers are compared, so both calls must return the very same node, or null when
        // nothing matches.
        const QList<Element *> all = fragment->select(selector);
        fuzzing::require(fragment->selectFirst(selector) == (all.isEmpty() ? nullptr : all.first()),
                         "selectFirst is the first of select");
    }
    // Editing: replace pictures, remove media, then serialize again.
    for (Element *picture : fragment->select(u"img,svg image")) {
        // For an SVG image the direct parent is replaced: the svg itself, or the g in svg > g >
        // image.
        Node *target = picture->is(u"image", Namespace::svg) ? static_cast<Node *>(picture->parent()) : picture;
        // Two images can share one parent. Once the first has replaced it, the second finds it
        // detached and is skipped.
        if (target && target->parent())
            target->replaceWith(fragment->createElement(Namespace::html, QStringLiteral("img"),
                                                        {Attribute{AttributeNamespace::none, QStringLiteral("alt"),
                                                                   QStringLiteral("Buchillustration")}}));
    }
    // The list is complete before the first removal, so a source inside an already removed video
    // is still visited.
    for (Element *element : fragment->select(u"script,style,link,iframe,object,video,audio,source"))
        element->remove();
    (void)fragment->outerHtml();
    // A whole document too.
    (void)Document::parse(bytes)->outerHtml();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    exerciseHtml(bytes);

    kestrava::CategoryIndex index;
    // The id 1 has to match here, in youthCategories and in post.categories, so that the post
    // belongs to a known youth category.
    index.section(kestrava::CatalogSection::youth) = {1};
    index.youthCategories.insert(1, {});
    kestrava::detail::PostFields post;
    post.link = QStringLiteral("https://kestrava.example/beitrag/");
    post.slug = QStringLiteral("beitrag");
    // For 100 bytes the title takes bytes 0 to 63 and the excerpt 36 to 99; up to 64 bytes, both
    // equal the content. A cut inside a multi-byte character decodes to replacement characters.
    post.title = QString::fromUtf8(bytes.left(64));
    post.content = QString::fromUtf8(bytes);
    post.excerpt = QString::fromUtf8(bytes.right(64));
    post.categories = QJsonArray{1};
    // No result is a valid outcome, but no exception is caught here, so one thrown by parsePost
    // ends the run.
    const std::optional<kestrava::detail::ParsedPost> parsed = kestrava::detail::parsePost(index, post, hosts);
    if (parsed)
        fuzzing::checkEntry(parsed->entry, hosts);
    return 0;
}
