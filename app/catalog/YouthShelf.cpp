#include "catalog/YouthShelf.h"

#include "catalog/PostParsing.h"
#include "net/Deployment.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cstring>
#include <optional>

#include <vector>

namespace kestrava {

namespace {

const QLatin1StringView invalidCatalog("Ungültiger Jugendkatalog");
const QLatin1StringView invalidSections("Ungültige Jugendrubriken");

FormatError formatError(QLatin1StringView message)
{
    return FormatError(QString::fromUtf8(message.data(), message.size()));
}

// Where a folder's upward walk ended: at a section (the folder is placed
// there) or at a missing parent or a cycle (the folder is dropped).
struct Resolution
{
    enum State : quint8 { walking, placed, dropped } state = walking;
    YouthSection section = YouthSection::music;
};

// The elements of the document's "items" list, decoded on request.
class ItemSource
{
public:
    virtual ~ItemSource() = default;
    virtual qsizetype size() const = 0;
    virtual QJsonValue at(qsizetype index) const = 0;
};

class DecodedItems final : public ItemSource
{
public:
    explicit DecodedItems(QJsonArray items) : m_items(std::move(items)) {}
    qsizetype size() const override { return m_items.size(); }
    QJsonValue at(qsizetype index) const override { return m_items.at(index); }

private:
    QJsonArray m_items;
};

class ShelfBuilder
{
public:
    ShelfBuilder(const QJsonObject &root, const ItemSource &items, const QStringList &allowedHosts)
        : m_root(root), m_items(items), m_hosts(allowedHosts)
    {
    }

    Shelves build()
    {
        readSections();
        readFolders();
        const qsizetype itemCount = m_items.size();

        // The categories that items name; only their paths are built, so a
        // deep folder chain that no item uses costs no more than its size. An
        // item's post looks up only its own categories, so each item's are
        // added just before its post is parsed, and every item is decoded once.
        // Each item's id and categories are kept for placing it on the shelves.
        struct ItemKeys
        {
            std::optional<qint64> id;
            QJsonValue cats;
        };
        std::vector<ItemKeys> keys;
        keys.reserve(std::size_t(itemCount));
        CategoryIndex index;
        QSet<qint64> &youth = index.section(CatalogSection::youth);
        for (auto it = m_sectionIds.cbegin(); it != m_sectionIds.cend(); ++it) {
            index.youthCategories.insert(it.key(), CategoryPath());
            youth.insert(it.key());
        }

        // Posts, parsed one by one; the entries indexed by item id (the later wins).
        QHash<qint64, CatalogEntry> entries;
        entries.reserve(itemCount);
        for (qsizetype i = 0; i < itemCount; ++i) {
            const QJsonValue value = m_items.at(i);
            const QJsonObject item = value.toObject();
            const QJsonValue cats = item.value(QLatin1StringView("cats"));
            const std::optional<qint64> id = detail::jsonInteger(item.value(QLatin1StringView("id")));
            keys.push_back({id, cats});
            for (const QJsonValue &cat : cats.toArray()) {
                const std::optional<qint64> category = detail::jsonInteger(cat);
                if (!category || index.youthCategories.contains(*category) || !sectionOf(*category))
                    continue;
                index.youthCategories.insert(*category, pathOf(*category));
                youth.insert(*category);
            }

            if (!value.isObject())
                continue;
            const QJsonValue name = item.value(QLatin1StringView("name"));
            const QJsonValue html = item.value(QLatin1StringView("html"));
            const QJsonValue url = item.value(QLatin1StringView("url"));
            if (!id || !name.isString() || !html.isString() || !url.isString() || !cats.isArray() || *id < 1)
                continue;
            const QJsonArray catList = cats.toArray();
            if (std::none_of(catList.begin(), catList.end(), [&](const QJsonValue &cat) {
                    const std::optional<qint64> c = detail::jsonInteger(cat);
                    return c && sectionOf(*c);
                }))
                continue;
            detail::PostFields post;
            post.slug = QStringLiteral("jugend-") + QString::number(*id);
            post.title = name;
            post.content = html;
            post.link = url;
            post.categories = cats;
            post.hasFeaturedMedium = true;
            const QJsonValue cover = item.value(QLatin1StringView("cover"));
            post.featuredSourceUrl = cover.isUndefined() ? QJsonValue(QJsonValue::Null) : cover;
            std::optional<detail::ParsedPost> parsed = detail::parsePost(index, post, m_hosts);
            if (parsed && parsed->sections[std::size_t(CatalogSection::youth)])
                entries.insert(*id, std::move(parsed->entry));
        }

        Shelves shelves;
        for (const ItemKeys &itemKeys : keys) {
            const std::optional<qint64> &id = itemKeys.id;
            const QJsonValue &cats = itemKeys.cats;
            if (!id || !cats.isArray())
                continue;
            const auto entry = entries.constFind(*id);
            if (entry == entries.constEnd())
                continue;
            std::array<std::optional<QList<CategoryPath>>, 3> paths;
            std::vector<YouthSection> order;
            for (const QJsonValue &cat : cats.toArray()) {
                const std::optional<qint64> c = detail::jsonInteger(cat);
                const std::optional<YouthSection> section = c ? sectionOf(*c) : std::nullopt;
                if (!section)
                    continue;
                if (*section == YouthSection::books ? !entry->epub : entry->audio.isEmpty())
                    continue;
                std::optional<QList<CategoryPath>> &list = paths[std::size_t(*section)];
                if (!list) {
                    list.emplace();
                    order.push_back(*section);
                }
                list->append(index.youthCategories.value(*c));
            }
            for (YouthSection section : order) {
                QList<CategoryPath> &list = *paths[std::size_t(section)];
                if (std::any_of(list.cbegin(), list.cend(), [](const CategoryPath &p) { return !p.isEmpty(); }))
                    list.removeIf([](const CategoryPath &p) { return p.isEmpty(); });
                shelves[section].append(ShelfItem{std::move(list), *entry});
            }
        }
        return shelves;
    }

private:
    void readSections()
    {
        for (const QJsonValue &value : m_root.value(QLatin1StringView("sections")).toArray()) {
            const QJsonObject section = value.toObject();
            const std::optional<qint64> id = detail::jsonInteger(section.value(QLatin1StringView("id")));
            const QJsonValue name = section.value(QLatin1StringView("label"));
            if (!value.isObject() || !id || !name.isString())
                continue;
            const QString text = name.toString();
            for (YouthSection member : allYouthSections) {
                if (label(member) == text)
                    m_sectionIds.insert(*id, member);
            }
        }
        std::array<bool, 3> seen{};
        for (YouthSection member : std::as_const(m_sectionIds))
            seen[std::size_t(member)] = true;
        if (m_sectionIds.size() != 3 || !(seen[0] && seen[1] && seen[2]))
            throw formatError(invalidSections);
    }

