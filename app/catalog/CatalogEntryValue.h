#pragma once

#include "catalog/CatalogRecords.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// A catalog entry as screens receive it: the record itself for C++ and its
// fields for QML.
class CatalogEntryValue
{
    Q_GADGET
    QML_VALUE_TYPE(catalogEntry)
    QML_UNCREATABLE("Einträge kommen aus dem Katalog.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString slug READ slug CONSTANT)
    // Empty when the entry has no cover.
    Q_PROPERTY(QUrl image READ image CONSTANT)
    Q_PROPERTY(QString imageDescription READ imageDescription CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)

public:
    CatalogEntryValue() = default;
    explicit CatalogEntryValue(CatalogEntry entry)
        : m_entry(std::move(entry))
    {
    }

    const CatalogEntry &entry() const { return m_entry; }
    QString title() const { return m_entry.title; }
    QString slug() const { return m_entry.slug; }
    QUrl image() const { return m_entry.image.value_or(QUrl()); }
    QString imageDescription() const { return m_entry.imageDescription; }
    QString summary() const { return m_entry.summary; }

    bool operator==(const CatalogEntryValue &) const = default;

private:
    CatalogEntry m_entry;
};

} // namespace kestrava
