// Arbitrary bytes as the text of a paragraph read aloud: the German
// sentences of it (in order, inside the text, without white space at their
// edges, covering every letter), the pieces of each sentence (within the
// limit, in order, covering it), and the same bytes as a paragraph's HTML,
// whose spoken text is marked sentence by sentence.

#include "reading/ReaderHtml.h"
#include "speech/Sentences.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkSentences(const QString &text, qsizetype limit)
{
    using namespace kestrava;
    qsizetype end = 0;
    for (TextSpan sentence = nextSentence(text, 0); !sentence.isEmpty(); sentence = nextSentence(text, end)) {
        require(sentence.start >= end && sentence.end() <= text.size(), "a sentence lies after the one before");
        for (qsizetype i = end; i < sentence.start; ++i)
            require(text[i].isSpace(), "only white space between sentences");
        require(!text[sentence.start].isSpace() && !text[sentence.end() - 1].isSpace(), "no white space at the edges");
        require(sentenceAt(text, sentence.start) == sentence, "the sentence at its start is itself");
        qsizetype covered = sentence.start;
        for (const TextSpan piece : spokenPieces(text, sentence, limit)) {
            require(!piece.isEmpty() && piece.length <= limit, "a piece within the limit");
            require(piece.start >= covered && piece.end() <= sentence.end(), "pieces in order, inside the sentence");
            for (qsizetype i = covered; i < piece.start; ++i)
                require(text[i].isSpace(), "only white space between pieces");
            covered = piece.end();
        }
        require(covered == sentence.end(), "the pieces reach the sentence's end");
        end = sentence.end();
    }
    for (qsizetype i = end; i < text.size(); ++i)
        require(text[i].isSpace(), "only white space after the last sentence");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kestrava;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype limit = size > 0 ? 2 + data[0] % 299 : 300;
    checkSentences(QString::fromUtf8(bytes), limit);

    const QString paragraph = QString::fromUtf8(bytes);
    const QString spoken = spokenText(paragraph);
    checkSentences(spoken, 300);
    const QString shown = readerText(paragraph);
    int marked = 0;
    for (TextSpan sentence = nextSentence(spoken, 0); !sentence.isEmpty() && marked < 8;
         sentence = nextSentence(spoken, sentence.end()), ++marked)
        require(readerText(markedReaderHtml(paragraph, 700, sentence.start, sentence.length)) == shown,
                "marking keeps the text");
    return 0;
}
