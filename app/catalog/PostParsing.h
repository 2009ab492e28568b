#pragma once

// Post parsing and content extraction: posts of the operator's web
// site (WordPress REST API shape) into catalog entries. Pure functions of
// their inputs, safe on any thread.

#include "catalog/CatalogRecords.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QStringList>

#include <array>

namespace kestrava {

namespace html {
class Element;
class Node;
} // namespace html

struct CategoryIndex
{
    // Music category tree: category id -> path from the topmost category down to itself.
    QHash<qint64, CategoryPath> musicCategories;
    // For each CatalogSection (by its index in allCatalogSections) the ids that belong to it.
    std::array<QSet<qint64>, 4> sectionCategories;
    // Youth folder tree: category id -> path (the section roots map to empty paths).
    QHash<qint64, CategoryPath> youthCategories;

    QSet<qint64> &section(CatalogSection s) { return sectionCategories[std::size_t(s)]; }
    const QSet<qint64> &section(CatalogSection s) const { return sectionCategories[std::size_t(s)]; }
};

// The entries of every CatalogSection, in enumeration order.
class CatalogBySection
{
public:
    const QList<CatalogEntry> &operator[](CatalogSection s) const { return m_entries[std::size_t(s)]; }
    QList<CatalogEntry> &operator[](CatalogSection s) { return m_entries[std::size_t(s)]; }

    bool operator==(const CatalogBySection &) const = default;

private:
    std::array<QList<CatalogEntry>, 4> m_entries;
};

// parseCatalog(index, posts): never fails; unusable posts are skipped. URLs are
// accepted for the hosts of the current deployment (Deployment::current()).
CatalogBySection parseCatalog(const CategoryIndex &index, const QJsonArray &posts);

namespace detail {

// The same with an explicit set of allowed hosts (lower case).
CatalogBySection parseCatalog(const CategoryIndex &index, const QJsonArray &posts, const QStringList &allowedHosts);

// One post whose fields have already been picked out of its JSON object (or
// built directly by the youth catalog, which thus skips a JSON round trip).
// Absent keys are undefined QJsonValues.
struct PostFields
{
    QJsonValue link;
    QJsonValue slug;
    QJsonValue title;   // "title"."rendered" (undefined when "title" is no object)
    QJsonValue content; // "content"."rendered"
    QJsonValue excerpt; // "excerpt"."rendered"
    QJsonValue categories;
    // The featured medium: the first object of "_embedded"."wp:featuredmedia".
    bool hasFeaturedMedium = false;
    QJsonValue featuredSourceUrl; // its "source_url"
    QJsonValue featuredAltText;   // its "alt_text"
};

PostFields postFields(const QJsonObject &post);

// Parses one post into its entry and the sections it lands in; none when the
// post is unusable.
struct ParsedPost
{
    CatalogEntry entry;
    std::array<bool, 4> sections{};
};
std::optional<ParsedPost> parsePost(const CategoryIndex &index, const PostFields &post, const QStringList &allowedHosts);

// `_readAudio`: the audio sources of a content fragment.
QList<AudioSource> readAudio(const html::Node &content, const QUrl &article, const html::Element *player,
                             const QStringList &allowedHosts);
// `_withTracklist`: source with durationMs and tracks read from the album player.
AudioSource withTracklist(const AudioSource &source, const html::Element &player);

// Plain text of an HTML value: the fragment's text nodes joined, trimmed of
// Unicode white space (the no-break space included).
QString plainText(const QString &html);
// Whole number with an optional sign, surrounding white space ignored, "0x"
// for hexadecimal digits; none outside the 64-bit range or when malformed.
std::optional<qint64> parseInteger(QStringView text);
// The JSON value as a 64-bit integer: a number that is integral and in range.
std::optional<qint64> jsonInteger(const QJsonValue &value);

} // namespace detail

} // namespace kestrava
