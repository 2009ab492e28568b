#pragma once

#include "audio/EngineState.h"
#include "audio/ListeningProgress.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

class Playback;

// Keeps the listening position of the stories that the engine plays (those
// whose NowPlaying names a story): it saves the place when playback pauses or
// stops, when another album starts, when the file changes, every
// `interval` while playing, and on close. A story played to its end is kept
// as its beginning, a file of it played to its end as the start of the next
// file. Music is left alone.
//
// One store object per story, so that its saves and reads keep their order.
class ListeningKeeper : public QObject
{
    Q_OBJECT

public:
    using StoreFactory = std::function<std::shared_ptr<ListeningProgress>(const QString &slug)>;
    struct Options
    {
        std::chrono::milliseconds interval{15'000};
        // The store of a story; the one in the data folder unless a test says else.
        StoreFactory storeFor;
    };

    explicit ListeningKeeper(Playback &playback, QObject *parent = nullptr);
    ListeningKeeper(Playback &playback, Options options, QObject *parent = nullptr);
    ~ListeningKeeper() override;

    // The store of the story with this slug. Throws FileSystemError when the
    // data folder is unknown or the text is no slug.
    std::shared_ptr<ListeningProgress> storeFor(const QString &slug);
    // The story's kept place, after every save issued for it; none when it has none.
    QCoro::Task<std::optional<ListeningPosition>> keptPlace(QString slug);

    // Whether the position is saved every `interval`: while a story plays.
    bool savesPeriodically() const { return m_timer.isActive(); }
    // Saves the place of the story that plays or last played, at once, on
    // this thread: for the end of the program, when no event loop runs.
    void saveOnClose();

    // The keeper of the application's engine, made on first use; it saves on close.
    static ListeningKeeper &forApplication();

signals:
    // A place has been saved for the story with this slug.
    void kept(const QString &slug);

private:
    // A story as the engine last showed it, not busy.
    struct Listened
    {
        QString slug;
        ListeningPosition place;
        EngineState state = EngineState::stopped;
    };

    std::optional<Listened> listened() const;
    bool isSaved(const Listened &story) const;
    void follow();
    void keep(const Listened &story);
    QCoro::Task<void> save(QString slug, ListeningPosition place);

    QPointer<Playback> m_playback;
    Options m_options;
    QTimer m_timer;
    std::optional<Listened> m_last;
    QHash<QString, std::shared_ptr<ListeningProgress>> m_stores;
    // The place last handed to each story's store, so that nothing is written twice.
    QHash<QString, ListeningPosition> m_saved;
};

} // namespace kestrava
