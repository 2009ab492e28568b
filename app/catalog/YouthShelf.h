#pragma once

#include <limits>

// The youth catalog document and shelf building. Pure functions:
// no QObject, no shared state, safe on a worker thread.

#include "catalog/CatalogRecords.h"
#include "catalog/FormatError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>

namespace kestrava {

// Validates the decoded document and builds the shelf map. Throws FormatError
// "Ungültiger Jugendkatalog" (not an object, or "sections"/"items" not lists)
// or "Ungültige Jugendrubriken" (the sections do not name the three
// YouthSections once each); everything else that is malformed is skipped.
// URLs are accepted for the hosts of the current deployment.
//
// Numbers of a decoded document count as integers when they are integral and
// within 64 bits: a QJsonValue no longer tells how a number was written
// (QJsonDocument reads 2.0 as 2). "folders" members are taken in the order in
// which QJsonObject holds them (by member name), which decides which of two
// folder objects with the same "id" wins.
Shelves parseYouthShelf(const QJsonValue &document);

// Decodes the bytes as strict UTF-8 (FormatError on malformed input), then as
// JSON (FormatError with the decoder's message), then parseYouthShelf. Here
// ids, parents, section ids and category ids count as integers only when
// they are written as integers: 6.0, 1e1 and -0.0 are none. A plainly formed
// document (an object with distinct member names) is decoded one item at a
// time, so that its decoded form is never held whole; the result and every
// error are the same as with the whole document decoded (decodeYouthCatalog).
Shelves parseYouthShelfBytes(const QByteArray &utf8);

namespace detail {
// How the items of a document are spread over the thread pool: they are
// decoded and parsed in blocks of `blockSize`, a block of at least
// `minShared` items side by side. The shelves and every error are the same
// however they are spread.
struct ItemSharing
{
    qsizetype blockSize = 256;
    qsizetype minShared = 32;
};
// One thread for everything.
inline constexpr ItemSharing sequentially{256, std::numeric_limits<qsizetype>::max()};

// parseYouthShelf and parseYouthShelfBytes with an explicit set of allowed hosts (lower case).
Shelves parseYouthShelf(const QJsonValue &document, const QStringList &allowedHosts, ItemSharing sharing = {});
Shelves parseYouthShelfBytes(const QByteArray &utf8, const QStringList &allowedHosts, ItemSharing sharing = {});
// The whole document decoded as parseYouthShelfBytes reads it: a number
// written with a fraction or an exponent decodes as a number that is not
// integral. Throws FormatError as parseYouthShelfBytes does.
QJsonValue decodeYouthCatalog(const QByteArray &utf8);
} // namespace detail

} // namespace kestrava
