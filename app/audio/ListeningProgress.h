#pragma once

#include "audio/ListeningPosition.h"
#include "core/OrderedWrites.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// Remembers for one story where the listener was, in a small JSON file
// {"url":"…","positionMs":n}. Like the reading position of a book: saves run
// one after the other in the order they were issued, a read waits for every
// save issued before it, and each save replaces the whole file atomically.
// A missing, damaged or wrongly shaped file means "from the start": reading
// never fails.
//
// Held by shared pointer: a running save keeps its store alive.
class ListeningProgress : public std::enable_shared_from_this<ListeningProgress>
{
public:
    // The store of the story with this slug, in the folder "Hörstand" of the
    // data folder. Touches nothing on disk; throws FileSystemError when the
    // data folder is unknown or the text is no slug.
    static std::shared_ptr<ListeningProgress> forStory(const QString &slug);
    // The folder of the stories' files; throws FileSystemError when the data folder is unknown.
    static QString folder();
    // Replaces a file with the given bytes; the atomic save unless a test says else.
    using Writer = std::function<QCoro::Task<void>(QString file, QByteArray bytes)>;
    // The store on this file.
    static std::shared_ptr<ListeningProgress> onFile(QString file, Writer writer = {});

    const QString &file() const { return m_file; }

    // The kept position, or none: no file, or one without a usable position.
    // A file that cannot be read at all is logged and counts as none.
    QCoro::Task<std::optional<ListeningPosition>> read();
    // Writes the position after every earlier save has finished; completes
    // when this save is done or fails with its error.
    QCoro::Task<void> save(ListeningPosition position);
    // Writes the position at once, on this thread, for the end of the program
    // when no event loop runs any more. Throws FileSystemError.
    void saveNow(const ListeningPosition &position);

    // The file's bytes: compact JSON, "url" before "positionMs".
    static QByteArray encode(const ListeningPosition &position);
    // The position in a file's bytes, or none when they hold no usable one.
    static std::optional<ListeningPosition> decode(const QByteArray &bytes);

private:
    ListeningProgress(QString file, Writer writer);

    QString m_file;
    Writer m_writer;
    OrderedWrites m_writes;
};

} // namespace kestrava
