/*
 * Ties each delivered library to a producer that loads its licence text on demand, and regroups
 * the resulting entries by package for display.
 */
#include "legal/ComponentLicenses.h"

#include <QFile>

namespace kestrava {

namespace {

LicenseRegistry::Producer fileLicense(QString package, QString file)
{
    // The producer owns its strings, so it can run long after registration. If the file cannot be
    // opened, the entry still names the package, with paragraphs made from an empty string.
    return [package = std::move(package), file = std::move(file)] {
        QFile text(file);
        QString content;
        if (text.open(QIODevice::ReadOnly | QIODevice::Text))
            content = QString::fromUtf8(text.readAll());
        return LicenseEntry{{package}, licenseParagraphs(content)};
    };
}

} // namespace

void registerComponentLicenses(LicenseRegistry &registry, const QString &assetFolder)
{
    const QString folder = assetFolder + QStringLiteral("/licenses/");
    registry.add(fileLicense(QStringLiteral("Qt"), folder + QStringLiteral("Qt.txt")));
    registry.add(fileLicense(QStringLiteral("QCoro"), folder + QStringLiteral("QCoro.txt")));
    registry.add(fileLicense(QStringLiteral("gumbo"), folder + QStringLiteral("gumbo.txt")));
    registry.add(fileLicense(QStringLiteral("minizip"), folder + QStringLiteral("minizip.txt")));
}

QList<LicensePackage> licensePackages(const QList<LicenseEntry> &entries)
{
    QList<LicensePackage> packages;
    for (const LicenseEntry &entry : entries) {
        for (const QString &name : entry.packages) {
            auto found = std::find_if(packages.begin(), packages.end(),
                                      [&name](const LicensePackage &package) { return package.name == name; });
            if (found == packages.end()) {
                packages.append({name, {}});
                // Appending may move the list's storage, so the iterator is taken anew. An entry
                // that names two packages adds its paragraphs to both.
                found = packages.end() - 1;
            }
            found->licenses.append(entry.paragraphs);
        }
    }
    return packages;
}

} // namespace kestrava
