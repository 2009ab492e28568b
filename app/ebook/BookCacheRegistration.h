#pragma once

#include "ebook/BookCache.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The book cache as the screens know it. It is built in the book cache
// library; this declaration puts it into the application's QML module.
struct BookCacheForeign
{
    Q_GADGET
    QML_FOREIGN(kestrava::BookCache)
    QML_NAMED_ELEMENT(BookCache)
    QML_UNCREATABLE("Die Anwendung legt den Buchspeicher beim Start an.")
};

} // namespace kestrava
