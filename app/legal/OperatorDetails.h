#pragma once

#include <QStringView>

// The operator's details for the provider notice, the privacy notice and the
// credits line.
//
// PLACEHOLDERS: every value in square brackets must be replaced by the
// operator's real details before a release.
namespace kestrava::operatorDetails {

inline constexpr QStringView responsiblePerson = u"[Name der verantwortlichen Person]";
inline constexpr QStringView streetAddress = u"[Straße und Hausnummer]";
inline constexpr QStringView postalCodeAndTown = u"[Postleitzahl und Ort]";
inline constexpr QStringView contactEmail = u"[E-Mail-Adresse]";

// The rights notice of the credits line: "© <year> <label>".
inline constexpr QStringView creditsYear = u"[Jahr]";
inline constexpr QStringView creditsLabel = u"[Labelname]";

} // namespace kestrava::operatorDetails
