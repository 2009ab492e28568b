#pragma once

#include "core/OrderedWrites.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// The reader's type size, one setting for every book, in the small file
// "Leseschrift.json" of the data folder: {"pixelSize":21}. A missing,
// unreadable or damaged file, or a size that is none of the steps
// (typeSize::steps), means the default size and is never an error. Saves run
// one after the other in the order they were issued; each replaces the whole
// file atomically.
//
// Held by shared pointer: a running save keeps its setting alive.
class TypeSizeSetting : public std::enable_shared_from_this<TypeSizeSetting>
{
public:
    // Replaces a file with the given bytes; the atomic save unless a test says else.
    using Writer = std::function<QCoro::Task<void>(QString file, QByteArray bytes)>;

    // The setting of the data folder, one object for the whole program.
    // Throws FileSystemError when the data folder is unknown.
    static std::shared_ptr<TypeSizeSetting> shared();
    // The setting on this file.
    static std::shared_ptr<TypeSizeSetting> onFile(QString file, Writer writer = {});

    const QString &file() const { return m_file; }

    // The size: the one this object saved last, else the file's, which is
    // read once. Never fails; a file that cannot be read goes into the debug
    // log and gives the default.
    QCoro::Task<int> read();
    // Takes `pixelSize` (a step) as the size at once, for every later read,
    // and writes it once every earlier save has finished; completes when it is
    // written or fails with the error of the atomic save.
    QCoro::Task<void> save(int pixelSize);

    // The file's bytes for a size: compact JSON.
    static QByteArray encode(int pixelSize);
    // The size in a file's bytes, or none when they hold no step.
    static std::optional<int> decode(const QByteArray &bytes);

private:
    TypeSizeSetting(QString file, Writer writer);

    QString m_file;
    Writer m_writer;
    // The size once it is known: read from the file or saved.
    std::optional<int> m_known;
    OrderedWrites m_writes;
};

} // namespace kestrava
