#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// Names an item for assistive technology where QML cannot: Qt 6.4 takes the
// Accessible attached property on items only, so a menu or the list of a
// chooser (whose item is the popup's, not one of the file) goes unnamed.
class AccessibleName : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Gives `item` the accessible `name`, as Accessible.name does.
    Q_INVOKABLE static void give(QQuickItem *item, const QString &name);
};

} // namespace kestrava
