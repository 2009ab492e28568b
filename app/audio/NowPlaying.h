#pragma once

#include "catalog/CatalogRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

// Brings the album screen of what plays to the front. Copies share the one
// callback, so two openers are equal when they came from the same callback.
class AlbumOpener
{
public:
    AlbumOpener() = default;
    explicit AlbumOpener(std::function<void()> open)
        : m_open(std::make_shared<const std::function<void()>>(std::move(open)))
    {
    }

    void operator()() const
    {
        if (m_open && *m_open)
            (*m_open)();
    }

    bool operator==(const AlbumOpener &) const = default;

private:
    std::shared_ptr<const std::function<void()>> m_open;
};

// What the playback engine plays: built by the album screen, copied with
// another file by the skip buttons, read by everything that shows playback.
// A plain value; copies are cheap and nobody changes one after building it.
struct NowPlaying
{
    Q_GADGET
    QML_VALUE_TYPE(nowPlaying)
    QML_UNCREATABLE("Das Album legt fest, was spielt.")
    Q_PROPERTY(QString albumTitle MEMBER albumTitle CONSTANT)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    // Empty when the album has no cover.
    Q_PROPERTY(QUrl cover READ coverOrEmpty CONSTANT)

public:
    QString albumTitle;
    AudioSource source; // the file that plays; its url identifies it
    std::optional<QUrl> cover;
    QList<AudioSource> sources; // all files of the album, in album order
    AlbumOpener openAlbum;
    // The slug of the story whose listening position is kept; empty for music.
    QString storySlug;

    QUrl url() const { return source.url; }
    QUrl coverOrEmpty() const { return cover.value_or(QUrl()); }

    // The same album playing another of its files.
    NowPlaying withSource(AudioSource other) const
    {
        NowPlaying copy = *this;
        copy.source = std::move(other);
        return copy;
    }

    bool operator==(const NowPlaying &) const = default;
};

} // namespace kestrava
