/*
 * Finds a media type by cutting the extension off a file name and looking it up in a fixed table.
 * The table is built on the first lookup that gets as far as needing it and then shared by later
 * ones. A name without a usable extension yields no value, which leaves the fallback to the
 * caller.
 */
#include "ebook/epub/MediaTypes.h"

#include <QHash>

namespace kestrava::epub {

namespace {

// The types that EPUB publications carry, and a few neighbours.
const QHash<QString, QString> &typesByExtension()
{
    // Keys must be lower case, because the extension is lowered before the lookup; an entry such
    // as "JPG" would never match.
    static const QHash<QString, QString> types{
        {"xhtml", "application/xhtml+xml"},
        {"xht", "application/xhtml+xml"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"js", "text/javascript"},
        {"xml", "application/xml"},
        {"opf", "application/oebps-package+xml"},
        {"ncx", "application/x-dtbncx+xml"},
        {"smil", "application/smil+xml"},
        {"txt", "text/plain"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"jpe", "image/jpeg"},
        {"png", "image/png"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"bmp", "image/bmp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"ico", "image/vnd.microsoft.icon"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"mp3", "audio/mpeg"},
        {"m4a", "audio/mp4"},
        {"ogg", "audio/ogg"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
        {"pdf", "application/pdf"},
    };
    return types;
}

} // namespace

std::optional<QString> mediaTypeForName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // "cover.JPG" looks up "jpg" and gives "image/jpeg"; "notes.tar.gz" looks up only "gz", which
    // is not in the table. A name that ends in a dot has an empty extension and finds nothing.
    const auto found = typesByExtension().constFind(name.mid(dot + 1).toLower());
    if (found == typesByExtension().constEnd())
        return std::nullopt;
    return *found;
}

} // namespace kestrava::epub
