#include "audio/ListeningKeeper.h"

#include "audio/Playback.h"
#include "core/AtomicSave.h"
#include "core/FileSystemError.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(listeningLog)

namespace kestrava {

namespace {

// How long the end of the program waits for saves still under way on their
// threads; the program ends in any case soon after (the host's exit deadline).
constexpr std::chrono::milliseconds closingWait{1000};

// Where a story goes on after `file` has been played to its end: the next
// file's start, or after the last file the story's beginning.
ListeningPosition afterTheEnd(const NowPlaying &story)
{
    const QList<AudioSource> &files = story.sources;
    // With files A, B and C, the end of B gives C at 0. The loop leaves out the last file, so the
    // end of C gives A at 0, as does a source that is not in the list.
    for (qsizetype index = 0; index + 1 < files.size(); ++index) {
        if (files[index].url == story.source.url)
            return {files[index + 1].url, 0};
    }
    return {files.isEmpty() ? story.source.url : files.first().url, 0};
}

} // namespace

ListeningKeeper::ListeningKeeper(Playback &playback, QObject *parent)
    : ListeningKeeper(playback, Options{}, parent)
{
}

ListeningKeeper::ListeningKeeper(Playback &playback, Options options, QObject *parent)
    : QObject(parent)
    , m_playback(&playback)
    , m_options(std::move(options))
{
    if (!m_options.storeFor)
        m_options.storeFor = &ListeningProgress::forTitle;
    m_timer.setInterval(m_options.interval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_last)
            keep(*m_last);
    });
    connect(&playback, &Playback::changed, this, &ListeningKeeper::follow);
    follow();
}

ListeningKeeper::~ListeningKeeper() = default;

std::shared_ptr<ListeningProgress> ListeningKeeper::storeFor(const QString &slug)
{
    auto found = m_stores.constFind(slug);
    if (found != m_stores.constEnd())
        return *found;
    std::shared_ptr<ListeningProgress> store = m_options.storeFor(slug);
    // If the factory throws, nothing has been entered and the next call tries again.
    m_stores.insert(slug, store);
    return store;
}

QCoro::Task<std::optional<ListeningPosition>> ListeningKeeper::keptPlace(QString slug)
{
    std::shared_ptr<ListeningProgress> store;
    try {
        store = storeFor(slug);
    } catch (const FileSystemError &error) {
        qCDebug(listeningLog).noquote() << QStringLiteral("Hörstand konnte nicht gelesen werden: ") + error.toString();
        co_return std::nullopt;
    }
    auto reading = store->read();
    co_return co_await reading;
}

std::optional<ListeningKeeper::Listened> ListeningKeeper::listened() const
{
    if (!m_playback || !m_playback->current() || m_playback->current()->storySlug.isEmpty())
        return std::nullopt;
    const NowPlaying &story = *m_playback->current();
    const EngineState state = m_playback->state();
    const ListeningPosition place = state == EngineState::completed
                                        ? afterTheEnd(story)
                                        : ListeningPosition{story.source.url, m_playback->positionMs()};
    return Listened{story.storySlug, place, state};
}

void ListeningKeeper::follow()
{
    // A start or a seek under way decides the place when it ends.
    if (!m_playback || m_playback->busy())
        return;
    const std::optional<Listened> now = listened();
    // When the story has gone, only the old snapshot still describes it, so that one is saved; the
    // other cases save the new one. Moving within a story from file A at 60000 to file B at 0
    // keeps B at 0.
    if (m_last) {
        if (!now || now->slug != m_last->slug)
            keep(*m_last); // another album, or nothing after a failed switch
        else if (now->place.url != m_last->place.url || now->state == EngineState::completed)
            keep(*now); // another file of the story, or its end
        else if (m_last->state == EngineState::playing && now->state != EngineState::playing)
            keep(*now); // paused or stopped
    }
    m_last = now;
    if (now && now->state == EngineState::playing) {
        // Starting a running timer would restart its interval, and frequent changes could put off
        // the periodic save for good.
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

bool ListeningKeeper::isSaved(const Listened &story) const
{
    const auto found = m_saved.constFind(story.slug);
    return found != m_saved.constEnd() && *found == story.place;
}

void ListeningKeeper::keep(const Listened &story)
{
    if (isSaved(story))
        return;
    // Entered before the write has finished, so that the same place coming again meanwhile is not
    // written twice; save() takes the entry out if the write fails.
    m_saved.insert(story.slug, story.place);
    save(story.slug, story.place);
}

QCoro::Task<void> ListeningKeeper::save(QString slug, ListeningPosition place)
{
    // The keeper may be destroyed during the write. After the wait its members are reached only
    // through this guard, while slug and place are the coroutine's own copies.
    const QPointer<ListeningKeeper> self(this);
    try {
        auto saving = storeFor(slug)->save(place);
        co_await saving;
    } catch (const FileSystemError &error) {
        qCDebug(listeningLog).noquote() << QStringLiteral("Hörstand konnte nicht gespeichert werden: ")
                                               + error.toString();
        // The next occasion tries again.
        if (self && self->m_saved.value(slug) == place)
            self->m_saved.remove(slug);
        co_return;
    }
    if (self)
        emit self->kept(slug);
}

void ListeningKeeper::saveOnClose()
{
    m_timer.stop();
    if (!m_last || isSaved(*m_last))
        return;
    // A save still on a worker thread would otherwise put an older place over this one.
    waitForSaves(closingWait);
    try {
        storeFor(m_last->slug)->saveNow(m_last->place);
        m_saved.insert(m_last->slug, m_last->place);
    } catch (const FileSystemError &error) {
        qCDebug(listeningLog).noquote() << QStringLiteral("Hörstand konnte nicht gespeichert werden: ")
                                               + error.toString();
    }
}

ListeningKeeper &ListeningKeeper::forApplication()
{
    // Made once, without a parent, and not deleted. The first call must come after the
    // QCoreApplication exists: a keeper made earlier gets no connection to aboutToQuit, and later
    // calls do not add one.
    static ListeningKeeper *const keeper = [] {
        auto *made = new ListeningKeeper(_playback());
        if (QCoreApplication *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, made, &ListeningKeeper::saveOnClose);
        return made;
    }();
    return *keeper;
}

} // namespace kestrava
