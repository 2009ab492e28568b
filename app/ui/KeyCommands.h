#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The application's own keys where no control takes the key for itself.
class KeyCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    enum TypeSizeKey { NoTypeSizeKey, SmallerTypeKey, LargerTypeKey, DefaultTypeKey };
    Q_ENUM(TypeSizeKey)

    // Escape, Backspace, Alt+Left and the keyboard's back key go back one
    // screen or one folder level, as "Zurück" does.
    Q_INVOKABLE static bool isBack(int key, int modifiers);

    // The reader's type size: Ctrl+minus smaller, Ctrl+plus (also with the
    // Shift that a layout needs for "+", and Ctrl+= where "+" is Shift+=)
    // larger, Ctrl+0 back to the default; the keypad's keys as well.
    Q_INVOKABLE static kestrava::KeyCommands::TypeSizeKey typeSizeKey(int key, int modifiers);
};

} // namespace kestrava
