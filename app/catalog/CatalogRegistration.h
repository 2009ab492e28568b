#pragma once

#include "catalog/YouthCatalog.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The catalog store as the screens know it. It is built in the catalog store
// library; this declaration puts it into the application's QML module.
struct YouthCatalogForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::YouthCatalog)
    QML_NAMED_ELEMENT(YouthCatalog)
    QML_UNCREATABLE("Die Anwendung legt den Katalog beim Start an.")
};

} // namespace kestrava
