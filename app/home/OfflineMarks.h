#pragma once

#include "catalog/CatalogEntryValue.h"
#include "offline/OfflineAlbums.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kestrava {

// What the cards say of a title saved for listening offline, for the screens:
// `revision` changes with what is saved, so that a binding on of() follows it.
class OfflineMarks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit OfflineMarks(OfflineAlbums *albums, QObject *parent = nullptr);

    int revision() const { return m_albums ? m_albums->revision() : 0; }
    // "offline verfügbar", "teilweise offline verfügbar" or empty; see OfflineAlbums::mark.
    Q_INVOKABLE QString of(const kestrava::CatalogEntryValue &entry) const;

    // Every QML engine sees the application's store.
    static OfflineMarks *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();

private:
    QPointer<OfflineAlbums> m_albums;
};

} // namespace kestrava
