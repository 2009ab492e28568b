/*
 * Maps the values of the two section enumerations to fixed texts for display, naming and
 * diagnostics, with one switch per function and no shared state.
 */
#include "catalog/Sections.h"

namespace kestrava {

QString label(YouthSection section)
{
    switch (section) {
    case YouthSection::music: return QStringLiteral("Musik");
    case YouthSection::stories: return QStringLiteral("Hörgeschichten");
    case YouthSection::books: return QStringLiteral("E-Books");
    }
    // Reaching this point is undefined behaviour, so a number from outside must be checked before
    // it is cast to the enumeration. A new enumerator needs its own case in each of these
    // switches.
    Q_UNREACHABLE();
}

QString sectionSlug(YouthSection section)
{
    switch (section) {
    case YouthSection::music: return QStringLiteral("musik");
    // Written without the umlaut that label uses for the same section.
    case YouthSection::stories: return QStringLiteral("hoergeschichten");
    case YouthSection::books: return QStringLiteral("ebooks");
    }
    Q_UNREACHABLE();
}

QString toString(YouthSection section)
{
    switch (section) {
    case YouthSection::music: return QStringLiteral("YouthSection.music");
    case YouthSection::stories: return QStringLiteral("YouthSection.stories");
    case YouthSection::books: return QStringLiteral("YouthSection.books");
    }
    Q_UNREACHABLE();
}

// The overloads overlap: CatalogSection::audio and YouthSection::stories both give
// "hoergeschichten", so the text alone does not tell which enumeration it came from.
QString sectionSlug(CatalogSection section)
{
    switch (section) {
    case CatalogSection::music: return QStringLiteral("gratismusik");
    case CatalogSection::audio: return QStringLiteral("hoergeschichten");
    case CatalogSection::literature: return QStringLiteral("buecheramazon");
    case CatalogSection::youth: return QStringLiteral("kinder-jungendliche");
    }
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
