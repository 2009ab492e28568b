#pragma once

#include "net/Deployment.h"

#include <QList>
#include <QString>

#include <array>

namespace kestrava {

// The legal documents that the application carries, in menu order.
enum class LegalDocument { publisher, terms, privacy, licenses };

inline constexpr std::array<LegalDocument, 4> allLegalDocuments{LegalDocument::publisher, LegalDocument::terms,
                                                                LegalDocument::privacy, LegalDocument::licenses};

// Shown in menus, links and page titles.
QString title(LegalDocument document);

// One section of a document; a body may hold line breaks.
struct LegalSection
{
    QString heading;
    QString body;

    bool operator==(const LegalSection &) const = default;
};

// The sections of a document; empty for `licenses`, whose page is the licence page.
// The privacy notice names the deployment's servers.
QList<LegalSection> legalSections(LegalDocument document, const Deployment &deployment);

// The application's name on the licence page.
QString legalApplicationName();
// The credits line under the now-playing bar, also the legal line of the licence page.
QString creditsText();

} // namespace kestrava
