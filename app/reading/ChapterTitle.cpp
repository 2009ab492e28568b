/*
 * Collapses a title's white space: "\n Teil\t1 " becomes "Teil 1".
 */
#include "reading/ChapterTitle.h"

namespace kestrava {

QString displayedChapterTitle(const QString &title)
{
    return title.simplified();
}

} // namespace kestrava
