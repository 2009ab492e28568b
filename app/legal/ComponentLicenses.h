#pragma once

#include "legal/LicenseRegistry.h"

#include <QList>
#include <QString>

namespace kestrava {

// Registers the licences of the libraries that the application delivers: the
// packages that "licenses/index.txt" in the asset folder names, or else Qt,
// QCoro, gumbo and minizip. Each text is read from "licenses/" only when the
// licence page asks for it.
void registerComponentLicenses(LicenseRegistry &registry, const QString &assetFolder);

// One package on the licence page with the texts of every licence that names it.
struct LicensePackage
{
    QString name;
    QList<QStringList> licenses; // each in paragraphs

    bool operator==(const LicensePackage &) const = default;
};

// The packages of `entries` in the order in which they are first named.
QList<LicensePackage> licensePackages(const QList<LicenseEntry> &entries);

} // namespace kestrava
