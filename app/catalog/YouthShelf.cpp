#include "catalog/YouthShelf.h"

#include "catalog/DocumentSplitter.h"
#include "catalog/PostParsing.h"
#include "catalog/StrictUtf8.h"
#include "catalog/WrittenNumbers.h"
#include "net/Deployment.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <iterator>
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
    explicit DecodedItems(QJsonArray items)
        : m_items(std::move(items))
    {
    }
    qsizetype size() const override { return m_items.size(); }
    QJsonValue at(qsizetype index) const override { return m_items.at(index); }

private:
    QJsonArray m_items;
};

// The results of make(0) … make(count - 1), computed side by side when there
// are at least `minShared` of them: in as many contiguous parts as the thread
// pool has threads, all but the last on the pool, the last on this thread. A
// part stops at its first failure; the failure that comes out is the first in
// index order, as from a loop.
template<typename Result, typename Make>
std::vector<Result> inParallel(qsizetype count, qsizetype minShared, const Make &make)
{
    struct Part
    {
        std::vector<Result> results;
        std::exception_ptr failure;
    };
    const qsizetype partCount = count < minShared
                                    ? 1
                                    : std::clamp<qsizetype>(QThreadPool::globalInstance()->maxThreadCount(), 1, count);
    std::vector<Part> parts(static_cast<std::size_t>(partCount));
    // The pool orders what this thread wrote before it starts a part, and the
    // part's results before the wait for it ends, by locks inside Qt, where
    // ThreadSanitizer does not look; these two atomics show it that order.
    std::atomic<bool> started{false};
    std::atomic<qsizetype> finished{0};
    const auto work = [&](qsizetype p) {
        [[maybe_unused]] const bool ordered = started.load(std::memory_order_acquire);
        Part &part = parts[static_cast<std::size_t>(p)];
        const qsizetype begin = count * p / partCount;
        const qsizetype end = count * (p + 1) / partCount;
        part.results.reserve(static_cast<std::size_t>(end - begin));
        try {
            for (qsizetype i = begin; i < end; ++i)
                part.results.push_back(make(i));
        } catch (...) {
            part.failure = std::current_exception();
        }
        finished.fetch_add(1, std::memory_order_release);
    };
    started.store(true, std::memory_order_release);
    std::vector<QFuture<void>> onThePool;
    for (qsizetype p = 0; p + 1 < partCount; ++p)
        onThePool.push_back(QtConcurrent::run(work, p));
    work(partCount - 1);
    // Waiting runs a part that no thread has taken yet on this one.
    for (QFuture<void> &part : onThePool)
        part.waitForFinished();
    [[maybe_unused]] const qsizetype all = finished.load(std::memory_order_acquire);

    std::vector<Result> results;
    results.reserve(static_cast<std::size_t>(count));
    for (Part &part : parts) {
        std::move(part.results.begin(), part.results.end(), std::back_inserter(results));
        if (part.failure)
            std::rethrow_exception(part.failure);
    }
    return results;
}

class ShelfBuilder
{
public:
    ShelfBuilder(const QJsonObject &root, const ItemSource &items, const QStringList &allowedHosts,
                 detail::ItemSharing sharing)
        : m_root(root)
        , m_items(items)
        , m_hosts(allowedHosts)
        , m_sharing(sharing)
    {
    }

    Shelves build()
    {
        readSections();
        readFolders();
        CategoryIndex index = sectionRoots();
        const qsizetype itemCount = m_items.size();

        // Every item is decoded once: its keys are kept for placing it on the
        // shelves, its folders join the index before its post is parsed (a
        // post looks up only its own categories), and its entry is indexed by
        // item id (the later wins). The items go in blocks, so that only a
        // block is held decoded at a time: a block's items are decoded side
        // by side on the thread pool, their folders join the index in document
        // order, then their posts are parsed side by side against the index,
        // which no one changes meanwhile.
        std::vector<ItemKeys> keys;
        keys.reserve(std::size_t(itemCount));
        QHash<qint64, CatalogEntry> entries;
        entries.reserve(itemCount);
        const qsizetype blockSize = std::max<qsizetype>(1, m_sharing.blockSize);
        for (qsizetype first = 0; first < itemCount; first += blockSize) {
            const qsizetype end = std::min(itemCount, first + blockSize);
            const std::vector<QJsonValue> values = inParallel<QJsonValue>(
                end - first, m_sharing.minShared, [this, first](qsizetype i) { return m_items.at(first + i); });
            std::vector<char> candidates(values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                const ItemKeys &itemKeys = keys.emplace_back(keysOf(values[i].toObject()));
                addFolders(itemKeys.cats, index);
                candidates[i] = values[i].isObject() && isCandidate(values[i].toObject(), itemKeys);
            }
            const ItemKeys *blockKeys = keys.data() + first;
            std::vector<std::optional<CatalogEntry>> parsed = inParallel<std::optional<CatalogEntry>>(
                end - first, m_sharing.minShared, [&](qsizetype i) -> std::optional<CatalogEntry> {
                    if (!candidates[std::size_t(i)])
                        return std::nullopt;
                    return youthEntry(values[std::size_t(i)].toObject(), blockKeys[i], index);
                });
            for (std::size_t i = 0; i < parsed.size(); ++i) {
                if (parsed[i])
                    entries.insert(*blockKeys[i].id, std::move(*parsed[i]));
            }
        }
        return placeOnShelves(keys, entries, index);
    }

private:
    // What placing an item on the shelves needs of it.
    struct ItemKeys
    {
        std::optional<qint64> id;
        QJsonValue cats;
    };

