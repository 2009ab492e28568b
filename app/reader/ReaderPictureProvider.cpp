/*
 * Serves pictures whose Base64 data is the id itself, so a request needs no lookup or shared
 * state.
 */
#include "reader/ReaderPictureProvider.h"

#include "reading/ReaderHtml.h"

#include <QQmlEngine>

namespace kestrava {

ReaderPictureProvider::ReaderPictureProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage ReaderPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    return readerPicture(id, size, requestedSize);
}

void ReaderPictureProvider::addTo(QQmlEngine &engine)
{
    // The engine owns the provider it is given, hence no delete here.
    if (!engine.imageProvider(readerPictureProvider))
        engine.addImageProvider(readerPictureProvider, new ReaderPictureProvider);
}

} // namespace kestrava
