#pragma once

#include "ebook/BookCache.h"
#include "offline/OfflineAlbums.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace kestrava {

// What the library keeps on this computer, for the screen „Einstellungen“:
// the bytes of the covers' copies („Titelbilder“), of the e-books' local
// copies („E-Books“) and of the audio saved for listening offline („Offline
// gespeicherte Titel“), and the free bytes of the disk that holds them. The
// folders are measured on a worker thread; a size is unknown (-1) until then.
// Each kind can be freed: the covers' and the books' files are deleted on a
// worker thread (the reading positions stay), the saved albums through their
// store; then everything is measured again.
class StorageSpace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The book cache whose folder holds the e-books; set once by the screen.
    Q_PROPERTY(kestrava::BookCache *books READ books WRITE setBooks NOTIFY inputsChanged)

    Q_PROPERTY(qint64 coverBytes READ coverBytes NOTIFY changed)
    Q_PROPERTY(qint64 bookBytes READ bookBytes NOTIFY changed)
    Q_PROPERTY(qint64 offlineBytes READ offlineBytes NOTIFY changed)
    Q_PROPERTY(qint64 freeBytes READ freeBytes NOTIFY changed)
    // The sizes as the screen shows them: "12,4 MB", "1,2 GB", or "wird berechnet …".
    Q_PROPERTY(QString coverSize READ coverSize NOTIFY changed)
    Q_PROPERTY(QString bookSize READ bookSize NOTIFY changed)
    Q_PROPERTY(QString offlineSize READ offlineSize NOTIFY changed)
    Q_PROPERTY(QString freeSize READ freeSize NOTIFY changed)
    // Whether this build saves audio for offline listening at all.
    Q_PROPERTY(bool offlineEnabled READ offlineEnabled NOTIFY inputsChanged)
    // A measurement or a deletion runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // A deletion runs; another one waits for it to end (clear does nothing meanwhile).
    Q_PROPERTY(bool clearing READ clearing NOTIFY changed)
    // What the last deletion could not do, in German; empty when it did all.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    enum Kind { Covers, Books, Offline };
    Q_ENUM(Kind)

    explicit StorageSpace(QObject *parent = nullptr);

    BookCache *books() const { return m_books; }
    void setBooks(BookCache *books);
    // The folders and the offline store; the data folder's unless a test sets them.
    void setCoverFolder(const QString &folder) { m_coverFolder = folder; }
    void setBookFolder(const QString &folder) { m_bookFolder = folder; }
    void setOfflineAlbums(OfflineAlbums *albums);

    qint64 coverBytes() const { return m_coverBytes.value_or(-1); }
    qint64 bookBytes() const { return m_bookBytes.value_or(-1); }
    qint64 offlineBytes() const { return m_offlineBytes.value_or(-1); }
    qint64 freeBytes() const { return m_freeBytes.value_or(-1); }
    QString coverSize() const { return sizeText(m_coverBytes); }
    QString bookSize() const { return sizeText(m_bookBytes); }
    QString offlineSize() const { return sizeText(m_offlineBytes); }
    QString freeSize() const { return sizeText(m_freeBytes); }
    bool offlineEnabled() const;
    bool busy() const { return m_running > 0; }
    bool clearing() const { return m_clearing; }
    const QString &problem() const { return m_problem; }

    // Measures everything again; sizes already known stay shown until then.
    Q_INVOKABLE void measure();
    // Deletes what is kept of one kind, then measures again; nothing while a deletion runs.
    Q_INVOKABLE void clear(kestrava::StorageSpace::Kind kind);

    // "12,4 MB" below a gigabyte, "1,2 GB" from there; "wird berechnet …" for none.
    static QString sizeText(std::optional<qint64> bytes);

signals:
    void inputsChanged();
    void changed();
    // Everything is measured (after a deletion too).
    void measured();
    // A deletion is over; `problem` says what it could not do.
    void freed(kestrava::StorageSpace::Kind kind);

private:
    QCoro::Task<void> measureAll();
    QCoro::Task<void> clearKind(Kind kind);
    QString coverFolder() const;
    QString bookFolder() const;
    OfflineAlbums *offlineAlbums() const;

    QPointer<BookCache> m_books;
    QString m_coverFolder;
    QString m_bookFolder;
    QPointer<OfflineAlbums> m_offline;
    bool m_offlineSet = false;
    std::optional<qint64> m_coverBytes;
    std::optional<qint64> m_bookBytes;
    std::optional<qint64> m_offlineBytes;
    std::optional<qint64> m_freeBytes;
    int m_running = 0;
    // Measurements asked for while one runs: one more follows it.
    bool m_measureAgain = false;
    bool m_measuring = false;
    bool m_clearing = false;
    QString m_problem;
};

} // namespace kestrava
