#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// Who works the application by keyboard, and where the keyboard focus goes
// when the screen changes under it.
//
// The focus ring shows while `keyboard` is set: from a key press until the
// next press of a mouse button or a touch, the way browsers decide whether
// focus is visible. So it stays on a control that keeps the focus after
// Return, an arrow key or a change of the screen, and it never shows for a
// click.
class KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboard READ keyboard NOTIFY keyboardChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);
    ~KeyboardFocus() override;

    bool keyboard() const { return m_keyboard; }
    // What the application's input has been so far; for tests.
    void setKeyboard(bool keyboard);

    // Gives `item` the keyboard focus.
    Q_INVOKABLE static void moveTo(QQuickItem *item);
    // Moves the focus on from `item` as Tab (`forward`) or Shift+Tab do, also
    // from an item that Tab does not stop at.
    Q_INVOKABLE static void step(QQuickItem *item, bool forward);
    // Gives the focus back to what had it inside `page` when the page lost
    // it; to `first` when nothing shown there would take it.
    Q_INVOKABLE static void restore(QQuickItem *page, QQuickItem *first);
    // Whether `item` and everything around it are shown.
    Q_INVOKABLE static bool isShown(const QQuickItem *item);
    // Whether the window's focus is on `item` or inside it.
    Q_INVOKABLE static bool holdsFocus(const QQuickItem *item);
    // Whether `item` is `ancestor` or lies inside it.
    Q_INVOKABLE static bool isInside(const QQuickItem *item, const QQuickItem *ancestor);
    // Has assistive technology read out `item` (its accessible name), a
    // message that has just appeared, and scrolls the page that holds it
    // (a flickable with a `followFocus`) to show it. Where Qt announces texts
    // (6.8 and later) the keyboard focus stays where it is; before, the
    // message takes it, which screen readers read out, unless the user is
    // typing into a text field.
    Q_INVOKABLE static void announce(QQuickItem *item);
    // Whether `item` takes typed text: the keyboard focus stays there.
    static bool takesText(const QQuickItem *item);

signals:
    void keyboardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_keyboard = false;
};

} // namespace kestrava
