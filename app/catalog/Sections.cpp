/*
 * Turns sections into display names, slugs and diagnostic names, and a position into a section.
 * The functions for YouthSection read their row of youthSections, so a new row needs no change
 * here, while those for CatalogSection choose in a switch of their own.
 */
#include "catalog/Sections.h"

namespace kestrava {

std::optional<YouthSection> sectionAt(qsizetype position)
{
    // With three rows, 0 to 2 name a section, while -1 and 3 give none.
    if (position < 0 || position >= qsizetype(youthSectionCount))
        return std::nullopt;
    return youthSections[std::size_t(position)].section;
}

QString label(YouthSection section)
{
    return descriptor(section).label.toString();
}

QString sectionSlug(YouthSection section)
{
    return descriptor(section).slug;
}

QString toString(YouthSection section)
{
    return QStringLiteral("YouthSection.") + descriptor(section).name;
}

QString sectionSlug(CatalogSection section)
{
    switch (section) {
    case CatalogSection::music: return QStringLiteral("gratismusik");
    case CatalogSection::audio: return QStringLiteral("hoergeschichten");
    case CatalogSection::literature: return QStringLiteral("buecheramazon");
    case CatalogSection::youth: return QStringLiteral("kinder-jungendliche");
    }
    // Reached by no enumerator: a new CatalogSection needs its own case in both switches.
    Q_UNREACHABLE();
}

QString toString(CatalogSection section)
{
    switch (section) {
    case CatalogSection::music: return QStringLiteral("CatalogSection.music");
    case CatalogSection::audio: return QStringLiteral("CatalogSection.audio");
    case CatalogSection::literature: return QStringLiteral("CatalogSection.literature");
    case CatalogSection::youth: return QStringLiteral("CatalogSection.youth");
    }
    Q_UNREACHABLE();
}

} // namespace kestrava
