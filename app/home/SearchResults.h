#pragma once

#include "catalog/CatalogRecords.h"
#include "home/ShelfEntries.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kestrava {

class SearchIndex;

// The search of the home screen: the query as typed and the entries of all
// the sections that it finds, one list of cards per section in catalog
// order. Each change of the query looks the words up in the catalog's index;
// nothing is parsed. Follows new shelves with the query kept.
class SearchResults : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Gehört zum Zustand des Startbildschirms.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The query holds more than white space: the results show in place of the shelf.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    // What a screen reader announces of the results ("12 Titel gefunden"); empty while not active.
    Q_PROPERTY(QString description READ description NOTIFY resultsChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY resultsChanged)

public:
    explicit SearchResults(QObject *parent = nullptr);
    ~SearchResults() override;

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    bool active() const { return !m_query.trimmed().isEmpty(); }
    int count() const;
    QString description() const;
    bool nothingFound() const { return active() && count() == 0; }

    // The cards found in a section (its position in section order).
    Q_INVOKABLE kestrava::ShelfEntries *entries(int section);
    const ShelfEntries &entriesOf(YouthSection section) const { return m_entries[sectionPosition(section)]; }

    // The shelves to search and their index; none while no catalog is loaded.
    void setCatalog(const std::optional<Shelves> &shelves, std::shared_ptr<const SearchIndex> index);

    // The description for a number of results.
    static QString countDescription(int count);

signals:
    void queryChanged();
    void activeChanged();
    void resultsChanged();

private:
    // Looks the query up anew; `descriptionBefore` tells whether the results' figures changed.
    void update(const QString &descriptionBefore);

    QString m_query;
    std::optional<Shelves> m_shelves;
    std::shared_ptr<const SearchIndex> m_index;
    PerSection<ShelfEntries> m_entries;
};

} // namespace kestrava