    void readFolders()
    {
        const QJsonValue folders = m_root.value(QLatin1StringView("folders"));
        if (!folders.isObject())
            return;
        const QJsonObject table = folders.toObject();
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QJsonObject folder = it.value().toObject();
            const std::optional<qint64> id = detail::jsonInteger(folder.value(QLatin1StringView("id")));
            const std::optional<qint64> parent = detail::jsonInteger(folder.value(QLatin1StringView("parent")));
            const QJsonValue name = folder.value(QLatin1StringView("label"));
            if (!it.value().isObject() || !id || !parent || !name.isString())
                continue;
            m_folders.insert(*id, FolderInfo{*parent, detail::plainText(name.toString())});
        }
    }

    // The section of a section or folder id; none for an unknown id or a
    // dropped folder. Walks upwards once per folder (results are kept).
    std::optional<YouthSection> sectionOf(qint64 id)
    {
        if (const auto section = m_sectionIds.constFind(id); section != m_sectionIds.constEnd())
            return *section;
        if (!m_folders.contains(id))
            return std::nullopt;
        Resolution end = resolve(id);
        if (end.state != Resolution::placed)
            return std::nullopt;
        return end.section;
    }

    Resolution resolve(qint64 folder)
    {
        if (const auto known = m_resolutions.constFind(folder); known != m_resolutions.constEnd())
            return *known;
        std::vector<qint64> chain;
        Resolution end;
        qint64 h = folder;
        while (true) {
            if (const auto section = m_sectionIds.constFind(h); section != m_sectionIds.constEnd()) {
                end = {Resolution::placed, *section};
                break;
            }
            const auto known = m_resolutions.constFind(h);
            if (known != m_resolutions.constEnd()) {
                // A folder of this walk again (a cycle), or one resolved before.
                end = known->state == Resolution::walking ? Resolution{Resolution::dropped, {}} : *known;
                break;
            }
            const auto info = m_folders.constFind(h);
            if (info == m_folders.constEnd()) {
                end = {Resolution::dropped, {}};
                break;
            }
            m_resolutions.insert(h, Resolution{});
            chain.push_back(h);
            h = info->parent;
        }
        for (qint64 id : chain)
            m_resolutions.insert(id, end);
        return end;
    }

