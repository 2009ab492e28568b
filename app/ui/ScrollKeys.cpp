/*
 * Computes scroll positions and keeps no state: both functions derive a target from the values
 * passed in and clamp it to the allowed range, leaving the caller to move the view.
 */
#include "ui/ScrollKeys.h"

#include <algorithm>
#include <optional>

namespace kestrava {

QVariant ScrollKeys::scrolled(int key, int modifiers, qreal contentY, qreal top, qreal bottom, qreal viewHeight)
{
    // Keys on the number pad carry this modifier; without the mask they would match none of the
    // cases below.
    const Qt::KeyboardModifiers pressed = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    // A view 600 high moves by 540; one 50 high moves by the line step of 60, not by 45.
    const qreal screenful = std::max(lineStep, viewHeight * 0.9);
    std::optional<qreal> target;
    if (pressed == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up: target = contentY - lineStep; break;
        case Qt::Key_Down: target = contentY + lineStep; break;
        case Qt::Key_PageUp: target = contentY - screenful; break;
        case Qt::Key_PageDown:
        case Qt::Key_Space: target = contentY + screenful; break;
        case Qt::Key_Home: target = top; break;
        case Qt::Key_End: target = bottom; break;
        default: break;
        }
    } else if (pressed == Qt::ShiftModifier && key == Qt::Key_Space) {
        target = contentY - screenful;
    } else if (pressed == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        target = key == Qt::Key_Home ? top : bottom;
    }
    if (!target)
        return QVariant();
    // std::clamp needs its upper limit not to be below the lower one; if `bottom` is less than
    // `top`, the result is `top`.
    return std::clamp(*target, top, std::max(top, bottom));
}

qreal ScrollKeys::revealed(qreal contentY, qreal viewHeight, qreal itemTop, qreal itemBottom, qreal top, qreal bottom,
                           qreal margin)
{
    qreal target = contentY;
    // With a view of 500 at 200 and a margin of 20, an item from 650 to 720 needs 740 in view, so
    // the target is 240; an item starting at 100 gives 80.
    if (itemTop - margin < contentY || itemBottom - itemTop + 2 * margin > viewHeight)
        target = itemTop - margin;
    else if (itemBottom + margin > contentY + viewHeight)
        target = itemBottom + margin - viewHeight;
    return std::clamp(target, top, std::max(top, bottom));
}

} // namespace kestrava
