/*
 * Joins two sources into one row of cards: the audio entries of the shelves, indexed by slug when
 * the shelves change, and the slugs that the store reports as saved. A change of either leads to
 * update(), which builds the whole list anew and hands it to show().
 */
#include "home/OfflineTitles.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace kestrava {

OfflineTitles::OfflineTitles(QObject *parent)
    : TitleCards(parent)
{
}

void OfflineTitles::setAlbums(OfflineAlbums *albums)
{
    if (albums == m_albums)
        return;
    if (m_albums)
        disconnect(m_albums, nullptr, this, nullptr);
    m_albums = albums;
    if (m_albums) {
        // Connected before start(), so that a change signalled while the store starts already
        // arrives here.
        connect(m_albums, &OfflineAlbums::changed, this, &OfflineTitles::update);
        m_albums->start();
    }
    emit albumsChanged();
    update();
}

void OfflineTitles::shelvesChanged()
{
    m_bySlug.clear();
    if (shelves()) {
        for (const SectionDescriptor &section : youthSections) {
            if (section.media != SectionMedia::audio)
                continue;
            for (const ShelfItem &item : (*shelves())[section.section]) {
                // A slug that turns up again, in the same section or a later one, keeps its first
                // entry.
                if (!item.post.audio.isEmpty() && !m_bySlug.contains(item.post.slug))
                    m_bySlug.insert(item.post.slug, {item.post, section.section, QString()});
            }
        }
    }
    update();
}

void OfflineTitles::update()
{
    QList<Title> titles;
    if (m_albums) {
        for (const QString &slug : m_albums->savedSlugs()) {
            const auto found = m_bySlug.constFind(slug);
            // Saved, but not among the audio entries of the present shelves.
            if (found == m_bySlug.cend())
                continue;
            const QString mark = m_albums->mark(found->entry);
            if (mark.isEmpty())
                continue;
            Title title = *found;
            title.description = descriptor(title.section).itemName.toString() + QStringLiteral(", ") + mark;
            titles.append(title);
        }
    }
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    std::sort(titles.begin(), titles.end(), [&collator](const Title &a, const Title &b) {
        const int order = collator.compare(a.entry.title, b.entry.title);
        // Titles that collate as equal are ordered by slug, as std::sort would otherwise leave
        // their order open.
        return order != 0 ? order < 0 : a.entry.slug < b.entry.slug;
    });
    show(std::move(titles));
}

} // namespace kestrava
