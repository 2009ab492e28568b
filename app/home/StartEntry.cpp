/*
 * Looks for one catalog entry and reports it a single time. The inputs may be set in any order:
 * the setters and the catalog's change signal all call look(), which returns quietly until
 * everything is there and the slug is found.
 */
#include "home/StartEntry.h"

#include "covers/SectionInfo.h"
#include "ui/RequestTiming.h"

namespace kestrava {

void StartEntry::setCatalog(YouthCatalog *catalog)
{
    if (m_catalog)
        disconnect(m_catalog, nullptr, this, nullptr);
    m_catalog = catalog;
    if (m_catalog)
        connect(m_catalog, &YouthCatalog::changed, this, &StartEntry::look);
    emit inputsChanged();
    look();
}

void StartEntry::setSection(int section)
{
    m_section = section;
    emit inputsChanged();
    look();
}

void StartEntry::setSlug(const QString &slug)
{
    m_slug = slug;
    emit inputsChanged();
    look();
}

void StartEntry::look()
{
    const std::optional<YouthSection> section = sectionFromIndex(m_section);
    if (m_done || m_slug.isEmpty() || !section || !m_catalog || !m_catalog->shelves())
        return;
    for (const ShelfItem &item : (*m_catalog->shelves())[*section]) {
        if (item.post.slug == m_slug) {
            // Set before found() is emitted, so that a handler which changes an input causes no
            // second report. It is not taken back, so a slug set later is not looked for.
            m_done = true;
            // The screen that shows the entry (see Home.qml).
            RequestTiming::instance().begin(descriptor(*section).media == SectionMedia::books
                                                ? QStringLiteral("bookDetail")
                                                : QStringLiteral("albumPlayer"));
            emit found(CatalogEntryValue(item.post));
            return;
        }
    }
}

} // namespace kestrava
