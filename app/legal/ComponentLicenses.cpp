/*
 * Turns licence files in the asset folder into registry entries and groups entries by package.
 * registerComponentLicenses adds one producer per accepted index line, or a fixed set when no line
 * is accepted; a producer opens its file only when it runs. licensePackages works on finished
 * entries and reads no files.
 */
#include "legal/ComponentLicenses.h"

#include <QFile>

namespace kestrava {

namespace {

LicenseRegistry::Producer fileLicense(QString package, QString file)
{
    // The lambda owns both strings because it can run after this function has returned. A file
    // that cannot be opened still gives an entry for the package, made from an empty text.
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
    // "index.txt" names the packages and their files, one "NAME<TAB>FILE" a
    // line, where a build delivers more than these (the Windows folder's
    // is made from what it holds, scripts/windows/licenses.py).
    QFile index(folder + QStringLiteral("index.txt"));
    // Set by an accepted line, not by opening the index, so an index that is empty or has only
    // rejected lines still leads to the fixed set below.
    bool listed = false;
    if (index.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(index.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // A file of the folder itself, nothing beyond it.
            if (fields.size() != 2 || fields[0].trimmed().isEmpty() || fields[1].isEmpty()
                || fields[1].contains(QLatin1Char('/')) || fields[1].contains(QLatin1Char('\\'))
                || fields[1].startsWith(QLatin1Char('.')))
                continue;
            registry.add(fileLicense(fields[0].trimmed(), folder + fields[1].trimmed()));
            listed = true;
        }
    }
    if (listed)
        return;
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
                // Appending can move the list's storage, so the iterator is taken afresh.
                found = packages.end() - 1;
            }
            // Entries naming {A, B} and then {A} give A two texts and B one.
            found->licenses.append(entry.paragraphs);
        }
    }
    return packages;
}

} // namespace kestrava
