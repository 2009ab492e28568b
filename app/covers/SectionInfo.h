#pragma once

#include "catalog/Sections.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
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

// What screens show of a section: its label, picture and card colour.
class SectionInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString label(int section);
    Q_INVOKABLE static QUrl picture(int section);
    Q_INVOKABLE static QColor cardColor(int section);
};

} // namespace kestrava
