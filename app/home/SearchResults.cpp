/*
 * Turns the query into one list of cards per section. setQuery() and setCatalog() both end in
 * update(), which gets positions from the index, reads the entries at these positions from the
 * shelves and refills the models in place, so that QML keeps the same objects. Shelves and index
 * therefore have to belong together.
 */
#include "home/SearchResults.h"

#include "catalog/TitleSearch.h"
#include "covers/SectionInfo.h"

#include <QJSEngine>
#include <QLocale>

namespace kestrava {

SearchResults::SearchResults(QObject *parent)
    : QObject(parent)
{
    // Handed to QML by entries(), which must not take them over.
    for (ShelfEntries &entries : m_entries) {
        // The models are members: they are destroyed before the QObject base deletes its children,
        // and take themselves off its list.
        entries.setParent(this);
        QJSEngine::setObjectOwnership(&entries, QJSEngine::CppOwnership);
    }
}

SearchResults::~SearchResults() = default;

void SearchResults::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // Both are taken before the query changes, as they are computed from it; afterwards the new
    // query would be described with the old hits.
    const bool wasActive = active();
    const QString descriptionBefore = description();
    m_query = query;
    emit queryChanged();
    if (active() != wasActive)
        emit activeChanged();
    update(descriptionBefore);
}

int SearchResults::count() const
{
    int all = 0;
    for (const ShelfEntries &entries : m_entries)
        all += entries.count();
    return all;
}

QString SearchResults::description() const
{
    return active() ? countDescription(count()) : QString();
}

QString SearchResults::countDescription(int count)
{
    if (count == 0)
        return QStringLiteral("Keine Titel gefunden");
    return QLocale(QLocale::German, QLocale::Germany).toString(count) + QStringLiteral(" Titel gefunden");
}

ShelfEntries *SearchResults::entries(int section)
{
    const std::optional<YouthSection> chosen = sectionFromIndex(section);
    return chosen ? &m_entries[sectionPosition(*chosen)] : nullptr;
}

void SearchResults::setCatalog(const std::optional<Shelves> &shelves, std::shared_ptr<const SearchIndex> index)
{
    // The index alone tells whether the catalog is new; other shelves with the same index would be
    // ignored.
    if (index == m_index)
        return;
    m_shelves = shelves;
    m_index = std::move(index);
    update(description());
}

void SearchResults::update(const QString &descriptionBefore)
{
    SearchHits hits;
    // Otherwise `hits` stays empty and the loop below clears the lists.
    if (active() && m_shelves && m_index)
        hits = m_index->find(m_query);
    for (YouthSection section : allYouthSections) {
        const std::size_t s = sectionPosition(section);
        QList<CatalogEntry> found;
        found.reserve(hits[s].size());
        const QList<ShelfItem> &items = m_shelves ? (*m_shelves)[section] : QList<ShelfItem>();
        for (const qsizetype position : hits[s])
            found.append(items[position].post);
        m_entries[s].setEntries(found);
    }
    // The count shows in the description (also while nothing is found).
    if (description() != descriptionBefore)
        emit resultsChanged();
}

} // namespace kestrava
