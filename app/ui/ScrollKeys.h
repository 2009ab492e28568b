#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// How the screens of text (the reader, the legal pages, the licence texts)
// scroll by keyboard, and how a scrolling page keeps the control with the
// keyboard focus in view. Positions are a flickable's contentY; `top` and
// `bottom` are the smallest and the largest it may take.
class ScrollKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // How far an arrow key moves the text.
    static constexpr qreal lineStep = 60;

    // Where `key` moves the view: Up and Down a line, Page Up, Page Down and
    // Space (with Shift: back) nine tenths of the view, Home and End (also
    // with Ctrl) to the ends. Undefined for every other key and combination,
    // which are left to the rest of the screen.
    Q_INVOKABLE static QVariant scrolled(int key, int modifiers, qreal contentY, qreal top, qreal bottom,
                                         qreal viewHeight);

    // The position that shows the stretch from `itemTop` to `itemBottom`
    // (content coordinates) with `margin` around it, moving the view as
    // little as possible; a stretch taller than the view shows its top.
    Q_INVOKABLE static qreal revealed(qreal contentY, qreal viewHeight, qreal itemTop, qreal itemBottom, qreal top,
                                      qreal bottom, qreal margin);
};

} // namespace kestrava
