/*
 * Turns posts in JSON form into catalog entries grouped by section. For each post, postFields
 * picks out the raw values, parsePost checks the required ones and reads the rest from the parsed
 * HTML fragment, and parseCatalog appends the entry to each section flagged for it. URLs are taken
 * over only if siteUrl accepts them for the allowed hosts, which the public parseCatalog gets from
 * the current deployment. The element pointers passed between the helpers belong to the fragment,
 * so it must live until the entry is complete.
 */
#include "catalog/PostParsing.h"

#include "catalog/SiteUrl.h"
#include "core/Slug.h"
#include "html/Html.h"
#include "net/Deployment.h"

#include <QCborValue>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace kestrava {

namespace detail {

namespace {

// Gives undefined both when the value is no object and when the object lacks the key; textOf then
// turns that into an empty string.
QJsonValue rendered(const QJsonValue &value)
{
    return value.isObject() ? value.toObject().value(QLatin1StringView("rendered")) : QJsonValue(QJsonValue::Undefined);
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Text that the HTML parser would hand back unchanged: no markup, no
// character references, no carriage returns (line breaks are normalised),
// no NUL (dropped in a body) and no lone surrogates (not encodable).
bool isPlainAlready(const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
        case u'&':
        case u'\r':
        case u'\0': return false;
        default:
            // One unit alone does not show whether its surrogate is paired, so any surrogate sends
            // the text through the parser.
            if (c.isSurrogate())
                return false;
        }
    }
    return true;
}

} // namespace

QString plainText(const QString &html)
{
    // Saves building a document for text that needs none. "Tom &amp; Co" contains an ampersand, so
    // it goes through the parser and comes back as "Tom & Co".
    if (isPlainAlready(html))
        return html.trimmed();
    return html::Document::parseFragment(html)->textContent().trimmed();
}

