#pragma once

#include "core/OrderedWrites.h"
#include "reading/ReadingPosition.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// Remembers for one book where the reader last was, in a small JSON file
// {"chapter":"…","paragraph":n}. Saves run one after the other in the order
// they were issued, whatever became of the earlier ones, and a read waits for
// every save issued before it. Each save replaces the whole file atomically.
//
// Held by shared pointer: a running save keeps its store alive, so a screen may
// issue a save and go away.
class ReadingProgress : public std::enable_shared_from_this<ReadingProgress>
{
public:
    // The store of the book with this identifier (a catalog slug), in the
    // folder "Lesestand" of the data folder. Touches nothing on disk; throws
    // FileSystemError when the data folder is unknown or the identifier is no slug.
    static std::shared_ptr<ReadingProgress> forBook(const QString &id);
    // The folder of the books' files, "Lesestand" in the data folder; throws
    // FileSystemError when the data folder is unknown.
    static QString folder();
    // Replaces a file with the given bytes; the atomic save unless a test says else.
    using Writer = std::function<QCoro::Task<void>(QString file, QByteArray bytes)>;
    // The store on this file.
    static std::shared_ptr<ReadingProgress> onFile(QString file, Writer writer = {});

    const QString &file() const { return m_file; }

    // The saved position, or none when there is no usable one: no file, no
    // folder, something other than a small regular file in its place (with a
    // diagnostic line), text that is not JSON or JSON of another shape. Other errors
    // (access denied, a locked file, bytes that are not UTF-8) fail the read.
    QCoro::Task<std::optional<ReadingPosition>> read();
    // Writes the position after every earlier save has finished; completes
    // when this save is done or fails with its error.
    QCoro::Task<void> save(ReadingPosition position);

    // The file's bytes for a position: compact JSON, "chapter" before "paragraph".
    static QByteArray encode(const ReadingPosition &position);
    // The position in a file's bytes, or none when they hold no usable one.
    // Throws FileSystemError when the bytes are not UTF-8.
    static std::optional<ReadingPosition> decode(const QByteArray &bytes, const QString &file);

private:
    ReadingProgress(QString file, Writer writer);

    QString m_file;
    Writer m_writer;
    OrderedWrites m_writes;
};

} // namespace kestrava
