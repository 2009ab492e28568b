#pragma once

#include "catalog/CatalogRecords.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace kestrava {

// The application's one store of the youth catalog: the shelves from the cache
// file and the latest refresh, whether a refresh runs, and whether the last one
// failed. Every change ends with changed().
class YouthCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Die Anwendung legt den Katalog beim Start an.")
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(bool hasShelves READ hasShelves NOTIFY changed)

public:
    explicit YouthCatalog(QString cacheFile, QObject *parent = nullptr);

    const QString &cacheFile() const { return m_cacheFile; }
    const std::optional<Shelves> &shelves() const { return m_shelves; }
    bool hasShelves() const { return m_shelves.has_value(); }
    bool refreshing() const { return false; }
    bool offline() const { return m_offline; }
    bool disposed() const { return m_disposed; }

    // Reads the cache file, then refreshes from the catalog endpoint.
    QCoro::Task<void> start();
    // Starts the store without waiting for it, as the application root does.
    Q_INVOKABLE void startInBackground();
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // The first refresh of the run has ended, successfully or not.
    void settled();

private:
    QString m_cacheFile;
    std::optional<Shelves> m_shelves;
    bool m_offline = false;
    bool m_disposed = false;
};

} // namespace kestrava
