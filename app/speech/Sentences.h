#pragma once

#include <QList>
#include <QStringView>

namespace kestrava {

// A stretch of a text: where it begins and how many UTF-16 units it covers.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool isEmpty() const { return length == 0; }
    bool operator==(const TextSpan &) const = default;
};

// The sentences of a German text, found one at a time so that a long text
// costs only what is read of it. A sentence ends at ".", "!", "?" or an
// ellipsis (with the quotation marks and brackets that close after it) when
// white space and a new sentence follow; not after an abbreviation ("z. B.",
// "Dr.", "Nr.", an initial), not after an ordinal before a noun, a month or a
// small word ("am 3. Mai", "3. Kapitel"), not inside a number or a word
// ("1.000", "z.B."), and not where the text goes on in lower case ("„Wer bist
// du?“ fragte er.") or with a comma. Leading and trailing white space belong
// to no sentence.

// The sentence that begins at `from` or after it; empty at the end of the text.
TextSpan nextSentence(QStringView text, qsizetype from);

// Every sentence of `text`, in order.
QList<TextSpan> sentences(QStringView text);

// The sentence that holds the position `at`, or the next one when `at` lies
// between two; empty when none is left.
TextSpan sentenceAt(QStringView text, qsizetype at);

// Whether `span` holds anything to say: a letter or a digit.
bool isSayable(QStringView text, TextSpan span);

// `sentence` in pieces of at most `limit` units, so that a long sentence
// pauses now and then: each cut comes after the last comma, semicolon, colon,
// dash or closing bracket that leaves a piece within the limit, else at the
// last space, else at the limit itself.
QList<TextSpan> spokenPieces(QStringView text, TextSpan sentence, qsizetype limit = 300);

} // namespace kestrava
