#pragma once

#include "core/AtomicSave.h"
#include "core/DataFolder.h"
#include "core/FileOperations.h"
#include "core/FileSystemError.h"
#include "core/OrderedWrites.h"
#include "core/Slug.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// Remembers one value for one title of the catalog (where the reader or the
// listener was), in a small file "<slug>.json" of the format's folder in the
// data folder. Saves run one after the other in the order they were issued,
// whatever became of the earlier ones, and a read waits for every save issued
// before it. Each save replaces the whole file atomically.
//
// A Format describes the store:
//   using Value = …;
//   static QString folderName();               // in the data folder: "Lesestand"
//   static QString invalidTitle();             // the error for an id that is no slug
//   static QByteArray encode(const Value &);
//   static std::optional<Value> decode(const QByteArray &bytes, const QString &file);
//                                              // none: no usable value; may throw FileSystemError
//   static bool readsAsNone(const FileSystemError &);
//                                              // a file that cannot be read: none (logged), or the read fails
//
// Held by shared pointer: a running save keeps its store alive, so a screen
// may issue a save and go away.
template<typename Format>
class TitleStore : public std::enable_shared_from_this<TitleStore<Format>>
{
public:
    using Value = typename Format::Value;
    // Replaces a file with the given bytes; the atomic save unless a test says else.
    using Writer = std::function<QCoro::Task<void>(QString file, QByteArray bytes)>;

    // The store of the title with this identifier (a catalog slug). Touches
    // nothing on disk; throws FileSystemError when the data folder is unknown
    // or the identifier is no slug.
    static std::shared_ptr<TitleStore> forTitle(const QString &id)
    {
        // The identifier names a file; the catalog admits only slugs: a-z, 0-9 and "-".
        if (!isSlug(id))
            throw FileSystemError(Format::invalidTitle(), id);
        return onFile(folder() + u'/' + id + QStringLiteral(".json"));
    }
    // The folder of the titles' files; throws FileSystemError when the data folder is unknown.
    static QString folder() { return appDataDirectory() + u'/' + Format::folderName(); }
    // The store on this file.
    static std::shared_ptr<TitleStore> onFile(QString file, Writer writer = {})
    {
        return std::shared_ptr<TitleStore>(new TitleStore(std::move(file), std::move(writer)));
    }

    const QString &file() const { return m_file; }

    // The saved value, or none: no file, no folder, or a file without a usable
    // value. A file that cannot be read fails the read unless the format
    // counts it as none.
    QCoro::Task<std::optional<Value>> read()
    {
        const std::shared_ptr<TitleStore> self = this->shared_from_this();
        QFuture<void> earlierSaves = m_writes.settled();
        co_await earlierSaves;
        std::optional<QByteArray> bytes;
        try {
            QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&files::readDataFile, m_file,
                                                                           files::smallFileLimit);
            bytes = co_await reading;
        } catch (const FileSystemError &error) {
            if (!Format::readsAsNone(error))
                throw;
        }
        if (!bytes)
            co_return std::nullopt;
        co_return Format::decode(*bytes, m_file);
    }
    // Writes the value after every earlier save has finished; completes when
    // this save is done or fails with its error.
    QCoro::Task<void> save(Value value)
    {
        const std::shared_ptr<TitleStore> self = this->shared_from_this();
        QCoro::Task<void> saving = m_writes.run([this, bytes = encode(value)] { return m_writer(m_file, bytes); });
        co_await saving;
    }
    // Writes the value at once, on this thread, for the end of the program
    // when no event loop runs any more. Throws FileSystemError.
    void saveNow(const Value &value) { saveAppFileNow(m_file, encode(value)); }

    // The file's bytes for a value.
    static QByteArray encode(const Value &value) { return Format::encode(value); }
    // The value in a file's bytes, or none when they hold no usable one.
    static std::optional<Value> decode(const QByteArray &bytes, const QString &file = QString())
    {
        return Format::decode(bytes, file);
    }

private:
    TitleStore(QString file, Writer writer)
        : m_file(std::move(file))
        , m_writer(writer ? std::move(writer) : Writer(&saveAppFile))
    {
    }

    QString m_file;
    Writer m_writer;
    OrderedWrites m_writes;
};

} // namespace kestrava