    // The path of a placed folder, from the topmost folder below the section
    // down to the folder itself.
    CategoryPath pathOf(qint64 folder)
    {
        if (m_sectionIds.contains(folder))
            return {};
        if (const auto known = m_paths.constFind(folder); known != m_paths.constEnd())
            return *known;
        std::vector<qint64> chain;
        CategoryPath path;
        for (qint64 h = folder; !m_sectionIds.contains(h);) {
            if (const auto known = m_paths.constFind(h); known != m_paths.constEnd()) {
                path = *known;
                break;
            }
            chain.push_back(h);
            h = m_folders.value(h).parent;
        }
        path.reserve(path.size() + qsizetype(chain.size()));
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            path.append(CategoryNode{*it, m_folders.value(*it).title});
        m_paths.insert(folder, path);
        return path;
    }

    const QJsonObject &m_root;
    const ItemSource &m_items;
    const QStringList &m_hosts;
    QHash<qint64, YouthSection> m_sectionIds;
    QHash<qint64, FolderInfo> m_folders;
    QHash<qint64, Resolution> m_resolutions;
    QHash<qint64, CategoryPath> m_paths;
};

// The offset of the first byte that is not part of a well-formed UTF-8
// sequence (no overlong forms, no surrogates, nothing above U+10FFFF); -1 when
// all of them are.
qsizetype malformedUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= size)
                return i;
            const unsigned char next = data[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return -1;
}

// The bytes of a document split at its top level, without decoding them: the
// members other than "items" as the text of an object, and the text of each
// element of the "items" list. Only for a plainly formed document: an object
// whose member names are distinct and free of escapes, whose "items" is a
// list and which nests less deeply than the decoder's limit; for anything
// else none. The split checks only the structure that it cuts along; the
// pieces are checked when they are decoded.
struct SplitDocument
{
    QByteArray otherMembers;
    std::vector<QByteArrayView> items;
};

class DocumentSplitter
{
public:
    explicit DocumentSplitter(const QByteArray &bytes)
        : m_begin(bytes.constData()), m_position(m_begin), m_end(m_begin + bytes.size())
    {
    }

    std::optional<SplitDocument> split()
    {
        SplitDocument document;
        document.otherMembers = "{";
        QSet<QByteArrayView> names;
        bool hasItems = false;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            while (true) {
                const char *memberStart = m_position;
                const char *nameEnd = skipString();
                if (nameEnd == nullptr)
                    return std::nullopt;
                const QByteArrayView name(memberStart + 1, nameEnd - 1);
                if (name.contains('\\') || names.contains(name))
                    return std::nullopt;
                names.insert(name);
                skipSpace();
                if (!take(':'))
                    return std::nullopt;
                skipSpace();
                if (name == "items") {
                    if (!splitList(document.items))
                        return std::nullopt;
                    hasItems = true;
                } else {
                    if (skipValue() == nullptr)
                        return std::nullopt;
                    if (document.otherMembers.size() > 1)
                        document.otherMembers += ',';
                    document.otherMembers += QByteArrayView(memberStart, m_position);
                }
                skipSpace();
                if (take(','))
                    skipSpace();
                else if (take('}'))
                    break;
                else
                    return std::nullopt;
            }
        }
        skipSpace();
        if (m_position != m_end || !hasItems)
            return std::nullopt;
        document.otherMembers += '}';
        return document;
    }

