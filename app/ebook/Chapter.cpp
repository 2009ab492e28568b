/*
 * Expands and compares chapters whose paragraphs may refer to a shared list of pictures.
 */
#include "ebook/Chapter.h"

namespace kestrava {

QStringList Chapter::inlineParagraphs() const
{
    if (!pictures || pictures->isEmpty())
        return paragraphs;
    QStringList shown;
    shown.reserve(paragraphs.size());
    for (const QString &paragraph : paragraphs)
        shown.append(pictures->inlined(paragraph));
    return shown;
}

bool Chapter::operator==(const Chapter &other) const
{
    if (id != other.id || title != other.title)
        return false;
    // With equal lists the stored text can be compared directly; with different ones the same
    // index may mean another picture, so the expanded text decides.
    if (pictures == other.pictures || (pictures && other.pictures && *pictures == *other.pictures))
        return paragraphs == other.paragraphs;
    return inlineParagraphs() == other.inlineParagraphs();
}

} // namespace kestrava
