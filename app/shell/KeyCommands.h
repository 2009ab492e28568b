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

    // Escape, Backspace, Alt+Left and the keyboard's back key go back one
    // screen or one folder level, as "Zurück" does.
    Q_INVOKABLE static bool isBack(int key, int modifiers);
};

} // namespace kestrava
