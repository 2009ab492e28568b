/*
 * Works on archive paths and hrefs purely as text, without touching a file system. The three
 * public functions are independent of each other: one cuts a path down to its folder, one undoes
 * percent escapes, and one joins an href to a folder. That folder has no trailing slash, which is
 * the form directoryFromFile() returns.
 */
#include "ebook/epub/Paths.h"

#include <QStringDecoder>

namespace kestrava::epub {

QString directoryFromFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

// Escapes are gathered as raw bytes and decoded together at the end, since one character may span
// several: "%C3%A9" becomes two bytes and then the single character "é".
QString decodeUri(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            // Characters outside ASCII stand for themselves.
            qsizetype run = i + 1;
            while (run < text.size() && text[run] != QLatin1Char('%'))
                ++run;
            bytes += QStringView(text).mid(i, run - i).toUtf8();
            // Stops one short of the next "%", because the loop's own ++i then lands on it.
            i = run - 1;
            continue;
        }
        // Both hex digits must exist: in "a%2" the sign is at 1 and the size is 3, so 3 >= 3
        // returns the text as it came.
        if (i + 2 >= text.size())
            return text;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return text;
        bytes += char(high * 16 + low);
        i += 2;
    }
    // ConvertInitialBom keeps a leading byte order mark as a character; by default the decoder
    // would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? text : decoded;
}

QString combineHref(const QString &href, const QString &folder)
{
    static const QString current = QStringLiteral("./");
    static const QString parent = QStringLiteral("../");
    QString rest = href;
    if (folder.isEmpty()) {
        for (;;) {
            if (rest.startsWith(current))
                rest.remove(0, current.size());
            else if (rest.startsWith(parent))
                rest.remove(0, parent.size());
            else
                return rest;
        }
    }
    QString base = folder;
    for (;;) {
        if (rest.startsWith(current)) {
            rest.remove(0, current.size());
        } else if (rest.startsWith(parent)) {
            rest.remove(0, parent.size());
            // Each "../" takes one folder off the base: "../img/a.png" in "OEBPS/text" gives
            // "OEBPS/img/a.png". In "OEBPS" no slash is left to cut at, so the result is
            // "img/a.png" without a leading slash.
            const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
            if (slash < 0)
                return rest;
            base.truncate(slash);
        } else {
            return base + QLatin1Char('/') + rest;
        }
    }
}

} // namespace kestrava::epub
