#pragma once

#include "catalog/Sections.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrava {

// The delivered assets' folder, set once at start-up.
class AppAssets
{
public:
    static void setFolder(const QString &folder);
    static QString folder();
    // The section's picture "menu/kestrava-jugend-<slug>.webp", also the fallback cover of its entries.
    static QUrl sectionPicture(YouthSection section);
};

// A section chosen on the home screen, as QML passes it: -1 for the overview,
// otherwise the section's position in section order.
std::optional<YouthSection> sectionFromIndex(int index);
int sectionIndex(std::optional<YouthSection> section);

// What screens show of the sections (youthSections) and how they treat their
// entries, by the section's position in section order; -1 is the overview.
class SectionInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The positions of the sections, in section order.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    // The overview, which the category menu offers before the sections.
    Q_PROPERTY(int overview READ overview CONSTANT)

public:
    using QObject::QObject;

    static QVariantList sections();
    static int overview() { return -1; }

    // "Übersicht" for the overview.
    Q_INVOKABLE static QString label(int section);
    Q_INVOKABLE static QUrl picture(int section);
    Q_INVOKABLE static QColor cardColor(int section);
    // Whether the section's entries are e-books (else albums).
    Q_INVOKABLE static bool holdsBooks(int section);
    // Whether its albums keep where the listener stopped.
    Q_INVOKABLE static bool keepsListeningPlace(int section);
};

} // namespace kestrava
