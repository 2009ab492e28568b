#pragma once

#include "catalog/CatalogRecords.h"
#include "catalog/YouthCatalog.h"
#include "home/SearchResults.h"
#include "home/ShelfEntries.h"
#include "home/ShelfLevel.h"
#include "home/ShelfNavigation.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kestrava {

// The home screen's state: the selected section (none for the overview) and
// the open folder within it, and what follows from them and the catalog store:
// the shelf level, the refresh state and the catalog notice. It follows the
// store's change notifications; nothing of it is saved.
class HomeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::YouthCatalog *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    // -1 for the overview, otherwise the section's position in section order.
    Q_PROPERTY(int section READ sectionIndex NOTIFY sectionChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY catalogStateChanged)
    // The line under the panel while the last refresh failed; empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY catalogStateChanged)
    Q_PROPERTY(QString shelfTitle READ shelfTitle NOTIFY shelfChanged)
    Q_PROPERTY(bool hasBack READ hasBack NOTIFY shelfChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY shelfChanged)
    Q_PROPERTY(QStringList folderNames READ folderNames NOTIFY shelfChanged)
    Q_PROPERTY(bool nothingAvailable READ nothingAvailable NOTIFY shelfChanged)
    Q_PROPERTY(kestrava::ShelfEntries *entries READ entries CONSTANT)
    Q_PROPERTY(kestrava::SearchResults *search READ search CONSTANT)

public:
    explicit HomeState(QObject *parent = nullptr);

    YouthCatalog *catalog() const { return m_catalog; }
    void setCatalog(YouthCatalog *catalog);

    std::optional<YouthSection> section() const { return m_navigation.section(); }
    int sectionIndex() const;
    const CategoryPath &folderPath() const { return m_navigation.folderPath(); }
    const ShelfLevel &level() const { return m_navigation.level(); }

    bool refreshing() const;
    QString notice() const;
    QString shelfTitle() const { return level().title; }
    bool hasBack() const { return level().backLabel.has_value(); }
    QString backLabel() const { return level().backLabel.value_or(QString()); }
    QStringList folderNames() const;
    bool nothingAvailable() const { return level().nothingAvailable; }
    ShelfEntries *entries() { return &m_entries; }
    SearchResults *search() { return &m_search; }

    // Shows a section's top level, or the overview for -1; also when the
    // section is shown already. A search ends.
    Q_INVOKABLE void _select(int section);
    // Opens the subfolder at `index` of the current level's folders.
    Q_INVOKABLE void openFolder(int index);
    // Goes up to the folder one level up.
    Q_INVOKABLE void goBack();
    // Selects `section` and opens the folders with these ids one below the
    // other, as soon as the catalog holds them (for a start at a given shelf).
    Q_INVOKABLE void openShelf(int section, const QVariantList &folderIds);

    // The notice for a store whose last refresh failed or not.
    static QString catalogNotice(bool offline, bool hasShelves);

signals:
    void catalogChanged();
    void sectionChanged();
    void catalogStateChanged();
    void shelfChanged();
    // The notice has appeared or changed, or a refresh has failed again:
    // the screen reads it out.
    void noticeArrived();

private:
    void catalogUpdated();
    // Applies a move and tells what changed.
    void navigate(const std::function<void(ShelfNavigation &)> &move);

    QPointer<YouthCatalog> m_catalog;
    // What the store showed at its last change.
    QString m_notice;
    bool m_refreshing = false;
    ShelfNavigation m_navigation;
    ShelfEntries m_entries;
    SearchResults m_search;
};

} // namespace kestrava
