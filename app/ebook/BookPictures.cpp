/*
 * Keeps a book's pictures as media type and Base64 text, and turns the short references in chapter
 * paragraphs back into data URIs. The index that add returns is what reference writes after its
 * prefix and what inlined reads from there to pick the picture. Since add only appends, an index
 * stays valid as the list grows.
 */
#include "ebook/BookPictures.h"

#include <vector>

namespace kestrava {

namespace {

const QLatin1StringView referencePrefix("kestrava-picture:");
// Extraction writes every picture as an img element whose first attribute is
// its src; the book's own img elements never survive extraction.
const QLatin1StringView sourceStart("<img src=\"");

struct Use
{
    qsizetype begin; // of the reference
    qsizetype end;
    qsizetype index;
};

} // namespace

qsizetype BookPictures::add(const QString &mimeType, const QByteArray &base64)
{
    m_pictures.append({mimeType, base64});
    return m_pictures.size() - 1;
}

QString BookPictures::dataUri(qsizetype index) const
{
    const Picture &picture = m_pictures.at(index);
    return QLatin1StringView("data:") + picture.mimeType + QLatin1StringView(";base64,")
           + QLatin1StringView(picture.base64);
}

QString BookPictures::reference(qsizetype index)
{
    return referencePrefix + QString::number(index);
}

// Works in two passes: the first collects the usable references and sums the final length, the
// second copies the text between them into a string reserved once. A reference that does not parse
// or names no held picture stays in the text.
QString BookPictures::inlined(const QString &paragraph) const
{
    const QString start = sourceStart + referencePrefix;
    std::vector<Use> uses;
    qsizetype length = paragraph.size();
    for (qsizetype found = paragraph.indexOf(start); found >= 0; found = paragraph.indexOf(start, found + 1)) {
        const qsizetype digits = found + start.size();
        qsizetype end = digits;
        // Up to 18 digits fit a 64-bit integer; a longer run leaves end on a digit, which the
        // quote test below rejects.
        while (end < paragraph.size() && end - digits < 18 && paragraph[end].isDigit() && paragraph[end].unicode() < 128)
            ++end;
        if (end == digits || end >= paragraph.size() || paragraph[end] != QLatin1Char('"'))
            continue;
        const qsizetype index = QStringView(paragraph).sliced(digits, end - digits).toLongLong();
        if (index >= m_pictures.size())
            continue;
        const Picture &picture = m_pictures[index];
        const qsizetype begin = found + sourceStart.size();
        uses.push_back({begin, end, index});
        // The 13 counts "data:" (5) and ";base64," (8). With image/png, 400 Base64 characters and
        // index 3, the 18-character reference makes the text grow by 13 + 9 + 400 - 18 = 404.
        length += 13 + picture.mimeType.size() + picture.base64.size() - (end - begin);
    }
    if (uses.empty())
        return paragraph;

    QString result;
    result.reserve(length);
    qsizetype from = 0;
    for (const Use &use : uses) {
        const Picture &picture = m_pictures[use.index];
        result += QStringView(paragraph).sliced(from, use.begin - from);
        result += QLatin1StringView("data:") + picture.mimeType + QLatin1StringView(";base64,");
        result += QLatin1StringView(picture.base64);
        from = use.end;
    }
    result += QStringView(paragraph).sliced(from);
    return result;
}

} // namespace kestrava
