/*
 * Tells whether a key means going back; the keypad flag is masked out, and the other modifiers
 * must match exactly.
 */
#include "shell/KeyCommands.h"

namespace kestrava {

bool KeyCommands::isBack(int key, int modifiers)
{
    const Qt::KeyboardModifiers pressed = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Back: return pressed == Qt::NoModifier;
    case Qt::Key_Left: return pressed == Qt::AltModifier;
    default: return false;
    }
}

} // namespace kestrava