    static ItemKeys keysOf(const QJsonObject &item)
    {
        return {detail::jsonInteger(item.value(QLatin1StringView("id"))), item.value(QLatin1StringView("cats"))};
    }

    // The index that posts are parsed with, holding the sections as the roots
    // of the youth folder tree; folders join it as items name them.
    CategoryIndex sectionRoots() const
    {
        CategoryIndex index;
        QSet<qint64> &youth = index.section(CatalogSection::youth);
        for (auto it = m_sectionIds.cbegin(); it != m_sectionIds.cend(); ++it) {
            index.youthCategories.insert(it.key(), CategoryPath());
            youth.insert(it.key());
        }
        return index;
    }

    // Adds the placed folders among an item's categories to the index. Only
    // the categories that items name get their paths built, so a deep folder
    // chain that no item uses costs no more than its size.
    void addFolders(const QJsonValue &cats, CategoryIndex &index)
    {
        QSet<qint64> &youth = index.section(CatalogSection::youth);
        for (const QJsonValue &cat : cats.toArray()) {
            const std::optional<qint64> category = detail::jsonInteger(cat);
            if (!category || index.youthCategories.contains(*category) || !sectionOf(*category))
                continue;
            index.youthCategories.insert(*category, pathOf(*category));
            youth.insert(*category);
        }
    }

    // Whether an item can have an entry: a positive id, a name, its HTML,
    // its article URL and categories of which one lies in a section.
    bool isCandidate(const QJsonObject &item, const ItemKeys &keys)
    {
        return keys.id && *keys.id >= 1 && item.value(QLatin1StringView("name")).isString()
               && item.value(QLatin1StringView("html")).isString() && item.value(QLatin1StringView("url")).isString()
               && keys.cats.isArray() && inAnySection(keys.cats.toArray());
    }

    // The entry of a candidate whose post parses into the youth section; none
    // otherwise. Reads only what it is given: it runs on several threads at once.
    std::optional<CatalogEntry> youthEntry(const QJsonObject &item, const ItemKeys &keys, const CategoryIndex &index) const
    {
        detail::PostFields post;
        post.slug = QStringLiteral("jugend-") + QString::number(*keys.id);
        post.title = item.value(QLatin1StringView("name"));
        post.content = item.value(QLatin1StringView("html"));
        post.link = item.value(QLatin1StringView("url"));
        post.categories = keys.cats;
        post.hasFeaturedMedium = true;
        const QJsonValue cover = item.value(QLatin1StringView("cover"));
        post.featuredSourceUrl = cover.isUndefined() ? QJsonValue(QJsonValue::Null) : cover;
        std::optional<detail::ParsedPost> parsed = detail::parsePost(index, post, m_hosts);
        if (!parsed || !parsed->sections[std::size_t(CatalogSection::youth)])
            return std::nullopt;
        return std::move(parsed->entry);
    }

    bool inAnySection(const QJsonArray &cats)
    {
        return std::any_of(cats.begin(), cats.end(), [&](const QJsonValue &cat) {
            const std::optional<qint64> c = detail::jsonInteger(cat);
            return c && sectionOf(*c);
        });
    }

    // The shelves: the items in document order, each with its entry (if it has
    // one) in the sections that its categories name.
    Shelves placeOnShelves(const std::vector<ItemKeys> &keys, const QHash<qint64, CatalogEntry> &entries,
                           const CategoryIndex &index)
    {
        Shelves shelves;
        for (const ItemKeys &itemKeys : keys) {
            if (!itemKeys.id || !itemKeys.cats.isArray())
                continue;
            const auto entry = entries.constFind(*itemKeys.id);
            if (entry != entries.constEnd())
                place(*entry, itemKeys.cats.toArray(), index, shelves);
        }
        return shelves;
    }

