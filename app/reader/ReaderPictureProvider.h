#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

namespace kestrava {

// Gives the reader's rich-text view its pictures (readerHtml): each address
// carries the picture's file, which is decoded here, at once, on the thread
// that asks. Nothing is loaded from anywhere.
class ReaderPictureProvider : public QQuickImageProvider
{
public:
    ReaderPictureProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to `engine` unless it has it already.
    static void addTo(QQmlEngine &engine);
};

} // namespace kestrava
