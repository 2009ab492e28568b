#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrava {

// One audio file of an album that lies whole on this computer.
struct SavedFile
{
    // The file's catalog URL, which names it everywhere else in the application.
    QUrl url;
    // Its name inside the album's folder (savedFileName).
    QString file;
    qint64 size = 0;
    // The validators the server sent with it; either may be empty.
    QByteArray etag;
    QByteArray lastModified;

    bool operator==(const SavedFile &) const = default;
};

// What the folder "Offline/<slug>" holds of an album: "album.json", the
// manifest, lists each file that lies there whole. A file enters it only once
// it has been written, flushed and renamed into place, so that the manifest
// never names a file that is not whole.
struct AlbumManifest
{
    QString title;
    QList<SavedFile> files;

    const SavedFile *find(const QUrl &url) const;
    qint64 bytes() const;

    QByteArray encode() const;
    // None for anything that is not a manifest of this application; entries
    // with a file name that savedFileName could not have made are left out.
    static std::optional<AlbumManifest> decode(const QByteArray &bytes);

    bool operator==(const AlbumManifest &) const = default;
};

// The file that a download is written into until it is whole ("<file>.teil"),
// and what the download knows of it ("<file>.teil.json": the URL, the length
// and the validators), so that a later save can go on where it stopped.
struct PartialFile
{
    QUrl url;
    std::optional<qint64> size;
    QByteArray etag;
    QByteArray lastModified;

    QByteArray encode() const;
    static std::optional<PartialFile> decode(const QByteArray &bytes);
};

// The name of a file of an album's folder for the audio at `url`: the start of
// its SHA-256 in hex and the URL's extension (when it is a short one of
// letters and digits), for example "3f2a9c0d11e4b7a8.mp3". The same URL always
// gets the same name, different ones practically never.
QString savedFileName(const QUrl &url);
// Whether `name` is one that savedFileName makes.
bool isSavedFileName(const QString &name);

// The manifest's name inside an album's folder, and the endings of the files
// of a download that is not whole yet.
inline constexpr char manifestName[] = "album.json";
inline constexpr char partEnding[] = ".teil";
inline constexpr char partInfoEnding[] = ".teil.json";

} // namespace kestrava
