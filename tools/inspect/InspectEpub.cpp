#include "Inspect.h"

#include "ebook/ParseEpub.h"
#include "ebook/epub/EpubError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// One chapter as compact JSON, its pictures inline.
QByteArray chapterJson(const kestrava::Chapter &chapter)
{
    const QJsonObject object{{QStringLiteral("id"), chapter.id},
                             {QStringLiteral("paragraphs"), QJsonArray::fromStringList(chapter.inlineParagraphs())},
                             {QStringLiteral("title"), chapter.title}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    return 1;
}

} // namespace

// Prints the chapters of an EPUB file as {"chapters":[{"id":…,"paragraphs":[…],"title":…},…]}.
int inspectEpub(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Datei kann nicht gelesen werden: %1 (%2)").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();

    QList<kestrava::Chapter> chapters;
    try {
        chapters = kestrava::parseEpub(bytes);
    } catch (const kestrava::epub::EpubError &error) {
        return fail(error.toString());
    }

    // Written one chapter at a time: with its pictures inline, a book that
    // shows one picture in every chapter would not fit in memory as a whole.
    write("{\"chapters\":[");
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        if (i > 0)
            write(",");
        write(chapterJson(chapters[i]));
    }
    write("]}\n");
    return 0;
}
