#pragma once

#include "album/PlaybackFollower.h"
#include "audio/TrackArithmetic.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrava {

// The now-playing bar: the album and track that play, previous track,
// play/pause and next track, and the playing track's progress. It shows
// nothing while the engine has nothing current.
//
// The slider's drag moves only the shown position (the elapsed time, the
// slider and the track title follow it) while the engine plays on; the engine
// seeks when the drag ends.
//
// Space plays and pauses on the bar's page wherever no control takes the key
// for itself: a button presses, a list opens, a text scrolls. The bar watches
// the key events that reach its page (`keyScope`) after its controls have
// passed them up. Ctrl+Space and the keyboard's play and pause keys reach the
// bar that `keysActive` before any control of its window sees them.
class NowPlayingBarState : public PlaybackFollower
{
    Q_OBJECT
    QML_ELEMENT
    // The page that the bar stands on.
    Q_PROPERTY(QQuickItem *keyScope READ keyScope WRITE setKeyScope NOTIFY keyScopeChanged)
    // Whether the bar is on screen and takes the play and pause keys of its page's window.
    Q_PROPERTY(bool keysActive READ keysActive WRITE setKeysActive NOTIFY keysActiveChanged)
    // The space the bar gets, which decides its arrangement.
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY arrangementChanged)
    Q_PROPERTY(qreal barWidth READ barWidth WRITE setBarWidth NOTIFY arrangementChanged)
    Q_PROPERTY(Arrangement arrangement READ arrangement NOTIFY arrangementChanged)

    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString trackTitle READ trackTitle NOTIFY changed)
    Q_PROPERTY(QString albumTitle READ albumTitle NOTIFY changed)
    // Empty when the album has no cover.
    Q_PROPERTY(QUrl cover READ cover NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    // The play/pause button's tooltip: "Pausieren" while playing, else "Abspielen".
    Q_PROPERTY(QString playPauseLabel READ playPauseLabel NOTIFY changed)
    Q_PROPERTY(bool playPauseEnabled READ playPauseEnabled NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    // The track's length, or "–:––" while its end is not known.
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    // The slider's position from 0 to 1 within the playing track.
    Q_PROPERTY(qreal fraction READ fraction NOTIFY changed)
    // The same in seconds, as assistive technology reads the slider: the
    // time played within the track and the track's length (0 while its end
    // is not known).
    Q_PROPERTY(qreal elapsedSeconds READ elapsedSeconds NOTIFY changed)
    Q_PROPERTY(qreal lengthSeconds READ lengthSeconds NOTIFY changed)
    Q_PROPERTY(bool sliderEnabled READ sliderEnabled NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)

public:
    // How the bar lays out its album part, buttons and progress row.
    enum class Arrangement {
        OneRow,    // album part, buttons and progress row side by side
        TwoRows,   // album part and buttons, below them the progress row
        ThreeRows, // album part, below it the buttons, below them the progress row
    };
    Q_ENUM(Arrangement)

    explicit NowPlayingBarState(QObject *parent = nullptr);
    ~NowPlayingBarState() override;

    static Arrangement arrangementFor(qreal windowHeight, qreal barWidth);

    qreal windowHeight() const { return m_windowHeight; }
    void setWindowHeight(qreal height);
    qreal barWidth() const { return m_barWidth; }
    void setBarWidth(qreal width);
    Arrangement arrangement() const { return arrangementFor(m_windowHeight, m_barWidth); }
    QQuickItem *keyScope() const { return m_keyScope; }
    void setKeyScope(QQuickItem *scope);
    bool keysActive() const { return m_keysActive; }
    void setKeysActive(bool active);

    bool shown() const;
    QString trackTitle() const;
    QString albumTitle() const;
    QUrl cover() const;
    bool playing() const;
    QString playPauseLabel() const;
    bool playPauseEnabled() const;
    bool previousEnabled() const { return skipTarget(false) && !busy(); }
    bool nextEnabled() const { return skipTarget(true) && !busy(); }
    QString elapsedText() const { return progress().elapsedText(); }
    QString lengthText() const { return progress().lengthText(); }
    qreal fraction() const { return progress().fraction; }
    qreal elapsedSeconds() const { return qreal(progress().elapsedMs) / 1000; }
    qreal lengthSeconds() const { return qreal(progress().lengthMs) / 1000; }
    bool sliderEnabled() const { return shown() && progress().lengthMs > 0 && !busy(); }
    bool dragging() const { return m_dragMs.has_value(); }

    // The position that the bar shows: where the slider is dragged to, else the engine's.
    qint64 shownPositionMs() const;
    TrackProgress progress() const;
    std::optional<TrackTarget> skipTarget(bool forward) const;

    // The slider at `fraction`, read out.
    Q_INVOKABLE QString spokenValue(qreal fraction) const { return progress().spokenValue(fraction); }
    // The slider's description: the time at `fraction` and the track's length, "0:04 von 0:22".
    Q_INVOKABLE QString spokenPosition(qreal fraction) const { return progress().spokenPosition(fraction); }

    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void previous() { skip(false); }
    Q_INVOKABLE void next() { skip(true); }
    // "Album öffnen".
    Q_INVOKABLE void openAlbum();
    // The slider is dragged to `fraction`: only the shown position moves.
    Q_INVOKABLE void dragTo(qreal fraction);
    // The drag has ended: seeks to the dragged position, then shows the engine's again.
    Q_INVOKABLE void endDrag();
    // The slider's keys: Left and Down back 5 seconds, Right and Up on 5
    // seconds, Page Down and Page Up a tenth of the track (at least 10
    // seconds), Home and End to the track's start and end; each seeks at
    // once. False for every other key, which the screen keeps for itself.
    Q_INVOKABLE bool moveByKey(int key, int modifiers);
    QCoro::Task<void> finishDrag();

signals:
    void arrangementChanged();
    void keyScopeChanged();
    void keysActiveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool busy() const;
    void skip(bool forward);
    // Handles a play or pause key of the window; false for every other key.
    bool takePlaybackKey(const QKeyEvent &key);

    qreal m_windowHeight = 0;
    qreal m_barWidth = 0;
    std::optional<qint64> m_dragMs;
    QPointer<QQuickItem> m_keyScope;
    bool m_keysActive = false;
};

} // namespace kestrava
