#pragma once

#include "core/SoundTurn.h"
#include "speech/SpeechEngine.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace kestrava {

// "Titel vorlesen", for children who cannot read yet: the speech engine says
// the name of a card or button (and of the heading of a screen that opens)
// when it takes the keyboard focus, and the name of the card or button that
// the pointer has rested on for 600 ms. The name stops when the focus or the
// pointer moves on. It is off until turned on (start option --read-titles,
// Ctrl+Shift+T), and nothing of the speech engine loads before.
//
// It never speaks over other sound: while the playback engine plays or the
// reader reads aloud it stays silent and says nothing later either, since a
// name said after the sound has ended no longer belongs to what the child
// points at; a name being said stops when a sound begins.
class TitleSpeaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static constexpr std::chrono::milliseconds restTime{600};

    explicit TitleSpeaker(QObject *parent = nullptr);
    ~TitleSpeaker() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Ctrl+Shift+T: on or off, and says which ("Titel vorlesen an", "Titel vorlesen aus").
    Q_INVOKABLE void toggle();

    // The engine and the turn; the application's own unless set before the first use.
    void setEngine(SpeechEngine *engine);
    void setTurn(SoundTurn *turn);

    // What is said for `item`: the accessible name of the nearest card, button
    // or other control at or above it; for the keyboard focus a heading too.
    // Empty when there is none.
    static QString spokenName(QQuickItem *item, bool focused);

signals:
    void enabledChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SpeechEngine &engine();
    SoundTurn &turn();
    void onFocusObjectChanged(QObject *focused);
    void pointerMoved(QQuickWindow *window, QPointF position);
    void pointerRested();
    // The control under the pointer that has a name to say, or nullptr.
    static QQuickItem *namedItemAt(QQuickWindow *window, QPointF position);
    static QQuickItem *namedItemAt(QQuickItem *item, QPointF position);
    void say(const QString &text);
    // Stops the name being said, if any.
    void silence();

    bool m_enabled = false;
    QPointer<SpeechEngine> m_engine;
    QPointer<SoundTurn> m_turn;
    // Whether the keyboard is in use: from a key press until a press of a mouse button or a touch.
    bool m_keyboard = true;
    int m_utterance = 0;
    QTimer m_rest;
    QPointer<QQuickWindow> m_window;
    QPointF m_pointer;
    // The item whose name the pointer has had said, until the pointer leaves it.
    QPointer<QQuickItem> m_pointedAt;
};

} // namespace kestrava