    // Puts an entry on the shelf of every section that one of its categories
    // lies in and whose media it has (an EPUB for the books, audio for the
    // others), in the order in which the categories name the sections, with
    // the paths of those categories; an empty path (the section itself) only
    // when no other is left.
    void place(const CatalogEntry &entry, const QJsonArray &cats, const CategoryIndex &index, Shelves &shelves)
    {
        PerSection<std::optional<QList<CategoryPath>>> paths;
        std::vector<YouthSection> order;
        for (const QJsonValue &cat : cats) {
            const std::optional<qint64> c = detail::jsonInteger(cat);
            const std::optional<YouthSection> section = c ? sectionOf(*c) : std::nullopt;
            if (!section)
                continue;
            if (descriptor(*section).media == SectionMedia::books ? !entry.epub : entry.audio.isEmpty())
                continue;
            std::optional<QList<CategoryPath>> &list = paths[sectionPosition(*section)];
            if (!list) {
                list.emplace();
                order.push_back(*section);
            }
            list->append(index.youthCategories.value(*c));
        }
        for (YouthSection section : order) {
            QList<CategoryPath> &list = *paths[sectionPosition(section)];
            if (std::any_of(list.cbegin(), list.cend(), [](const CategoryPath &p) { return !p.isEmpty(); }))
                list.removeIf([](const CategoryPath &p) { return p.isEmpty(); });
            shelves[section].append(ShelfItem{std::move(list), entry});
        }
    }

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
        // Each section once.
        PerSection<bool> seen{};
        for (YouthSection member : std::as_const(m_sectionIds))
            seen[sectionPosition(member)] = true;
        if (std::size_t(m_sectionIds.size()) != youthSectionCount
            || !std::all_of(seen.cbegin(), seen.cend(), std::identity()))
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
    const detail::ItemSharing m_sharing;
    QHash<qint64, YouthSection> m_sectionIds;
    QHash<qint64, FolderInfo> m_folders;
    QHash<qint64, Resolution> m_resolutions;
    QHash<qint64, CategoryPath> m_paths;
};

// The items of a split document, each decoded whenever it is asked for.
class SplitItems final : public ItemSource
{
public:
    explicit SplitItems(const std::vector<QByteArrayView> &items)
        : m_items(items)
    {
    }
    qsizetype size() const override { return qsizetype(m_items.size()); }
    QJsonValue at(qsizetype index) const override { return detail::decodePiece(m_items[std::size_t(index)]); }

private:
    const std::vector<QByteArrayView> &m_items;
};

// The shelves of a split document, or none when a piece does not decode or
// the shelves cannot be built: the whole document then decides, so that an
// error is the one that its decoding or its checks report.
std::optional<Shelves> shelvesOfPieces(const QByteArray &utf8, const QStringList &allowedHosts,
                                       detail::ItemSharing sharing)
{
    const std::optional<detail::SplitDocument> document = detail::splitDocument(utf8);
    if (!document)
        return std::nullopt;
    try {
        const QJsonValue others = detail::decodePiece(document->otherMembers);
        const QJsonObject root = others.toObject();
        if (!root.value(QLatin1StringView("sections")).isArray())
            return std::nullopt;
        const SplitItems items(document->items);
        return ShelfBuilder(root, items, allowedHosts, sharing).build();
    } catch (const detail::NotPlain &) {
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

Shelves parseYouthShelf(const QJsonValue &document, const QStringList &allowedHosts, ItemSharing sharing)
{
    if (!document.isObject())
        throw formatError(invalidCatalog);
    const QJsonObject root = document.toObject();
    if (!root.value(QLatin1StringView("sections")).isArray() || !root.value(QLatin1StringView("items")).isArray())
        throw formatError(invalidCatalog);
    const DecodedItems items(root.value(QLatin1StringView("items")).toArray());
    return ShelfBuilder(root, items, allowedHosts, sharing).build();
}

QJsonValue decodeYouthCatalog(const QByteArray &utf8)
{
    if (const qsizetype offset = malformedUtf8(utf8); offset >= 0)
        throw FormatError(QStringLiteral("Invalid UTF-8 byte at offset %1").arg(offset));
    return decodeWhole(withFractionsKept(utf8));
}

Shelves parseYouthShelfBytes(const QByteArray &utf8, const QStringList &allowedHosts, ItemSharing sharing)
{
    if (const qsizetype offset = malformedUtf8(utf8); offset >= 0)
        throw FormatError(QStringLiteral("Invalid UTF-8 byte at offset %1").arg(offset));
    const QByteArray text = withFractionsKept(utf8);
    if (std::optional<Shelves> shelves = shelvesOfPieces(text, allowedHosts, sharing))
        return std::move(*shelves);
    return parseYouthShelf(decodeWhole(text), allowedHosts, sharing);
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
