/*
 * Scans the raw JSON once, switching between the markup, where it looks for number tokens, and the
 * strings, which it skips so that digits in texts stay untouched. Whether a token counts is
 * decided by decoding it with QJsonDocument itself. The byte ranges found are collected first, and
 * the changed copy is written at the end.
 */
#include "catalog/WrittenNumbers.h"

#include "catalog/PostParsing.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>
#include <utility>
#include <vector>

namespace kestrava::detail {

namespace {

// Where a number token may stand: after these, and before the others.
bool precedesValue(char c)
{
    return c == '[' || c == ',' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool followsValue(char c)
{
    return c == ']' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether QJsonDocument reads the number token as an integer although it has
// a fraction or an exponent.
bool isIntegralFraction(QByteArrayView token)
{
    // Plain integers leave here, which saves decoding each of them.
    if (!token.contains('.') && !token.contains('e') && !token.contains('E'))
        return false;
    QJsonParseError error{};
    const QJsonDocument number = QJsonDocument::fromJson('[' + token.toByteArray() + ']', &error);
    return error.error == QJsonParseError::NoError && number.array().size() == 1 && jsonInteger(number.array().first());
}

} // namespace

QByteArray withFractionsKept(const QByteArray &utf8)
{
    const char *const data = utf8.constData();
    const qsizetype size = utf8.size();
    std::vector<std::pair<qsizetype, qsizetype>> replaced;
    qsizetype at = 0;
    while (at < size) {
        // The markup up to the next string.
        const char *quote = static_cast<const char *>(std::memchr(data + at, '"', std::size_t(size - at)));
        const qsizetype stop = quote ? quote - data : size;
        for (qsizetype i = at; i < stop; ++i) {
            if (!((data[i] >= '0' && data[i] <= '9') || data[i] == '-') || (i > 0 && !precedesValue(data[i - 1])))
                continue;
            qsizetype end = i + 1;
            while (end < stop && isNumberCharacter(data[end]))
                ++end;
            // A token that runs into a quote or another unexpected character is left as it stands,
            // so that malformed input still fails in the decoder.
            if ((end == size || followsValue(data[end])) && isIntegralFraction(QByteArrayView(data + i, end - i)))
                replaced.emplace_back(i, end);
            // Continues behind the whole token, since the loop adds one.
            i = end - 1;
        }
        if (!quote)
            break;
        // Past the string: its closing quote is the first one after an even number of backslashes.
        qsizetype close = stop + 1;
        while (close < size) {
            const char *next = static_cast<const char *>(std::memchr(data + close, '"', std::size_t(size - close)));
            if (!next) {
                // An unterminated string takes up the rest of the document.
                close = size;
                break;
            }
            // In "a\"" the first quote after the a has one backslash before it and is escaped; in
            // "a\\" the quote has two and closes the string. The count stops at the string's first
            // character.
            qsizetype backslashes = 0;
            while (next - backslashes - 1 >= data + stop + 1 && next[-backslashes - 1] == '\\')
                ++backslashes;
            close = next - data + 1;
            if (backslashes % 2 == 0)
                break;
        }
        at = close;
    }
    if (replaced.empty())
        return utf8;
    QByteArray text;
    // Each replacement adds at most the three bytes of "0.5", so the text never outgrows this.
    text.reserve(size + 3 * qsizetype(replaced.size()));
    qsizetype from = 0;
    // For [6.0,1e1,6] the ranges are 1 to 4 and 5 to 8, ends excluded, and the result is
    // [0.5,0.5,6].
    for (const auto &[begin, end] : replaced) {
        text.append(data + from, begin - from);
        text.append("0.5");
        from = end;
    }
    text.append(data + from, size - from);
    return text;
}

} // namespace kestrava::detail
