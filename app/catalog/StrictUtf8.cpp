/*
 * Finds where a byte array stops being well-formed UTF-8. Each round of the outer loop starts at a
 * sequence boundary, skips ASCII in blocks, then checks one sequence. An error gives the offset of
 * the sequence's lead byte, even when a later byte is wrong or absent.
 */
#include "catalog/StrictUtf8.h"

#include <cstring>

namespace kestrava::detail {

qsizetype malformedUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // A catalog is mostly ASCII: eight bytes at a time while none has its high bit.
        while (i + qsizetype(sizeof(quint64)) <= size) {
            quint64 word;
            std::memcpy(&word, data + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += qsizetype(sizeof word);
        }
        if (i >= size)
            break;
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        // Bounds of the second byte only. Narrowing them rejects overlong forms (E0 80),
        // surrogates (ED A0) and values above U+10FFFF (F4 90); later bytes may be anything from
        // 80 to BF.
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= size)
                return i;
            const unsigned char next = data[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return -1;
}

} // namespace kestrava::detail
