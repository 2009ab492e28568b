#include "speech/Sentences.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace kestrava {

namespace {

bool isTerminator(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'…';
}

// Quotation marks and brackets that may close right after the end of a sentence.
bool isCloser(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u'“':
    case u'”':
    case u'‘':
    case u'’':
    case u'«':
    case u'»':
    case u'‹':
    case u'›':
    case u')':
    case u']':
    case u'}': return true;
    default: return false;
    }
}

QSet<QString> wordSet(const QString &words)
{
    const QStringList list = words.split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

// Abbreviations that never end a sentence, in lower case without their final
// period. Single letters (initials, "z. B.", "d. h.") count as well. Those
// that often end one ("usw.", "etc.") are not among them.
const QSet<QString> &abbreviations()
{
    static const QSet<QString> words = wordSet(QStringLiteral(
        "abb abs allg bd bsp bspw bzgl bzw ca d.h dipl dr ebd ehem eigtl evtl fr frl geb gegr gem gest ggf ggü hr "
        "hrsg i.d.r inkl ing jh jhd jr kap lt max min mio mr mrd mrs ms nr o.ä prof s.o s.u sen sog st str tel u.a "
        "u.ä ugs vgl vs z.b z.t zzgl"));
    return words;
}

const QSet<QString> &months()
{
    static const QSet<QString> names = wordSet(
        QStringLiteral("Januar Jänner Februar März April Mai Juni Juli August September Oktober November Dezember "
                       "Jan Feb Apr Aug Sep Sept Okt Nov Dez"));
    return names;
}

// Small words that begin sentences. After a number with a period they make
// the period the end of a sentence; a noun there makes the number an ordinal.
const QSet<QString> &sentenceOpeners()
{
    static const QSet<QString> words = wordSet(QStringLiteral(
        "Der Die Das Den Dem Des Ein Eine Einen Einem Einer Er Sie Es Ich Du Wir Ihr Man Mein Meine Dein Deine "
        "Sein Seine Ihre Unser Unsere Und Aber Doch Denn Oder Dann Da Als Wenn Weil Dass Ob Wie Was Wo Wer Warum "
        "Nun Jetzt Heute Morgen Gestern Später Danach Plötzlich Auch Noch Schon So Nach Vor Im In Am An Auf Aus "
        "Bei Mit Von Zu Zum Zur Um Hier Dort Alle Diese Dieser Dieses Jeder Jede Kein Keine Nicht Ja Nein "
        "Endlich Zuerst Erst Bald Deshalb Trotzdem"));
    return words;
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

// The word that ends just before `at`: letters, digits and inner periods.
QStringView wordBefore(QStringView text, qsizetype at)
{
    qsizetype begin = at;
    while (begin > 0 && (text[begin - 1].isLetterOrNumber() || text[begin - 1] == u'.'))
        --begin;
    while (begin < at && text[begin] == u'.')
        ++begin;
    return text.sliced(begin, at - begin);
}

QStringView wordAt(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end].isLetter())
        ++end;
    return text.sliced(at, end - at);
}

bool isNumber(QStringView word)
{
    return !word.isEmpty() && word.front().isDigit() && word.back().isDigit()
           && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
}

bool isAbbreviation(QStringView word)
{
    if (word.size() == 1 && word.front().isLetter())
        return true;
    return abbreviations().contains(word.toString().toLower());
}

// Whether the period at `period`, which white space and then `next` follow,
// ends the sentence.
bool periodEnds(QStringView text, qsizetype period, qsizetype next)
{
    const QStringView word = wordBefore(text, period);
    const QChar following = text[next];
    if (following.isLower())
        return false;
    if (isAbbreviation(word))
        return false;
    if (isNumber(word)) {
        // "am 3. 4. und 5. Mai"
        if (following.isDigit())
            return false;
        if (following.isUpper()) {
            const QString nextWord = wordAt(text, next).toString();
            return !months().contains(nextWord) && sentenceOpeners().contains(nextWord);
        }
    }
    return true;
}

} // namespace

TextSpan nextSentence(QStringView text, qsizetype from)
{
    const qsizetype size = text.size();
    const qsizetype start = skipSpaces(text, std::clamp<qsizetype>(from, 0, size));
    if (start >= size)
        return {size, 0};
    qsizetype at = start;
    while (true) {
        while (at < size && !isTerminator(text[at]))
            ++at;
        if (at >= size)
            break;
        const qsizetype first = at;
        while (at < size && isTerminator(text[at]))
            ++at;
        // A period alone may follow an abbreviation or an ordinal; "!", "?" and ellipses may not.
        const bool period = at - first == 1 && text[first] == u'.';
        while (at < size && isCloser(text[at]))
            ++at;
        if (at >= size)
            break;
        // Inside a word or a number, or followed by a comma: not an end.
        if (!text[at].isSpace())
            continue;
        const qsizetype next = skipSpaces(text, at);
        if (next >= size)
            break;
        const QChar following = text[next];
        // In lower case the sentence goes on: "„Wer bist du?“ fragte er.", "Und dann … kam er."
        const bool ends = period ? periodEnds(text, first, next) : !following.isLower();
        if (ends)
            return {start, at - start};
    }
    qsizetype end = size;
    while (end > start && text[end - 1].isSpace())
        --end;
    return {start, end - start};
}

QList<TextSpan> sentences(QStringView text)
{
    QList<TextSpan> found;
    for (TextSpan span = nextSentence(text, 0); !span.isEmpty(); span = nextSentence(text, span.end()))
        found.append(span);
    return found;
}

TextSpan sentenceAt(QStringView text, qsizetype at)
{
    TextSpan span = nextSentence(text, 0);
    while (!span.isEmpty() && span.end() <= at)
        span = nextSentence(text, span.end());
    return span;
}

bool isSayable(QStringView text, TextSpan span)
{
    const QStringView part = text.sliced(span.start, span.length);
    return std::any_of(part.begin(), part.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

QList<TextSpan> spokenPieces(QStringView text, TextSpan sentence, qsizetype limit)
{
    QList<TextSpan> pieces;
    qsizetype start = sentence.start;
    const qsizetype end = sentence.end();
    limit = std::max<qsizetype>(limit, 2);
    while (end - start > limit) {
        const qsizetype last = start + limit; // the piece ends at or before here
        qsizetype cut = -1;
        qsizetype space = -1;
        for (qsizetype i = last; i > start; --i) {
            const QChar c = text[i - 1];
            // A cut after punctuation that white space follows, or before a dash between spaces.
            const bool spaceAfter = i < end && text[i].isSpace();
            if (spaceAfter && (c == u',' || c == u';' || c == u':' || c == u')' || c == u'–' || c == u'—')) {
                cut = i;
                break;
            }
            if (spaceAfter && space < 0)
                space = i;
        }
        if (cut < 0)
            cut = space;
        if (cut < 0) {
            cut = last;
            // Never between the two halves of a character.
            if (text[cut - 1].isHighSurrogate())
                --cut;
        }
        qsizetype pieceEnd = cut;
        while (pieceEnd > start && text[pieceEnd - 1].isSpace())
            --pieceEnd;
        pieces.append({start, pieceEnd - start});
        start = skipSpaces(text, cut);
    }
    if (end > start)
        pieces.append({start, end - start});
    return pieces;
}

} // namespace kestrava
