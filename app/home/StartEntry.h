#pragma once

#include "catalog/CatalogEntryValue.h"
#include "catalog/YouthCatalog.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The entry that the application opens at start ("--entry SLUG"): tells once,
// as soon as the catalog holds an entry with that slug in the section.
class StartEntry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::YouthCatalog *catalog READ catalog WRITE setCatalog NOTIFY inputsChanged)
    // The section's position in section order.
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY inputsChanged)
    // Empty: nothing to open.
    Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY inputsChanged)

public:
    using QObject::QObject;

    YouthCatalog *catalog() const { return m_catalog; }
    void setCatalog(YouthCatalog *catalog);
    int section() const { return m_section; }
    void setSection(int section);
    const QString &slug() const { return m_slug; }
    void setSlug(const QString &slug);

signals:
    void inputsChanged();
    void found(const kestrava::CatalogEntryValue &entry);

private:
    void look();

    QPointer<YouthCatalog> m_catalog;
    int m_section = -1;
    QString m_slug;
    bool m_done = false;
};

} // namespace kestrava