std::optional<qint64> parseInteger(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    // One sign at most is taken, and it stands before the "0x": "-0x1F" gives -31. A second sign
    // fails later as a character that is no digit.
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // The size must exceed 2, so a bare "0x" stays decimal and fails at the "x".
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    // Reached with nothing left for blank text or a lone sign.
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        // Tests before multiplying, so the next step cannot overflow. Division rounds towards
        // zero, which for these negative numbers gives the smallest value that still fits. With
        // base 10 and digit 8 the bound is -922337203685477580, and that value leads exactly to
        // the minimum; with digit 9 the bound is -922337203685477579, so the same value is
        // refused.
        if (value < (minimum + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: 9223372036854775808 is accepted only with a
        // minus sign.
        if (value == minimum)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // isDouble holds for whole numbers and fractions alike. The CBOR form tells them apart and
    // carries a 64-bit integer without the rounding that a double brings above 2^53.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger())
        return number.toInteger();
    return std::nullopt;
}

PostFields postFields(const QJsonObject &post)
{
    PostFields fields;
    fields.link = post.value(QLatin1StringView("link"));
    fields.slug = post.value(QLatin1StringView("slug"));
    fields.title = rendered(post.value(QLatin1StringView("title")));
    fields.content = rendered(post.value(QLatin1StringView("content")));
    fields.excerpt = rendered(post.value(QLatin1StringView("excerpt")));
    fields.categories = post.value(QLatin1StringView("categories"));
    const QJsonValue embedded = post.value(QLatin1StringView("_embedded"));
    if (embedded.isObject()) {
        const QJsonValue media = embedded.toObject().value(QLatin1StringView("wp:featuredmedia"));
        // Only the first element counts; when it is no object, later ones are not tried.
        if (media.isArray() && !media.toArray().isEmpty() && media.toArray().first().isObject()) {
            const QJsonObject medium = media.toArray().first().toObject();
            fields.hasFeaturedMedium = true;
            fields.featuredSourceUrl = medium.value(QLatin1StringView("source_url"));
            fields.featuredAltText = medium.value(QLatin1StringView("alt_text"));
        }
    }
    return fields;
}

AudioSource withTracklist(const AudioSource &source, const html::Element &player)
{
    // Only title and URL are carried over. A duration or tracks already in the source are not
    // kept.
    AudioSource result;
    result.title = source.title;
    result.url = source.url;
    if (const auto duration = player.attribute(u"data-kv-duration-ms")) {
        const std::optional<qint64> value = parseInteger(*duration);
        // A zero, negative or malformed duration leaves the field empty, and the tracks below then
        // have no upper bound. The duration must be read before them.
        if (value && *value >= 1)
            result.durationMs = value;
    }
    for (const html::Element *element : player.select(u"[data-kv-track-ms]")) {
        const QString title = element->textContent().trimmed();
        const std::optional<qint64> start = parseInteger(element->attributeOr(u"data-kv-track-ms"));
        if (title.isEmpty() || !start)
            continue;
        // A track has to start inside the recording: with a duration of 60000 a start of 59999
        // stays and 60000 is dropped.
        if (*start < 0 || (result.durationMs && *start >= *result.durationMs))
            continue;
        result.tracks.append(Track{*start, title});
    }
    // The sort is stable, so tracks with the same start keep the order in which they were read.
    std::stable_sort(result.tracks.begin(), result.tracks.end(),
                     [](const Track &a, const Track &b) { return a.startMs < b.startMs; });
    return result;
}

namespace {

// The accepted URL of every "a[href]" of a fragment, in document order,
// resolved once for the EPUB link and the audio links.
struct LinkUrl
{
    const html::Element *link;
    std::optional<QUrl> url;
};

// Collects the sources in order of first appearance, one per URL. When links is given, it supplies
// URLs already resolved against the same article and hosts; without it each link is resolved here.
QList<AudioSource> readAudio(const html::Node &content, const QUrl &article, const html::Element *player,
                             const QStringList &allowedHosts, const std::vector<LinkUrl> *links)
{
    const html::Element *playerAudio = player ? player->selectFirst(u"audio") : nullptr;
    QList<AudioSource> sources;
    // From each URL to its index in sources. An index stays valid when the list grows, as nothing
    // is removed or moved.
    QHash<QUrl, qsizetype> positions;
    std::size_t nextLink = 0;
    for (const html::Element *element : content.select(u"audio, a[href]")) {
        if (element->is(u"a")) {
            std::optional<QUrl> url;
            // Walks links in step with the elements. The pointer comparison guards the match: an
            // element that is not the next one in links is resolved afresh instead of getting
            // another link's URL.
            if (links && nextLink < links->size() && (*links)[nextLink].link == element)
                url = (*links)[nextLink++].url;
            else
                url = siteUrl(element->attribute(u"href"), &article, allowedHosts);
            // A link to a URL already listed adds nothing, so the earlier source keeps its title.
            if (!url || !pathEndsWith(*url, QLatin1StringView(".mp3")) || positions.contains(*url))
                continue;
            const QString title = element->textContent().trimmed();
            positions.insert(*url, sources.size());
            sources.append(
                AudioSource{std::nullopt, title.isEmpty() ? std::nullopt : std::optional<QString>(title), {}, *url});
            continue;
        }
        // An audio element: its own src, then the src of each source[src] inside it.
        std::optional<QUrl> url = siteUrl(element->attribute(u"src"), &article, allowedHosts);
        // The inner sources are tried when the element's own src is missing or refused, and the
        // first accepted one wins. Unlike a link, an audio element needs no ".mp3" ending.
        if (!url) {
            for (const html::Element *source : element->select(u"source[src]")) {
                url = siteUrl(source->attribute(u"src"), &article, allowedHosts);
                if (url)
                    break;
            }
        }
        if (!url)
            continue;
        auto position = positions.constFind(*url);
        // A URL already listed keeps its source and title, and position then points to that entry.
        if (position == positions.constEnd()) {
            std::optional<QString> title = element->attribute(u"aria-label");
            if (!title)
                title = element->attribute(u"title");
            position = positions.insert(*url, sources.size());
            sources.append(AudioSource{std::nullopt, title, {}, *url});
        }
        // Applies to a source found earlier as well: if a link to the same file came first, its
        // entry keeps the link's title and gains the tracks. Without a player playerAudio is null,
        // so player is not dereferenced.
        if (element == playerAudio)
            sources[*position] = withTracklist(sources[*position], *player);
    }
    return sources;
}

} // namespace

QList<AudioSource> readAudio(const html::Node &content, const QUrl &article, const html::Element *player,
                             const QStringList &allowedHosts)
{
    return readAudio(content, article, player, allowedHosts, nullptr);
}

namespace {

// The post's categories; values that are not integers match nothing.
QList<std::optional<qint64>> categoryIds(const QJsonArray &categories)
{
    QList<std::optional<qint64>> ids;
    for (const QJsonValue &category : categories)
        ids.append(jsonInteger(category));
    return ids;
}

// The first accepted cover (no base): the featured medium's, the first
// image's, the album player's.
std::optional<QUrl> coverOf(const PostFields &post, const html::Element *image, const html::Element *player,
                            const QStringList &allowedHosts)
{
    // A candidate whose URL is refused does not end the search; the next one is tried as if it
    // were absent.
    std::optional<QUrl> cover;
    if (post.hasFeaturedMedium)
        cover = siteUrl(post.featuredSourceUrl, nullptr, allowedHosts);
    if (!cover && image)
        cover = siteUrl(image->attribute(u"src"), nullptr, allowedHosts);
    if (!cover && player)
        cover = siteUrl(player->attribute(u"data-kv-cover"), nullptr, allowedHosts);
    return cover;
}

// The featured medium's "alt_text" unless it is absent or null; else the image's "alt".
QString coverDescriptionOf(const PostFields &post, const html::Element *image)
{
    // An empty "alt_text" counts as given, so the image's "alt" does not replace it. A value that
    // is not a string gives an empty description.
    if (post.hasFeaturedMedium && !post.featuredAltText.isUndefined() && !post.featuredAltText.isNull())
        return post.featuredAltText.isString() ? post.featuredAltText.toString() : QString();
    return image ? image->attributeOr(u"alt") : QString();
}

std::vector<LinkUrl> linksOf(const html::Node &content, const QUrl &article, const QStringList &allowedHosts)
{
    std::vector<LinkUrl> links;
    // A refused link is stored too, with an empty url, so that the list stays in step with the
    // walk in readAudio.
    for (const html::Element *link : content.select(u"a[href]"))
        links.push_back({link, siteUrl(link->attribute(u"href"), &article, allowedHosts)});
    return links;
}

// The first accepted link whose path ends with ".epub".
std::optional<QUrl> epubOf(const std::vector<LinkUrl> &links)
{
    for (const LinkUrl &link : links) {
        if (link.url && pathEndsWith(*link.url, QLatin1StringView(".epub")))
            return link.url;
    }
    return std::nullopt;
}

// The paths of the post's youth folders; the empty paths (a section itself)
// only when there is no other.
QList<CategoryPath> youthPathsOf(const CategoryIndex &index, const QList<std::optional<qint64>> &categories)
{
    QList<CategoryPath> paths;
    bool anyFolder = false;
    for (const std::optional<qint64> &category : categories) {
        if (!category)
            continue;
        const auto path = index.youthCategories.constFind(*category);
        if (path == index.youthCategories.constEnd())
            continue;
        paths.append(*path);
        anyFolder = anyFolder || !path->isEmpty();
    }
    // A post in a section root and in a folder keeps only the folder's path. With the root alone
    // the list holds one empty path and so is not itself empty, which sectionsOf relies on.
    if (anyFolder)
        paths.removeIf([](const CategoryPath &path) { return path.isEmpty(); });
    return paths;
}

// Only the most specific music categories: a category that is an ancestor of
// another category of the post is dropped.
QList<CategoryPath> musicPathsOf(const CategoryIndex &index, const QList<std::optional<qint64>> &categories)
{
    QList<CategoryPath> paths;
    if (index.musicCategories.isEmpty())
        return paths;
    // Two passes, because an ancestor may stand before or after its descendant among the post's
    // categories. If 5 has the path 1, 2, 5 and the post has 2 and 5, the first pass collects 1
    // and 2, and the second keeps only the path of 5.
    QSet<qint64> ancestors;
    for (const std::optional<qint64> &category : categories) {
        if (!category)
            continue;
        const auto path = index.musicCategories.constFind(*category);
        if (path == index.musicCategories.constEnd())
            continue;
        for (const CategoryNode &node : *path) {
            // A path ends with the category itself; without this test each category would count as
            // its own ancestor and be dropped.
            if (node.id != *category)
                ancestors.insert(node.id);
        }
    }
    for (const std::optional<qint64> &category : categories) {
        if (!category)
            continue;
        const auto path = index.musicCategories.constFind(*category);
        if (path == index.musicCategories.constEnd() || path->isEmpty() || ancestors.contains(*category))
            continue;
        paths.append(*path);
    }
    return paths;
}

// The sections that one of the post's categories belongs to; the audio
// section only for an entry outside the youth folders.
std::array<bool, 4> sectionsOf(const CategoryIndex &index, const QList<std::optional<qint64>> &categories,
                               const CatalogEntry &entry)
{
    std::array<bool, 4> sections{};
    for (CatalogSection section : allCatalogSections) {
        const QSet<qint64> &ids = index.section(section);
        const bool inSection = std::any_of(categories.begin(), categories.end(),
                                           [&](const std::optional<qint64> &c) { return c && ids.contains(*c); });
        // Asks whether the list of paths is empty, not the paths in it, so a post in a youth
        // section root alone is also kept out of the audio section.
        if (inSection && (section != CatalogSection::audio || entry.youthPaths.isEmpty()))
            sections[std::size_t(section)] = true;
    }
    return sections;
}

} // namespace

std::optional<ParsedPost> parsePost(const CategoryIndex &index, const PostFields &post, const QStringList &allowedHosts)
{
    // A usable post has an accepted article URL, a slug, a title and a list of categories.
    const std::optional<QUrl> article = siteUrl(post.link, nullptr, allowedHosts);
    // The cheap checks come first, so that a post refused here costs no HTML parsing.
    if (!article || !post.slug.isString())
        return std::nullopt;
    const QString slug = post.slug.toString();
    if (!isSlug(slug))
        return std::nullopt;
    const QString title = plainText(textOf(post.title));
    // Tested on the plain text, so a title of nothing but markup and white space is refused. An
    // empty category list passes, but such an entry lands in no section.
    if (title.isEmpty() || !post.categories.isArray())
        return std::nullopt;

    const QList<std::optional<qint64>> categories = categoryIds(post.categories.toArray());
    const auto content = html::Document::parseFragment(textOf(post.content));
    const html::Element *image = content->selectFirst(u"img[src]");
    const html::Element *player = content->selectFirst(u".kv-album-player");

    ParsedPost parsed;
    CatalogEntry &entry = parsed.entry;
    entry.article = *article;
    entry.slug = slug;
    entry.title = title;
    entry.image = coverOf(post, image, player, allowedHosts);
    entry.imageDescription = coverDescriptionOf(post, image);
    // Needs entry.article as the base for relative links. The result serves both epubOf and
    // readAudio.
    const std::vector<LinkUrl> links = linksOf(*content, entry.article, allowedHosts);
    entry.epub = epubOf(links);
    entry.youthPaths = youthPathsOf(index, categories);
    entry.summary = plainText(textOf(post.excerpt));
    entry.audio = readAudio(*content, entry.article, player, allowedHosts, &links);
    entry.musicPaths = musicPathsOf(index, categories);
    // Must follow the assignment of entry.youthPaths, which sectionsOf reads to decide on the
    // audio section.
    parsed.sections = sectionsOf(index, categories, entry);
    return parsed;
}

CatalogBySection parseCatalog(const CategoryIndex &index, const QJsonArray &posts, const QStringList &allowedHosts)
{
    CatalogBySection result;
    for (const QJsonValue &post : posts) {
        if (!post.isObject())
            continue;
        std::optional<ParsedPost> parsed = parsePost(index, postFields(post.toObject()), allowedHosts);
        if (!parsed)
            continue;
        // The entry is appended once for each flagged section, so a post can appear in several,
        // and each list keeps the order of the posts.
        for (CatalogSection section : allCatalogSections) {
            if (parsed->sections[std::size_t(section)])
                result[section].append(parsed->entry);
        }
    }
    return result;
}

} // namespace detail

CatalogBySection parseCatalog(const CategoryIndex &index, const QJsonArray &posts)
{
    return detail::parseCatalog(index, posts, Deployment::current().allowedHosts());
}

} // namespace kestrava
