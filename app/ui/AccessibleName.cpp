#include "ui/AccessibleName.h"

#include <QMetaType>
#include <QtQml/qqml.h>

namespace kestrava {

void AccessibleName::give(QQuickItem *item, const QString &name)
{
    if (item == nullptr)
        return;
    // The attached type of Accessible, as Qt Quick registers it.
    static const QMetaObject *const attachedType = QMetaType::fromName("QQuickAccessibleAttached*").metaObject();
    if (attachedType == nullptr)
        return;
    QObject *attached = qmlAttachedPropertiesObject(item, qmlAttachedPropertiesFunction(item, attachedType), true);
    if (attached != nullptr)
        attached->setProperty("name", name);
}

} // namespace kestrava
