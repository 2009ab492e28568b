/*
 * Maps key codes and modifiers to the application's commands, without any state. Both functions
 * first drop the keypad flag and then compare the remaining modifiers exactly, so an extra
 * modifier makes a key no command.
 */
#include "ui/KeyCommands.h"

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

KeyCommands::TypeSizeKey KeyCommands::typeSizeKey(int key, int modifiers)
{
    const Qt::KeyboardModifiers pressed = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    // Shift is ignored for plus alone: Ctrl+Shift+Plus enlarges, while Ctrl+Shift+Minus fails the
    // exact comparison below.
    if (key == Qt::Key_Plus && (pressed & ~Qt::ShiftModifier) == Qt::ControlModifier)
        return LargerTypeKey;
    if (pressed != Qt::ControlModifier)
        return NoTypeSizeKey;
    switch (key) {
    case Qt::Key_Minus: return SmallerTypeKey;
    case Qt::Key_Equal: return LargerTypeKey;
    case Qt::Key_0: return DefaultTypeKey;
    default: return NoTypeSizeKey;
    }
}

} // namespace kestrava
