#include "Inspect.h"

#include "ebook/ParseEpub.h"
#include "ebook/epub/EpubError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QJsonObject chapterJson(const kestrava::Chapter &chapter)
{
    return {{QStringLiteral("id"), chapter.id},
            {QStringLiteral("paragraphs"), QJsonArray::fromStringList(chapter.paragraphs)},
            {QStringLiteral("title"), chapter.title}};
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

    QJsonArray list;
    for (const kestrava::Chapter &chapter : chapters)
        list.append(chapterJson(chapter));
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("chapters"), list}}).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
