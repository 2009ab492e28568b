#include "catalog/YouthShelf.h"

#include "catalog/PostParsing.h"
#include "net/Deployment.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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

class ShelfBuilder
{
public:
    ShelfBuilder(const QJsonObject &root, const QStringList &allowedHosts) : m_root(root), m_hosts(allowedHosts) {}

    Shelves build()
    {
        readSections();
        readFolders();
        const QJsonArray items = m_root.value(QLatin1StringView("items")).toArray();

        // The categories that items name; only their paths are built, so a
        // deep folder chain that no item uses costs no more than its size.
        CategoryIndex index;
        QSet<qint64> &youth = index.section(CatalogSection::youth);
        for (auto it = m_sectionIds.cbegin(); it != m_sectionIds.cend(); ++it) {
            index.youthCategories.insert(it.key(), CategoryPath());
            youth.insert(it.key());
        }
        for (const QJsonValue &item : items) {
            const QJsonValue cats = item.toObject().value(QLatin1StringView("cats"));
            for (const QJsonValue &cat : cats.toArray()) {
                const std::optional<qint64> id = detail::jsonInteger(cat);
                if (!id || index.youthCategories.contains(*id) || !sectionOf(*id))
                    continue;
                index.youthCategories.insert(*id, pathOf(*id));
                youth.insert(*id);
            }
        }

        // Posts, parsed one by one; the entries indexed by item id (the later wins).
        QHash<qint64, CatalogEntry> entries;
        entries.reserve(items.size());
        for (const QJsonValue &value : items) {
            if (!value.isObject())
                continue;
            const QJsonObject item = value.toObject();
            const std::optional<qint64> id = detail::jsonInteger(item.value(QLatin1StringView("id")));
            const QJsonValue name = item.value(QLatin1StringView("name"));
            const QJsonValue html = item.value(QLatin1StringView("html"));
            const QJsonValue url = item.value(QLatin1StringView("url"));
            const QJsonValue cats = item.value(QLatin1StringView("cats"));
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
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            const std::optional<qint64> id = detail::jsonInteger(item.value(QLatin1StringView("id")));
            const QJsonValue cats = item.value(QLatin1StringView("cats"));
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

} // namespace

namespace detail {

Shelves parseYouthShelf(const QJsonValue &document, const QStringList &allowedHosts)
{
    if (!document.isObject())
        throw formatError(invalidCatalog);
    const QJsonObject root = document.toObject();
    if (!root.value(QLatin1StringView("sections")).isArray() || !root.value(QLatin1StringView("items")).isArray())
        throw formatError(invalidCatalog);
    return ShelfBuilder(root, allowedHosts).build();
}

} // namespace detail

Shelves parseYouthShelf(const QJsonValue &document)
{
    return detail::parseYouthShelf(document, Deployment::current().allowedHosts());
}

Shelves parseYouthShelfBytes(const QByteArray &utf8)
{
    if (const qsizetype offset = malformedUtf8(utf8); offset >= 0)
        throw FormatError(QStringLiteral("Invalid UTF-8 byte at offset %1").arg(offset));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError)
        return parseYouthShelf(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    // QJsonDocument holds only objects and arrays; a document that is a single
    // other value is valid JSON (and then not a catalog).
    QJsonParseError wrappedError{};
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + utf8 + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return parseYouthShelf(wrapped.array().first());
    throw FormatError(error.errorString());
}

} // namespace kestrava
