#pragma once

#include "album/PlaybackFollower.h"
#include "catalog/CatalogEntryValue.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The album screen's controls for one file of the album: a card with the play
// button, the catalog's length and failures while the file is not the one
// that plays (or a start or seek is under way, or its last attempt failed),
// and the file's track list. Once the file plays, its live controls are those
// of the now-playing bar; the card steps back.
class PlaybackControlsState : public PlaybackFollower
{
    Q_OBJECT
    QML_ELEMENT
    // The album: its title, cover and files.
    Q_PROPERTY(kestrava::CatalogEntryValue entry READ entry WRITE setEntry NOTIFY albumChanged)
    // The file of the album whose controls these are.
    Q_PROPERTY(int fileIndex READ fileIndex WRITE setFileIndex NOTIFY albumChanged)
    // What a fresh album screen for this album is built from: the initial
    // properties of an AlbumPlayer (entry, menu, …). Used by "Album öffnen"
    // once the screen that started playback has been closed.
    Q_PROPERTY(QVariantMap pageBuilder READ pageBuilder WRITE setPageBuilder NOTIFY pageBuilderChanged)
    // The section that the album was opened from (its position in section
    // order, -1 for none): the engine keeps the listening position of an
    // album of a section that keeps listening places (the stories).
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY albumChanged)
    // The item that shows the controls; playback started here returns to its page.
    Q_PROPERTY(QQuickItem *controlsItem READ controlsItem WRITE setControlsItem NOTIFY controlsItemChanged)

    Q_PROPERTY(bool current READ isCurrent NOTIFY changed)
    Q_PROPERTY(bool showsCard READ showsCard NOTIFY changed)
    // The row with "Abspielen" and the catalog's length, for a file that does not play.
    Q_PROPERTY(bool showsStart READ showsStart NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "0:00 / 3:07", or "0:00 / –:––" without a length in the catalog.
    Q_PROPERTY(QString timeText READ timeText NOTIFY albumChanged)
    // The end of the card's slider, in seconds: the catalog's length, or 1 without one.
    Q_PROPERTY(qreal sliderTo READ sliderTo NOTIFY albumChanged)
    // The file's length in seconds as assistive technology reads it; 0 without one in the catalog.
    Q_PROPERTY(qreal lengthSeconds READ lengthSeconds NOTIFY albumChanged)
    // Empty unless the last attempt on this file failed.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    // One map per track: number (from 1), title, time (its start).
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY albumChanged)
    // The index of the track that plays, while this file is current; -1 otherwise.
    Q_PROPERTY(int playingTrack READ playingTrack NOTIFY changed)

public:
    explicit PlaybackControlsState(QObject *parent = nullptr);

    CatalogEntryValue entry() const { return CatalogEntryValue(m_entry); }
    void setEntry(const CatalogEntryValue &entry);
    int fileIndex() const { return m_fileIndex; }
    void setFileIndex(int index);
    const QVariantMap &pageBuilder() const { return m_pageBuilder; }
    void setPageBuilder(const QVariantMap &builder);
    int section() const { return m_section; }
    void setSection(int section);
    QQuickItem *controlsItem() const { return m_controlsItem; }
    void setControlsItem(QQuickItem *item);

    // The controls' file; none while the album has no file at fileIndex.
    const AudioSource *audio() const;

    bool isCurrent() const;
    bool showsCard() const;
    bool showsStart() const { return !isCurrent(); }
    bool busy() const;
    QString timeText() const;
    qreal sliderTo() const;
    qreal lengthSeconds() const;
    QString failureText() const;
    QVariantList tracks() const;
    int playingTrack() const;

    // What plays when the controls start their file; it captures, now, the
    // way back to the screen that shows the controls.
    NowPlaying item() const;

    // The card's slider, read out: the time at `value` seconds.
    Q_INVOKABLE static QString spokenValue(qreal value);
    // Its description: that time and the file's length, "0:00 von 3:07"; without a length only the time.
    Q_INVOKABLE QString spokenPosition(qreal value) const;

    // "Abspielen": starts the file, or resumes or pauses it when it is current.
    Q_INVOKABLE void start();
    // A track-list entry: plays the file from the track's start.
    Q_INVOKABLE void playTrack(int index);
    // "Weiterhören": plays the file from a kept position.
    Q_INVOKABLE void startAt(qint64 positionMs);

    static QString failureMessage();

signals:
    void albumChanged();
    void pageBuilderChanged();
    void controlsItemChanged();

private:
    CatalogEntry m_entry;
    int m_fileIndex = 0;
    QVariantMap m_pageBuilder;
    int m_section = -1;
    QPointer<QQuickItem> m_controlsItem;
};

} // namespace kestrava