private:
    // Far below the decoder's own limit, so that a piece never decodes where
    // the whole document would not.
    static constexpr int maxDepth = 256;

    bool take(char c)
    {
        if (m_position == m_end || *m_position != c)
            return false;
        ++m_position;
        return true;
    }

    void skipSpace()
    {
        while (m_position != m_end && (*m_position == ' ' || *m_position == '\t' || *m_position == '\n' || *m_position == '\r'))
            ++m_position;
    }

    // At a '"': past the closing one; its end, or null.
    const char *skipString()
    {
        if (!take('"'))
            return nullptr;
        while (m_position != m_end) {
            const char c = *m_position++;
            if (c == '"')
                return m_position;
            if (c == '\\') {
                if (m_position == m_end)
                    return nullptr;
                ++m_position;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // Past one value of any kind; its end, or null.
    const char *skipValue()
    {
        if (m_position == m_end)
            return nullptr;
        const char first = *m_position;
        if (first == '"')
            return skipString();
        if (first != '{' && first != '[') {
            const char *start = m_position;
            while (m_position != m_end && !std::strchr(",]} \t\n\r", *m_position))
                ++m_position;
            return m_position == start ? nullptr : m_position;
        }
        std::vector<char> closers;
        while (m_position != m_end) {
            const char c = *m_position;
            if (c == '"') {
                if (skipString() == nullptr)
                    return nullptr;
                continue;
            }
            ++m_position;
            if (c == '{' || c == '[') {
                closers.push_back(c == '{' ? '}' : ']');
                if (closers.size() > maxDepth)
                    return nullptr;
            } else if (c == '}' || c == ']') {
                if (closers.empty() || closers.back() != c)
                    return nullptr;
                closers.pop_back();
                if (closers.empty())
                    return m_position;
            }
        }
        return nullptr;
    }

    // At a '[': the texts of its elements.
    bool splitList(std::vector<QByteArrayView> &elements)
    {
        if (!take('['))
            return false;
        skipSpace();
        if (take(']'))
            return true;
        while (true) {
            const char *start = m_position;
            if (skipValue() == nullptr)
                return false;
            elements.emplace_back(start, m_position);
            skipSpace();
            if (take(','))
                skipSpace();
            else
                return take(']');
        }
    }

    const char *m_begin;
    const char *m_position;
    const char *m_end;
};

// Where a number token may stand: after these, and before the others.
bool precedesValue(char c)
{
    return c == '[' || c == ',' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool followsValue(char c)
{
    return c == ']' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether QJsonDocument reads the number token as an integer although it has
// a fraction or an exponent.
bool isIntegralFraction(QByteArrayView token)
{
    if (!token.contains('.') && !token.contains('e') && !token.contains('E'))
        return false;
    QJsonParseError error{};
    const QJsonDocument number = QJsonDocument::fromJson('[' + token.toByteArray() + ']', &error);
    return error.error == QJsonParseError::NoError && number.array().size() == 1
           && detail::jsonInteger(number.array().first());
}

// QJsonDocument stores a number that is written with a fraction or an
// exponent as an integer when its value is integral (6.0 reads as 6, 1e1 as
// 10), and the decoded value no longer tells how it was written. In the
// catalog such a number is no integer. So, before decoding, each of them is
// replaced by the number 0.5: the catalog has no use for such a number's
// value, and a number token in its place changes no other value, nor the
// structure, nor any decoding error (whose messages name no position). A
// document without such numbers comes back as it is, without a copy.
QByteArray withFractionsKept(const QByteArray &utf8)
{
    const char *const data = utf8.constData();
    const qsizetype size = utf8.size();
    std::vector<std::pair<qsizetype, qsizetype>> replaced;
    qsizetype at = 0;
    while (at < size) {
        // The markup up to the next string.
        const char *quote = static_cast<const char *>(std::memchr(data + at, '"', std::size_t(size - at)));
        const qsizetype stop = quote ? quote - data : size;
        for (qsizetype i = at; i < stop; ++i) {
            if (!((data[i] >= '0' && data[i] <= '9') || data[i] == '-') || (i > 0 && !precedesValue(data[i - 1])))
                continue;
            qsizetype end = i + 1;
            while (end < stop && isNumberCharacter(data[end]))
                ++end;
            if ((end == size || followsValue(data[end])) && isIntegralFraction(QByteArrayView(data + i, end - i)))
                replaced.emplace_back(i, end);
            i = end - 1;
        }
        if (!quote)
            break;
        // Past the string: its closing quote is the first one after an even number of backslashes.
        qsizetype close = stop + 1;
        while (close < size) {
            const char *next = static_cast<const char *>(std::memchr(data + close, '"', std::size_t(size - close)));
            if (!next) {
                close = size;
                break;
            }
            qsizetype backslashes = 0;
            while (next - backslashes - 1 >= data + stop + 1 && next[-backslashes - 1] == '\\')
                ++backslashes;
            close = next - data + 1;
            if (backslashes % 2 == 0)
                break;
        }
        at = close;
    }
    if (replaced.empty())
        return utf8;
    QByteArray text;
    text.reserve(size + 3 * qsizetype(replaced.size()));
    qsizetype from = 0;
    for (const auto &[begin, end] : replaced) {
        text.append(data + from, begin - from);
        text.append("0.5");
        from = end;
    }
    text.append(data + from, size - from);
    return text;
}

// A piece of a split document that did not decode: the whole document decides.
struct NotPlain
{
};

QJsonValue decodePiece(QByteArrayView text)
{
    QJsonParseError error{};
    if (text.startsWith('{') || text.startsWith('[')) {
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
        if (error.error != QJsonParseError::NoError)
            throw NotPlain();
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text.toByteArray() + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        throw NotPlain();
    return wrapped.array().first();
}

// The items of a split document, each decoded whenever it is asked for.
class SplitItems final : public ItemSource
{
public:
    explicit SplitItems(const std::vector<QByteArrayView> &items) : m_items(items) {}
    qsizetype size() const override { return qsizetype(m_items.size()); }
    QJsonValue at(qsizetype index) const override { return decodePiece(m_items[std::size_t(index)]); }

private:
    const std::vector<QByteArrayView> &m_items;
};

// The shelves of a split document, or none when a piece does not decode or
// the shelves cannot be built: the whole document then decides, so that an
// error is the one that its decoding or its checks report.
std::optional<Shelves> shelvesOfPieces(const QByteArray &utf8, const QStringList &allowedHosts)
{
    const std::optional<SplitDocument> document = DocumentSplitter(utf8).split();
    if (!document)
        return std::nullopt;
    try {
        const QJsonValue others = decodePiece(document->otherMembers);
        const QJsonObject root = others.toObject();
        if (!root.value(QLatin1StringView("sections")).isArray())
            return std::nullopt;
        const SplitItems items(document->items);
        return ShelfBuilder(root, items, allowedHosts).build();
    } catch (const NotPlain &) {
        return std::nullopt;
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

// The whole document decoded at once.
QJsonValue decodeWhole(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // QJsonDocument holds only objects and arrays; a document that is a single
    // other value is valid JSON (and then not a catalog).
    QJsonParseError wrappedError{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    throw FormatError(error.errorString());
}

} // namespace

namespace detail {

Shelves parseYouthShelf(const QJsonValue &document, const QStringList &allowedHosts)
{
    if (!document.isObject())
        throw formatError(invalidCatalog);
    const QJsonObject root = document.toObject();
    if (!root.value(QLatin1StringView("sections")).isArray() || !root.value(QLatin1StringView("items")).isArray())
        throw formatError(invalidCatalog);
    const DecodedItems items(root.value(QLatin1StringView("items")).toArray());
    return ShelfBuilder(root, items, allowedHosts).build();
}

QJsonValue decodeYouthCatalog(const QByteArray &utf8)
{
    if (const qsizetype offset = malformedUtf8(utf8); offset >= 0)
        throw FormatError(QStringLiteral("Invalid UTF-8 byte at offset %1").arg(offset));
    return decodeWhole(withFractionsKept(utf8));
}

Shelves parseYouthShelfBytes(const QByteArray &utf8, const QStringList &allowedHosts)
{
    if (const qsizetype offset = malformedUtf8(utf8); offset >= 0)
        throw FormatError(QStringLiteral("Invalid UTF-8 byte at offset %1").arg(offset));
    const QByteArray text = withFractionsKept(utf8);
    if (std::optional<Shelves> shelves = shelvesOfPieces(text, allowedHosts))
        return std::move(*shelves);
    return parseYouthShelf(decodeWhole(text), allowedHosts);
}

} // namespace detail

Shelves parseYouthShelf(const QJsonValue &document)
{
    return detail::parseYouthShelf(document, Deployment::current().allowedHosts());
}

Shelves parseYouthShelfBytes(const QByteArray &utf8)
{
    return detail::parseYouthShelfBytes(utf8, Deployment::current().allowedHosts());
}

} // namespace kestrava
