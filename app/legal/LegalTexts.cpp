/*
 * Hands the legal documents and licences to QML as plain variant lists and strings. Documents
 * travel as integers that are positions in allLegalDocuments, so an index from QML is checked once
 * in documentAt() before it picks a text. Nothing is cached here: the lists are built anew on each
 * call.
 */
#include "legal/LegalTexts.h"

#include "legal/ComponentLicenses.h"
#include "legal/LegalDocuments.h"
#include "legal/LicenseRegistry.h"

#include <QVariantMap>

namespace kestrava {

namespace {

// A cast from an unchecked int could name no enumerator, so an index outside the array, such as -1
// or 4, gives none and the callers answer with an empty result.
std::optional<LegalDocument> documentAt(int index)
{
    if (index < 0 || index >= static_cast<int>(allLegalDocuments.size()))
        return std::nullopt;
    return allLegalDocuments[static_cast<std::size_t>(index)];
}

} // namespace

QString LegalTexts::applicationName()
{
    return legalApplicationName();
}

QString LegalTexts::credits()
{
    return creditsText();
}

QVariantList LegalTexts::documents()
{
    QVariantList list;
    for (LegalDocument document : allLegalDocuments)
        list.append(QVariantMap{{QStringLiteral("document"), static_cast<int>(document)},
                                {QStringLiteral("title"), kestrava::title(document)}});
    return list;
}

QString LegalTexts::title(int document)
{
    const auto chosen = documentAt(document);
    // The qualified name is needed, since a plain title would find this class's own member first.
    return chosen ? kestrava::title(*chosen) : QString();
}

QVariantList LegalTexts::sections(int document)
{
    const auto chosen = documentAt(document);
    QVariantList list;
    if (!chosen)
        return list;
    for (const LegalSection &section : legalSections(*chosen, Deployment::current()))
        list.append(QVariantMap{{QStringLiteral("heading"), section.heading}, {QStringLiteral("body"), section.body}});
    return list;
}

QVariantList LegalTexts::licensePackages()
{
    QVariantList list;
    for (const LicensePackage &package : kestrava::licensePackages(LicenseRegistry::instance().entries())) {
        QStringList texts;
        // Lines of one licence are joined by a single break and licences by a blank line: {A, B}
        // and {C} become "A\nB\n\nC" with a licenseCount of 2.
        for (const QStringList &paragraphs : package.licenses)
            texts.append(paragraphs.join(QLatin1Char('\n')));
        list.append(QVariantMap{{QStringLiteral("name"), package.name},
                                {QStringLiteral("licenseCount"), package.licenses.size()},
                                {QStringLiteral("text"), texts.join(QStringLiteral("\n\n"))}});
    }
    return list;
}

} // namespace kestrava
