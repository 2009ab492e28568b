#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestrava {

// The sections that the user sees, in the order in which they are shown and
// filled; youthSections describes each of them.
enum class YouthSection { music, stories, books };

// What the entries of a section are: albums to listen to, or e-books.
enum class SectionMedia { audio, books };

// Everything that sets a section apart from the others. Every list, loop and
// choice over the sections follows this table: a new section is a new row
// (with its picture, assets/menu/kestrava-jugend-SLUG.webp).
struct SectionDescriptor
{
    YouthSection section;
    // The German display name, which is also how the catalog document names the section.
    QStringView label;
    // The ASCII name used in asset file names and for the start option --section.
    QLatin1StringView slug;
    // The member's name, for diagnostics ("YouthSection.music").
    QLatin1StringView name;
    // What one entry of the section is called where a screen reader hears what a card is.
    QStringView itemName;
    // The colour (ARGB) of the section's card on the overview; the cards of a
    // shelf take the sections' colours in turn.
    quint32 cardColor;
    SectionMedia media;
    // The album screen keeps where the listener stopped, and offers "Weiterhören".
    bool keepsListeningPlace;
};

inline constexpr std::array youthSections{
    SectionDescriptor{YouthSection::music, u"Musik", QLatin1StringView("musik"), QLatin1StringView("music"), u"Musik",
                      0xFFFFDA84, SectionMedia::audio, false},
    SectionDescriptor{YouthSection::stories, u"Hörgeschichten", QLatin1StringView("hoergeschichten"),
                      QLatin1StringView("stories"), u"Hörgeschichte", 0xFFE4D3FF, SectionMedia::audio, true},
    SectionDescriptor{YouthSection::books, u"E-Books", QLatin1StringView("ebooks"), QLatin1StringView("books"),
                      u"E-Book", 0xFFD3F0E2, SectionMedia::books, false},
};
inline constexpr std::size_t youthSectionCount = youthSections.size();

// One value for each section, at the section's position.
template<typename T>
using PerSection = std::array<T, youthSectionCount>;

inline constexpr PerSection<YouthSection> allYouthSections = [] {
    PerSection<YouthSection> sections{};
    for (std::size_t i = 0; i < youthSectionCount; ++i)
        sections[i] = youthSections[i].section;
    return sections;
}();

// The section's place in section order: its row of youthSections.
constexpr std::size_t sectionPosition(YouthSection section)
{
    return static_cast<std::size_t>(section);
}
constexpr const SectionDescriptor &descriptor(YouthSection section)
{
    return youthSections[sectionPosition(section)];
}
// The table lists the sections in the order of the enumeration.
static_assert([] {
    for (std::size_t i = 0; i < youthSectionCount; ++i) {
        if (sectionPosition(youthSections[i].section) != i)
            return false;
    }
    return true;
}());

// The section at a place in section order, or none.
std::optional<YouthSection> sectionAt(qsizetype position);

// The first section whose descriptor `fits`, or none.
template<typename Predicate>
constexpr std::optional<YouthSection> firstSection(Predicate fits)
{
    for (const SectionDescriptor &section : youthSections) {
        if (fits(section))
            return section.section;
    }
    return std::nullopt;
}

QString label(YouthSection section);
QString sectionSlug(YouthSection section);
// "YouthSection.music" and so on, for diagnostics.
QString toString(YouthSection section);

// The four top-level sections of the operator's web site.
enum class CatalogSection { music, audio, literature, youth };

inline constexpr std::array<CatalogSection, 4> allCatalogSections{CatalogSection::music, CatalogSection::audio,
                                                                  CatalogSection::literature, CatalogSection::youth};

QString sectionSlug(CatalogSection section);
QString toString(CatalogSection section);

} // namespace kestrava
