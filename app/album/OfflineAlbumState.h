#pragma once

#include "catalog/CatalogEntryValue.h"
#include "offline/OfflineAlbums.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace kestrava {

// The album screen's part for listening offline: „Offline speichern“ while
// some of the album's files are not saved, the progress and „Abbrechen“
// while it saves, „Offline verfügbar“ with „Entfernen“ and the space it takes
// once every file is saved, and why the last save failed.
class OfflineAlbumState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::CatalogEntryValue entry READ entry WRITE setEntry NOTIFY entryChanged)
    // The store: the screens give it the application's (the singleton OfflineAlbums).
    Q_PROPERTY(kestrava::OfflineAlbums *albums READ albums WRITE setAlbums NOTIFY albumsChanged)
    // Whether the screen offers saving at all: the build allows it and the album has files.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    // „Wird gespeichert · 43 % · 12,4 von 28,9 MB“ while it saves, else empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    // From 0 to 1 while the size is known; -1 while it is not.
    Q_PROPERTY(qreal progressValue READ progressValue NOTIFY changed)
    // „Speichern fehlgeschlagen: …“ or „Nicht genug Speicherplatz…“ after a failed save, else empty.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    // For a saved album: the space it takes and all saved audio together.
    Q_PROPERTY(QString spaceText READ spaceText NOTIFY changed)

public:
    explicit OfflineAlbumState(QObject *parent = nullptr);

    CatalogEntryValue entry() const { return CatalogEntryValue(m_entry); }
    void setEntry(const CatalogEntryValue &entry);
    OfflineAlbums *albums() const { return m_albums; }
    void setAlbums(OfflineAlbums *albums);

    bool available() const;
    bool canSave() const;
    bool saving() const;
    bool saved() const;
    QString progressText() const;
    qreal progressValue() const;
    QString failureText() const;
    QString spaceText() const;

    Q_INVOKABLE void save();
    // Saves the album once the store knows what is saved, and counts as
    // pending work until the save has ended (for a screenshot at start).
    Q_INVOKABLE void saveAtStart();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void remove();

signals:
    void entryChanged();
    void albumsChanged();
    void changed();

private:
    OfflineAlbums::Status status() const;
    QCoro::Task<void> saveOnceReady();

    CatalogEntry m_entry;
    QPointer<OfflineAlbums> m_albums;
};

} // namespace kestrava
