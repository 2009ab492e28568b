#pragma once

#include "audio/ListeningKeeper.h"
#include "catalog/CatalogEntryValue.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The place to carry on listening in a story ("Weiterhören"): which file of
// the album and where in it, as the keeper last saved it. There is none for
// music, for a story without a kept place, for a place in a file that the
// album no longer has, and for a story played to its end. It reads the place
// again whenever the keeper saves one for this story.
class KeptPlace : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::ListeningKeeper *keeper READ keeper WRITE setKeeper NOTIFY inputsChanged)
    Q_PROPERTY(kestrava::CatalogEntryValue entry READ entry WRITE setEntry NOTIFY inputsChanged)
    // The section that the album was opened from (its position in section
    // order, -1 for none); only the albums of a section that keeps listening
    // places have one (the stories).
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY inputsChanged)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    // The album's file to carry on in; -1 without a place.
    Q_PROPERTY(int fileIndex READ fileIndex NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    // "Weiterhören (12:34)", in a story of several files or with a track
    // list "Weiterhören: Teil 2: Der Regenbogen, 0:00" (namedPlace); empty
    // without a place.
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    using QObject::QObject;

    ListeningKeeper *keeper() const { return m_keeper; }
    void setKeeper(ListeningKeeper *keeper);
    CatalogEntryValue entry() const { return CatalogEntryValue(m_entry); }
    void setEntry(const CatalogEntryValue &entry);
    int section() const { return m_section; }
    void setSection(int section);

    bool available() const { return m_fileIndex >= 0; }
    int fileIndex() const { return m_fileIndex; }
    qint64 positionMs() const { return m_positionMs; }
    QString label() const;

signals:
    void inputsChanged();
    void changed();

private:
    QCoro::Task<void> look();
    void show(int fileIndex, qint64 positionMs);

    QPointer<ListeningKeeper> m_keeper;
    CatalogEntry m_entry;
    int m_section = -1;
    int m_fileIndex = -1;
    qint64 m_positionMs = 0;
    // Counts the looks, so that only the latest one shows what it read.
    quint64 m_looks = 0;
};

} // namespace kestrava
