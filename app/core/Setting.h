#pragma once

#include "core/AtomicSave.h"
#include "core/DataFolder.h"
#include "core/OrderedWrites.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestrava {

namespace settingFiles {

// Replaces a file with the given bytes; the atomic save unless a test says else.
using Writer = std::function<QCoro::Task<void>(QString file, QByteArray bytes)>;

// The object that a setting's file holds, or none: no file (or folder), a file
// too large for a setting or something else in its place, bytes that are not
// a JSON object. Never fails; what cannot be read goes into the debug log as
// "`what` konnte nicht gelesen werden: …".
QCoro::Task<std::optional<QJsonObject>> readObject(QString file, QString what);
// The file's bytes for an object: compact JSON.
QByteArray bytesOf(const QJsonObject &object);
// The object in a file's bytes, or none.
std::optional<QJsonObject> objectIn(const QByteArray &bytes);

} // namespace settingFiles

// One setting of the application, for the whole program: a value of type
// Format::Value, kept as a JSON object in its own small file of the data
// folder. A missing, unreadable or damaged file, or an object that
// Format::decode refuses, means Format::defaultValue() and is never an
// error. Saves run one after the other in the order they were issued; each
// replaces the whole file atomically.
//
// A Format describes the setting:
//   using Value = …;
//   static QString fileName();                 // below the data folder: "Leseschrift.json"
//   static QString name();                     // for the debug log: "Schriftgröße"
//   static Value defaultValue();
//   static QJsonObject encode(const Value &);
//   static std::optional<Value> decode(const QJsonObject &);  // none: not a value of the setting
//
// Held by shared pointer: a running save keeps its setting alive. Everything
// here runs on the thread that uses the setting (the main thread).
template<typename Format>
class Setting : public std::enable_shared_from_this<Setting<Format>>
{
public:
    using Value = typename Format::Value;
    using Writer = settingFiles::Writer;

    // The setting of the data folder, one object for the whole program, so
    // that every screen sees the value another one saved. Throws
    // FileSystemError when the data folder is unknown.
    static std::shared_ptr<Setting> shared()
    {
        // The data folder does not change while the program runs.
        static const std::shared_ptr<Setting> setting = inDataFolder(appDataDirectory());
        return setting;
    }
    // The setting in the data folder `dataFolder`.
    static std::shared_ptr<Setting> inDataFolder(const QString &dataFolder)
    {
        return onFile(dataFolder + u'/' + Format::fileName());
    }
    // The setting on this file.
    static std::shared_ptr<Setting> onFile(QString file, Writer writer = {})
    {
        return std::shared_ptr<Setting>(new Setting(std::move(file), std::move(writer)));
    }

    const QString &file() const { return m_file; }

    // The value: the one this object saved last, else the file's, which is
    // read once. Never fails.
    QCoro::Task<Value> read()
    {
        if (m_known)
            co_return *m_known;
        const std::shared_ptr<Setting> self = this->shared_from_this();
        QCoro::Task<std::optional<QJsonObject>> reading = settingFiles::readObject(m_file, Format::name());
        const std::optional<QJsonObject> object = co_await reading;
        // A value saved while the file was being read is the newer one.
        if (!m_known) {
            m_known = (object ? Format::decode(*object) : std::nullopt).value_or(Format::defaultValue());
            announce(*m_known);
        }
        co_return *m_known;
    }

    // Takes `value` at once, for every later read, and writes it once every
    // earlier save has finished; completes when it is written or fails with
    // the error of the atomic save.
    QCoro::Task<void> save(Value value)
    {
        const std::shared_ptr<Setting> self = this->shared_from_this();
        m_known = value;
        announce(value);
        QCoro::Task<void> saving = m_writes.run([this, bytes = encode(value)] { return m_writer(m_file, bytes); });
        co_await saving;
    }

    // Calls `changed` with the value whenever it becomes known (read from the
    // file) or changes (saved), as long as `context` lives.
    void watch(QObject *context, std::function<void(const Value &)> changed)
    {
        m_watchers.append({QPointer<QObject>(context), std::move(changed)});
    }

    // The file's bytes for a value.
    static QByteArray encode(const Value &value) { return settingFiles::bytesOf(Format::encode(value)); }
    // The value in a file's bytes, or none when they hold none.
    static std::optional<Value> decode(const QByteArray &bytes)
    {
        const std::optional<QJsonObject> object = settingFiles::objectIn(bytes);
        return object ? Format::decode(*object) : std::nullopt;
    }

private:
    Setting(QString file, Writer writer)
        : m_file(std::move(file))
        , m_writer(writer ? std::move(writer) : Writer(&saveAppFile))
    {
    }

    void announce(const Value &value)
    {
        m_watchers.removeIf([](const Watcher &watcher) { return !watcher.context; });
        // A watcher may add another one; the copy keeps the loop safe.
        const QList<Watcher> watchers = m_watchers;
        for (const Watcher &watcher : watchers) {
            if (watcher.context)
                watcher.changed(value);
        }
    }

    struct Watcher
    {
        QPointer<QObject> context;
        std::function<void(const Value &)> changed;
    };

    QString m_file;
    Writer m_writer;
    QList<Watcher> m_watchers;
    // The value once it is known: read from the file or saved.
    std::optional<Value> m_known;
    OrderedWrites m_writes;
};

} // namespace kestrava
