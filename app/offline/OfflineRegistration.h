#pragma once

#include "offline/OfflineAlbums.h"

#include <QJSEngine>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The store of the albums saved for listening offline, as the screens know
// it. It is built in the offline library; this declaration puts it into the
// application's QML module.
struct OfflineAlbumsForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::OfflineAlbums)
    QML_NAMED_ELEMENT(OfflineAlbums)
    QML_SINGLETON

public:
    // Every QML engine shares the application's one store.
    static OfflineAlbums *create(QQmlEngine *, QJSEngine *)
    {
        OfflineAlbums *albums = &OfflineAlbums::forApplication();
        QJSEngine::setObjectOwnership(albums, QJSEngine::CppOwnership);
        return albums;
    }
};

} // namespace kestrava
