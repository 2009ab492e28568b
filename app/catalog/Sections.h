#pragma once

#include <QString>

#include <array>

namespace kestrava {

// The three sections that the user sees, in the order in which they are shown and filled.
enum class YouthSection { music, stories, books };

inline constexpr std::array<YouthSection, 3> allYouthSections{YouthSection::music, YouthSection::stories,
                                                              YouthSection::books};

// The German display name, which is also how the catalog document names the section.
QString label(YouthSection section);
// The ASCII name used in asset file names.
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
