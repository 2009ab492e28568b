/*
 * Compares UTF-16 units with fixed ASCII ranges, so capitals, umlauts, dots and path separators
 * fail.
 */
#include "core/Slug.h"

namespace kestrava {

bool isSlug(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

} // namespace kestrava
