// kestrava_inspect catalog FILE: the shelf map of a youth catalog document as
// JSON, with the field names of the catalog records.

#include "Inspect.h"

#include "catalog/YouthShelf.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace kestrava;

namespace {

// An absent URL becomes JSON null, so its key stays in the object; a present one is printed
// percent-encoded.
QJsonValue urlValue(const std::optional<QUrl> &url)
{
    return url ? QJsonValue(url->toString(QUrl::FullyEncoded)) : QJsonValue(QJsonValue::Null);
}

// Gives a list of lists in the given order: a path of two nodes and a path of one become
// [[{…},{…}],[{…}]]. No paths at all give [].
QJsonArray pathsValue(const QList<CategoryPath> &paths)
{
    QJsonArray list;
    for (const CategoryPath &path : paths) {
        QJsonArray nodes;
        for (const CategoryNode &node : path)
            nodes.append(QJsonObject{{QStringLiteral("id"), node.id}, {QStringLiteral("name"), node.name}});
        list.append(nodes);
    }
    return list;
}

// An unknown duration or title is written as null, which keeps it apart from a real 0 or an empty
// title.
QJsonObject audioValue(const AudioSource &source)
{
    QJsonArray tracks;
    for (const Track &track : source.tracks)
        tracks.append(QJsonObject{{QStringLiteral("startMs"), track.startMs}, {QStringLiteral("title"), track.title}});
    return QJsonObject{
        {QStringLiteral("durationMs"), source.durationMs ? QJsonValue(*source.durationMs) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("title"), source.title ? QJsonValue(*source.title) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("tracks"), tracks},
        {QStringLiteral("url"), urlValue(source.url)},
    };
}

QJsonObject entryValue(const CatalogEntry &entry)
{
    QJsonArray audio;
    for (const AudioSource &source : entry.audio)
        audio.append(audioValue(source));
    return QJsonObject{
        {QStringLiteral("article"), urlValue(entry.article)},
        {QStringLiteral("audio"), audio},
        {QStringLiteral("epub"), urlValue(entry.epub)},
        {QStringLiteral("image"), urlValue(entry.image)},
        {QStringLiteral("imageDescription"), entry.imageDescription},
        {QStringLiteral("musicPaths"), pathsValue(entry.musicPaths)},
        {QStringLiteral("slug"), entry.slug},
        {QStringLiteral("summary"), entry.summary},
        {QStringLiteral("title"), entry.title},
        {QStringLiteral("youthPaths"), pathsValue(entry.youthPaths)},
    };
}

// "music", "stories", "books".
QByteArray memberName(YouthSection section)
{
    // Takes the text between the first and second dot, so "a.music" would give "music"; without a
    // dot the result is empty.
    return toString(section).section(u'.', 1).toUtf8();
}

void printError(const QString &message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

// Builds the whole output in memory before writing, so a file that cannot be opened or parsed
// leaves standard output empty. A FormatError ends in exit code 1; other exceptions pass through
// to the caller.
int inspectCatalog(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("%1: %2").arg(file, input.errorString()));
        return 1;
    }
    const QByteArray bytes = input.readAll();
    Shelves shelves;
    try {
        shelves = parseYouthShelfBytes(bytes);
    } catch (const FormatError &error) {
        printError(error.message());
        return 1;
    }
    // The sections in their order (a QJsonObject would sort the keys).
    QByteArray out = "{";
    for (YouthSection section : allYouthSections) {
        QJsonArray items;
        for (const ShelfItem &item : shelves[section])
            items.append(QJsonObject{{QStringLiteral("paths"), pathsValue(item.paths)},
                                     {QStringLiteral("post"), entryValue(item.post)}});
        // Putting the comma before each section but music works only while music comes first in
        // allYouthSections.
        if (section != YouthSection::music)
            out += ',';
        // The name goes in unescaped, so it must not contain quotes or backslashes.
        out += '"' + memberName(section) + "\":";
        out += QJsonDocument(items).toJson(QJsonDocument::Compact);
    }
    out += "}\n";
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    // The bytes may still sit in the stdio buffer; flushing here lets a failed write show in the
    // exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
