/*
 * Tracks whether the last input came from the keyboard, through an event filter on the
 * application, and offers static helpers that move, restore and query the focus in the item tree.
 * The helpers work by walking up parent items and keep no state, so they do not change the
 * keyboard flag themselves. Showing a message combines several of them: check that it is visible,
 * settle the layout, scroll to it, then have it read out.
 */
#include "ui/KeyboardFocus.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace kestrava {

namespace {

// Holding Ctrl or Shift for a mouse click, say, must not turn the focus ring on.
bool isModifierOnly(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return true;
    default: return false;
    }
}

// Lays out the positioners around `item` now, innermost first, so that its
// place is known before the next frame.
void layOutAround(QQuickItem *item)
{
    for (QQuickItem *around = item->parentItem(); around != nullptr; around = around->parentItem())
        around->ensurePolished();
}

// Scrolls the page that holds `item` to show it: the nearest flickable that keeps the focus in view.
void reveal(QQuickItem *item)
{
    for (QQuickItem *around = item->parentItem(); around != nullptr; around = around->parentItem()) {
        // An ancestor without the property gives a null pointer and is passed over; the search
        // ends at the first that has one, so pages further out do not scroll.
        if (QObject *follow = around->property("followFocus").value<QObject *>()) {
            // The argument travels as a QVariant, the type that functions written in QML take for
            // untyped parameters.
            QMetaObject::invokeMethod(follow, "reveal", Q_ARG(QVariant, QVariant::fromValue(item)));
            return;
        }
    }
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

KeyboardFocus::~KeyboardFocus() = default;

void KeyboardFocus::setKeyboard(bool keyboard)
{
    if (keyboard == m_keyboard)
        return;
    m_keyboard = keyboard;
    emit keyboardChanged();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    // Events reach the window first; the same event then travels through its items.
    if (qobject_cast<QWindow *>(watched) != nullptr) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!isModifierOnly(*static_cast<QKeyEvent *>(event)))
                setKeyboard(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: setKeyboard(false); break;
        default: break;
        }
    }
    // Events are only observed, never consumed here, so they still reach their receivers.
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::moveTo(QQuickItem *item)
{
    if (item != nullptr)
        item->forceActiveFocus(Qt::OtherFocusReason);
}

void KeyboardFocus::step(QQuickItem *item, bool forward)
{
    if (item == nullptr)
        return;
    // The chain leads back to the item itself when nothing else takes the focus; the focus then
    // stays as it is.
    QQuickItem *next = item->nextItemInFocusChain(forward);
    if (next != nullptr && next != item)
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void KeyboardFocus::restore(QQuickItem *page, QQuickItem *first)
{
    if (page == nullptr)
        return;
    // If the page is a focus scope, this passes the focus on to the item inside that last had it.
    page->forceActiveFocus(Qt::OtherFocusReason);
    const QQuickWindow *window = page->window();
    const QQuickItem *focused = window != nullptr ? window->activeFocusItem() : nullptr;
    // Focus resting on the page itself means that no item inside took it. A hidden item would
    // leave the user without a visible focus, so both cases fall back to `first`, which may be
    // null.
    if (focused == nullptr || focused == page || !isShown(focused))
        moveTo(first);
}

bool KeyboardFocus::isShown(const QQuickItem *item)
{
    if (item == nullptr || item->window() == nullptr)
        return false;
    for (; item != nullptr; item = item->parentItem()) {
        // An item's visibility already includes its ancestors', but its opacity does not, so each
        // level has to be checked for being fully transparent.
        if (!item->isVisible() || qFuzzyIsNull(item->opacity()))
            return false;
    }
    return true;
}

bool KeyboardFocus::holdsFocus(const QQuickItem *item)
{
    return item != nullptr && item->window() != nullptr && isInside(item->window()->activeFocusItem(), item);
}

void KeyboardFocus::announce(QQuickItem *item)
{
    if (!isShown(item))
        return;
    // Must come before scrolling: a message that has just appeared may not have its final position
    // yet.
    layOutAround(item);
    reveal(item);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item)) {
        QAccessibleAnnouncementEvent announcement(item, accessible->text(QAccessible::Name));
        QAccessible::updateAccessibility(&announcement);
    }
#else
    // The window is known to exist here, as isShown() is false without one.
    if (!takesText(item->window()->activeFocusItem()))
        moveTo(item);
#endif
}

bool KeyboardFocus::takesText(const QQuickItem *item)
{
    if (item == nullptr)
        return false;
    // Matched by class name, which needs no private Qt header and also covers derived types such
    // as the text field of Qt Quick Controls.
    if (item->inherits("QQuickTextInput"))
        return !item->property("readOnly").toBool();
    return item->inherits("QQuickTextEdit") && !item->property("readOnly").toBool();
}

bool KeyboardFocus::isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    if (ancestor == nullptr)
        return false;
    // Starts at the item itself, so an item counts as inside itself; a null item is inside
    // nothing.
    for (; item != nullptr; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace kestrava
