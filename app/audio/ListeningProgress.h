#pragma once

#include "audio/ListeningPosition.h"
#include "core/TitleStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrava {

class FileSystemError;

// For one story, where the listener was, in a small JSON file
// {"url":"…","positionMs":n} of the folder "Hörstand". A missing, damaged or
// wrongly shaped file means "from the start": reading never fails; a file
// that cannot be read at all is logged and counts as none.
struct ListeningFormat
{
    using Value = ListeningPosition;

    static QString folderName() { return QStringLiteral("Hörstand"); }
    static QString invalidTitle() { return QStringLiteral("Ungültige Kennung einer Hörgeschichte"); }
    // Compact JSON, "url" before "positionMs".
    static QByteArray encode(const ListeningPosition &position);
    static std::optional<ListeningPosition> decode(const QByteArray &bytes, const QString &file);
    static bool readsAsNone(const FileSystemError &error);
};

// The listening position of one story (TitleStore::forTitle with the story's slug).
using ListeningProgress = TitleStore<ListeningFormat>;

} // namespace kestrava
