/*
 * Turns focus changes and a resting pointer into spoken names. An event filter on the application
 * notes whether the keyboard is in use and follows the pointer, whose rest m_rest measures; both
 * ways lead to say() or silence(). m_utterance is the number of the name being said, or 0 when
 * there is none. The engine and the turn are fetched at their first use, so switching on by
 * setEnabled() alone loads neither.
 */
#include "shell/TitleSpeaker.h"

#include "speech/SpeechLibrary.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QMouseEvent>

namespace kestrava {

namespace {

// Headings are not among these roles, since spokenName() accepts them for the keyboard focus only.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::ListItem: return true;
    default: return false;
    }
}

} // namespace

TitleSpeaker::TitleSpeaker(QObject *parent)
    : QObject(parent)
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(restTime);
    connect(&m_rest, &QTimer::timeout, this, &TitleSpeaker::pointerRested);
}

TitleSpeaker::~TitleSpeaker()
{
    setEnabled(false);
}

void TitleSpeaker::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Without a QGuiApplication, as after its destruction, only the state changes.
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (enabled && application) {
        application->installEventFilter(this);
        connect(application, &QGuiApplication::focusObjectChanged, this, &TitleSpeaker::onFocusObjectChanged);
    } else if (application) {
        application->removeEventFilter(this);
        disconnect(application, &QGuiApplication::focusObjectChanged, this, &TitleSpeaker::onFocusObjectChanged);
    }
    // A rest that is still being timed must not speak after the switch.
    if (!enabled) {
        m_rest.stop();
        m_pointedAt.clear();
    }
    emit enabledChanged();
}

void TitleSpeaker::toggle()
{
    setEnabled(!m_enabled);
    // say() does not look at m_enabled, so the name of the new state is heard after switching off
    // as well.
    say(m_enabled ? QStringLiteral("Titel vorlesen an") : QStringLiteral("Titel vorlesen aus"));
}

void TitleSpeaker::setEngine(SpeechEngine *engine)
{
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    // Reports are matched by number: while 7 is being said, a late report about 6 leaves
    // m_utterance at 7.
    connect(engine, &SpeechEngine::spoken, this, [this](int utterance) {
        if (utterance == m_utterance)
            m_utterance = 0;
    });
    connect(engine, &SpeechEngine::failed, this, [this](int utterance) {
        if (utterance == m_utterance)
            m_utterance = 0;
    });
}

void TitleSpeaker::setTurn(SoundTurn *turn)
{
    if (m_turn)
        disconnect(m_turn.data(), nullptr, this, nullptr);
    m_turn = turn;
    // A sound that begins ends the name.
    connect(turn, &SoundTurn::soundingChanged, this, [this] {
        if (m_turn->anySounding())
            silence();
    });
}

SpeechEngine &TitleSpeaker::engine()
{
    if (!m_engine)
        setEngine(&applicationSpeech());
    return *m_engine;
}

SoundTurn &TitleSpeaker::turn()
{
    if (!m_turn)
        setTurn(&SoundTurn::shared());
    return *m_turn;
}

QString TitleSpeaker::spokenName(QQuickItem *item, bool focused)
{
    // Items without a valid accessible interface are passed over in both cases. With the focus,
    // the first item that has one decides; for the pointer the climb goes on until a control with
    // a name is found.
    for (; item != nullptr; item = item->parentItem()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        if (accessible == nullptr || !accessible->isValid())
            continue;
        const QAccessible::Role role = accessible->role();
        if (isControl(role) || (focused && role == QAccessible::Heading)) {
            const QString name = accessible->text(QAccessible::Name).simplified();
            if (!name.isEmpty())
                return name;
        }
        // The focus is on the item itself, not on one around it.
        if (focused)
            return QString();
    }
    return QString();
}

// Only observes: the base class returns false, so events still reach their receivers. The casts to
// QQuickWindow pick the pointer events delivered to the window itself from those that pass again
// for other objects.
bool TitleSpeaker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: m_keyboard = true; break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: m_keyboard = false; break;
    case QEvent::MouseMove:
        if (auto *window = qobject_cast<QQuickWindow *>(watched))
            pointerMoved(window, static_cast<QMouseEvent *>(event)->scenePosition());
        break;
    case QEvent::Leave:
        if (qobject_cast<QQuickWindow *>(watched) != nullptr) {
            m_rest.stop();
            // Without an item under the pointer the name being said may belong to the keyboard
            // focus, so it is left to finish.
            if (m_pointedAt)
                silence();
            m_pointedAt.clear();
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void TitleSpeaker::onFocusObjectChanged(QObject *focused)
{
    // A click gives the focus too; the pointer has said the name then.
    if (!m_keyboard)
        return;
    const QString name = spokenName(qobject_cast<QQuickItem *>(focused), true);
    if (name.isEmpty())
        silence();
    else
        say(name);
}

void TitleSpeaker::pointerMoved(QQuickWindow *window, QPointF position)
{
    m_window = window;
    m_pointer = position;
    if (m_pointedAt && (m_pointedAt->window() != window || !m_pointedAt->contains(m_pointedAt->mapFromScene(position)))) {
        silence();
        m_pointedAt.clear();
    }
    // Starting a running timer begins its interval anew, so pointerRested() comes only after
    // restTime without a move.
    m_rest.start();
}

void TitleSpeaker::pointerRested()
{
    if (!m_window)
        return;
    QQuickItem *item = namedItemAt(m_window, m_pointer);
    // A small move on the same item ends here, so its name is not repeated.
    if (item == nullptr || item == m_pointedAt)
        return;
    m_pointedAt = item;
    say(spokenName(item, false));
}

QQuickItem *TitleSpeaker::namedItemAt(QQuickWindow *window, QPointF position)
{
    return namedItemAt(window->contentItem(), position);
}

QQuickItem *TitleSpeaker::namedItemAt(QQuickItem *item, QPointF position)
{
    if (!item->isVisible() || qFuzzyIsNull(item->opacity()))
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(position));
    // Children outside a clipping item cannot be seen, so its whole branch is skipped. Without
    // clipping they may stick out and are searched even when the point is not inside this item.
    if (item->clip() && !inside)
        return nullptr;
    // The topmost first: children are painted in the order of this list. Items that cover
    // others without a name of their own (the layer of pop-ups, a mouse area) let them through.
    const QList<QQuickItem *> children = item->childItems();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (QQuickItem *named = namedItemAt(*child, position))
            return named;
    }
    if (!inside)
        return nullptr;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    if (accessible != nullptr && accessible->isValid() && isControl(accessible->role())
        && !accessible->text(QAccessible::Name).trimmed().isEmpty())
        return item;
    return nullptr;
}

void TitleSpeaker::say(const QString &text)
{
    // The turn is asked before engine() is called, so a name that is refused does not load the
    // speech engine.
    if (text.isEmpty() || turn().anySounding())
        return;
    SpeechEngine &speech = engine();
    // The number is stored before speaking starts, so a report sent from within say() already
    // finds it.
    m_utterance = speech.newUtterance();
    speech.say(m_utterance, text);
}

void TitleSpeaker::silence()
{
    if (m_utterance == 0 || !m_engine)
        return;
    // Cleared before stop(), so a report that stopping may cause no longer matches.
    m_utterance = 0;
    m_engine->stop();
}

} // namespace kestrava
