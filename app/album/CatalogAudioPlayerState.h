#pragma once

#include "album/PlaybackFollower.h"
#include "catalog/CatalogEntryValue.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The album screen's inline player: which of the album's files the controls
// show. It starts with the file that plays (the first otherwise) and follows
// playback when it moves to another file of this album, for example by the
// bar's skip buttons; playback of other albums leaves the choice alone.
class CatalogAudioPlayerState : public PlaybackFollower
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::CatalogEntryValue entry READ entry WRITE setEntry NOTIFY entryChanged)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    // Whether there is a choice at all: more than one file.
    Q_PROPERTY(bool hasChoice READ hasChoice NOTIFY entryChanged)
    // The chooser's labels: a file's title, else the last segment of its URL's path.
    Q_PROPERTY(QStringList fileLabels READ fileLabels NOTIFY entryChanged)

public:
    explicit CatalogAudioPlayerState(QObject *parent = nullptr);

    CatalogEntryValue entry() const { return CatalogEntryValue(m_entry); }
    void setEntry(const CatalogEntryValue &entry);
    int selected() const { return m_selected; }
    bool hasChoice() const { return m_entry.audio.size() > 1; }
    QStringList fileLabels() const;

    // The chooser: shows the file at `index`; starts nothing. Other values are ignored.
    Q_INVOKABLE void choose(int index);
    // The file to show when none of the album's plays, such as the one to
    // carry on listening in; the file that plays keeps its place.
    Q_INVOKABLE void prefer(int index);

    static QString fileLabel(const AudioSource &source);

signals:
    void entryChanged();
    void selectedChanged();

protected:
    void followActiveUrl() override;

private:
    // The first file of the album that is the engine's active one, or -1.
    int activeIndex() const;
    void setSelected(int index);

    CatalogEntry m_entry;
    int m_selected = 0;
};

} // namespace kestrava
