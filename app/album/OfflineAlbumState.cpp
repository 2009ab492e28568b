/*
 * Presents one album's offline state to a screen: whether it can be saved, how far a save has
 * come, why it failed and what space it takes. The answers are read from OfflineAlbums at each
 * call and not cached here; its signals are passed on as changed(). Saving at start waits for
 * OfflineAlbums to be ready and keeps a PendingWork open until the save has ended.
 */
#include "album/OfflineAlbumState.h"

#include "core/PendingWork.h"

#include <cmath>
#include <memory>
#include <utility>

namespace kestrava {

OfflineAlbumState::OfflineAlbumState(QObject *parent)
    : QObject(parent)
{
}

void OfflineAlbumState::setEntry(const CatalogEntryValue &entry)
{
    if (entry.entry() == m_entry)
        return;
    m_entry = entry.entry();
    emit entryChanged();
    emit changed();
}

void OfflineAlbumState::setAlbums(OfflineAlbums *albums)
{
    if (albums == m_albums)
        return;
    if (m_albums)
        disconnect(m_albums, nullptr, this, nullptr);
    m_albums = albums;
    if (m_albums) {
        connect(m_albums, &OfflineAlbums::changed, this, &OfflineAlbumState::changed);
        connect(m_albums, &OfflineAlbums::progressChanged, this, &OfflineAlbumState::changed);
        // Called after the connections are made, so signals sent during the call reach the screen.
        m_albums->start();
    }
    emit albumsChanged();
    emit changed();
}

OfflineAlbums::Status OfflineAlbumState::status() const
{
    return m_albums ? m_albums->status(m_entry) : OfflineAlbums::Status::notSaved;
}

bool OfflineAlbumState::available() const
{
    return m_albums && m_albums->enabled() && m_albums->isReady() && !m_entry.audio.isEmpty();
}

bool OfflineAlbumState::canSave() const
{
    const OfflineAlbums::Status now = status();
    return available() && (now == OfflineAlbums::Status::notSaved || now == OfflineAlbums::Status::partlySaved);
}

bool OfflineAlbumState::saving() const
{
    return available() && status() == OfflineAlbums::Status::saving;
}

bool OfflineAlbumState::saved() const
{
    return available() && status() == OfflineAlbums::Status::saved;
}

QString OfflineAlbumState::progressText() const
{
    const std::optional<OfflineAlbums::Progress> progress = saving() ? m_albums->progress(m_entry.slug) : std::nullopt;
    if (!progress)
        return QString();
    const QString saving = QStringLiteral("Wird gespeichert");
    const QString separator = QStringLiteral(" · ");
    if (!progress->total)
        return progress->received > 0 ? saving + separator + megabytes(progress->received)
                                      : saving + QStringLiteral(" …");
    // At least 1, to keep the division below from dividing by zero. With 12400000 of 28900000
    // bytes received, the whole-number division gives 42; the cap holds it at 100 if more arrives
    // than the total says.
    const qint64 total = std::max<qint64>(*progress->total, 1);
    const int percent = int(std::min<qint64>(100, progress->received * 100 / total));
    // "12,4 von 28,9 MB": the unit once, after the whole.
    QString received = megabytes(progress->received);
    received.chop(3);
    return saving + separator + QString::number(percent) + QStringLiteral(" %") + separator + received
           + QStringLiteral(" von ") + megabytes(*progress->total);
}

qreal OfflineAlbumState::progressValue() const
{
    const std::optional<OfflineAlbums::Progress> progress = saving() ? m_albums->progress(m_entry.slug) : std::nullopt;
    // The -1 stands for a share that can't be told, for lack of a save under way or of a known
    // size above zero.
    if (!progress || !progress->total || *progress->total <= 0)
        return -1;
    return std::min(1.0, double(progress->received) / double(*progress->total));
}

QString OfflineAlbumState::failureText() const
{
    // The failure of an earlier attempt is hidden while a new one runs.
    return available() && !saving() ? m_albums->failure(m_entry.slug) : QString();
}

QString OfflineAlbumState::spaceText() const
{
    if (!saved())
        return QString();
    return QStringLiteral("Auf diesem Computer: ") + megabytes(m_albums->albumBytes(m_entry.slug))
           + QStringLiteral(" · alle gespeicherten Titel zusammen: ") + megabytes(m_albums->totalBytes());
}

void OfflineAlbumState::save()
{
    if (canSave())
        m_albums->save(m_entry);
}

void OfflineAlbumState::saveAtStart()
{
    saveOnceReady();
}

QCoro::Task<void> OfflineAlbumState::saveOnceReady()
{
    if (!m_albums || !m_albums->enabled())
        co_return;
    PendingWork::instance().begin();
    const QPointer<OfflineAlbumState> self(this);
    const QPointer<OfflineAlbums> albums(m_albums);
    QCoro::Task<void> reading = albums->ready();
    co_await reading;
    // The comma runs save() first and then asks whether a save is under way. If this object is
    // gone, save() isn't called. Whichever condition stops the work here, end() matches the
    // begin() above.
    if (!self || !albums || (save(), !saving())) {
        PendingWork::instance().end();
        co_return;
    }
    // Pending until the save has ended, well or not, or the screen has gone.
    auto *waiting = new QObject(this);
    // Both connections below can call finish: the end of the save deletes waiting, which then
    // emits destroyed. The shared flag lets only the first call reach end().
    auto ended = std::make_shared<bool>(false);
    const auto finish = [ended] {
        if (!std::exchange(*ended, true))
            PendingWork::instance().end();
    };
    connect(albums, &OfflineAlbums::changed, waiting, [this, waiting, finish] {
        if (saving())
            return;
        finish();
        waiting->deleteLater();
    });
    // waiting is a child of this object, so it also goes when the screen does; finish holds only
    // the flag and touches no member.
    connect(waiting, &QObject::destroyed, finish);
}

void OfflineAlbumState::cancel()
{
    if (saving())
        m_albums->cancel(m_entry.slug);
}

void OfflineAlbumState::remove()
{
    // A partly saved album can be removed as well.
    if (available() && status() != OfflineAlbums::Status::notSaved)
        m_albums->remove(m_entry.slug);
}

} // namespace kestrava
