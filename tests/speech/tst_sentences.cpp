// The German sentences that reading aloud speaks one at a time, as a table of
// texts and the sentences expected of them, and the pieces of a sentence too
// long to say in one breath.

#include "speech/Sentences.h"

#include <QTest>

using namespace kestrava;

namespace {

// Turns the spans into strings, so that a failed row shows the sentences and not their positions.
// sliced() requires each span to lie within `text`.
QStringList sentenceTexts(const QString &text)
{
    QStringList found;
    for (const TextSpan span : sentences(text))
        found.append(text.sliced(span.start, span.length));
    return found;
}

} // namespace

class SentencesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with splitsGermanText() by the _data suffix and runs that slot once for
    // each row. Column names and types must match its QFETCH lines.
    void splitsGermanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        // The typed parameters let a row give its sentences as a plain brace list, where {} means
        // none.
        const auto row = [](const char *name, const QString &text, const QStringList &expected) {
            QTest::newRow(name) << text << expected;
        };
        row("plain", "Der Hund bellt. Die Katze schläft! Wer kommt?",
            {"Der Hund bellt.", "Die Katze schläft!", "Wer kommt?"});
        row("one word", "Ende.", {"Ende."});
        row("one word without a period", "Kapitel", {"Kapitel"});
        row("no end mark", "Es war einmal ein kleiner Igel", {"Es war einmal ein kleiner Igel"});
        row("white space around", "   Hallo Welt.   Tschüss.  ", {"Hallo Welt.", "Tschüss."});
        // No text gives no sentences at all, not a single empty one.
        row("empty", "", {});
        row("only white space", "  \t ", {});
        // A capital after a period is not enough to end a sentence: both "B." and "Hunde" follow
        // one here.
        row("z. B. with a space", "Tiere, z. B. Hunde und Katzen, mögen Wärme. Fische nicht.",
            {"Tiere, z. B. Hunde und Katzen, mögen Wärme.", "Fische nicht."});
        row("z.B. without a space", "Obst, z.B. Äpfel, ist gesund. Iss es.",
            {"Obst, z.B. Äpfel, ist gesund.", "Iss es."});
        // The next word decides after "usw.": the capital of "Dann" ends the sentence, while the
        // small "kauften" in the next row carries it on.
        row("usw. ends a sentence", "Wir kauften Äpfel, Birnen usw. Dann gingen wir heim.",
            {"Wir kauften Äpfel, Birnen usw.", "Dann gingen wir heim."});
        row("usw. within a sentence", "Äpfel, Birnen usw. kauften wir ein.", {"Äpfel, Birnen usw. kauften wir ein."});
        row("Dr. and Nr.", "Dr. Eule wohnt in Haus Nr. 7. Sie liest gern.",
            {"Dr. Eule wohnt in Haus Nr. 7.", "Sie liest gern."});
        row("initials", "Das Buch schrieb J. K. Rowling. Es ist dick.",
            {"Das Buch schrieb J. K. Rowling.", "Es ist dick."});
        row("d. h. and u. a.", "Wir bleiben, d. h. wir warten u. a. auf Oma. Sie kommt.",
            {"Wir bleiben, d. h. wir warten u. a. auf Oma.", "Sie kommt."});
        row("date", "Am 3. Mai hat Lotta Geburtstag. Sie wird sieben.",
            {"Am 3. Mai hat Lotta Geburtstag.", "Sie wird sieben."});
        // A number, a period and a capital do not settle it alone: "3. Kapitel" stays together
        // here, but "7. Dann" is split in the row on a number at a sentence end.
        row("ordinal before a noun", "Im 3. Kapitel kommt der Drache. Er speit Feuer.",
            {"Im 3. Kapitel kommt der Drache.", "Er speit Feuer."});
        row("ordinal before a lower-case word", "Das ist der 2. große Sieg.", {"Das ist der 2. große Sieg."});
        row("number at a sentence end", "Lotta ist 7. Dann kam ihr Bruder.", {"Lotta ist 7.", "Dann kam ihr Bruder."});
        row("dates in digits", "Am 24.12.2023 schneite es. Alle freuten sich.",
            {"Am 24.12.2023 schneite es.", "Alle freuten sich."});
        // A period after a number also has to be passed over when another number follows.
        row("enumerated ordinals", "Am 3. 4. und 5. Juni ist Markt.", {"Am 3. 4. und 5. Juni ist Markt."});
        row("numbers with separators", "Der Leuchtturm ist 1.000 Jahre alt und 3,5 km entfernt. Um 12.30 Uhr essen wir.",
            {"Der Leuchtturm ist 1.000 Jahre alt und 3,5 km entfernt.", "Um 12.30 Uhr essen wir."});
        // The closing mark after the period still belongs to the sentence that it ends.
        row("German quotation marks", "Er sagte: „Ich komme morgen.“ Dann ging er.",
            {"Er sagte: „Ich komme morgen.“", "Dann ging er."});
        // The question mark ends nothing here, because the sentence goes on in lower case after
        // the closing mark.
        row("question inside quotation marks", "„Wer bist du?“ fragte der Fuchs. „Ich bin Lotta.“",
            {"„Wer bist du?“ fragte der Fuchs.", "„Ich bin Lotta.“"});
        row("exclamation before a comma", "„Komm her!“, rief sie laut. Er kam.",
            {"„Komm her!“, rief sie laut.", "Er kam."});
        // The same two characters swap roles between this row and the next: « closes here and
        // opens there, so neither can be taken as an opening mark as such.
        row("guillemets", "»Schnell!« Der Wind heulte. »Lauf!«", {"»Schnell!«", "Der Wind heulte.", "»Lauf!«"});
        row("Swiss guillemets", "«Halt!» Alle blieben stehen.", {"«Halt!»", "Alle blieben stehen."});
        row("single quotation marks", "Sie flüsterte: ‚Psst.‘ Es war still.",
            {"Sie flüsterte: ‚Psst.‘", "Es war still."});
        // A dash between two speeches goes to the sentence after it.
        row("dialogue lines", "„Wohin?“ – „Nach Hause.“ – „Gut.“", {"„Wohin?“", "– „Nach Hause.“", "– „Gut.“"});
        row("ellipsis within", "Und dann … kam der Wolf. Alle liefen.", {"Und dann … kam der Wolf.", "Alle liefen."});
        // The ellipsis stays with its sentence although a space stands before it; in the row
        // above, a small letter follows and nothing ends.
        row("ellipsis at an end", "Es war still … Dann knackte es.", {"Es war still …", "Dann knackte es."});
        row("three periods", "Er wartete... Niemand kam... und dann doch.",
            {"Er wartete...", "Niemand kam... und dann doch."});
        row("omission in brackets", "Es war einmal […] ein König. Er war alt.",
            {"Es war einmal […] ein König.", "Er war alt."});
        row("several marks", "Was?! Das glaube ich nicht!!! Wirklich?",
            {"Was?!", "Das glaube ich nicht!!!", "Wirklich?"});
        // The opening bracket goes with the sentence after it, the closing one with the sentence
        // before it.
        row("bracket after the end", "Sie lachte. (Das tat sie oft.) Dann schlief sie.",
            {"Sie lachte.", "(Das tat sie oft.)", "Dann schlief sie."});
        row("web address", "Mehr steht auf www.kinder.example.de im Netz. Schau nach.",
            {"Mehr steht auf www.kinder.example.de im Netz.", "Schau nach."});
        // U+00A0 separates sentences as a plain space does, and is part of neither.
        row("no-break spaces", QStringLiteral("Seite 5.\u00A0Dann Seite 6."), {"Seite 5.", "Dann Seite 6."});
    }

    void splitsGermanText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(sentenceTexts(text), expected);
    }

    // The sentence under a position, as reading aloud starts at the one at the top of the text.
    void findsTheSentenceAtAPosition()
    {
        const QString text = QStringLiteral("Erst das. Dann das. Zuletzt jenes.");
        // Spans are start and length: the sentences are {0, 9}, {10, 9} and {20, 14}, with the
        // spaces at 9 and 19 in none of them. Position 12 lies inside "Dann", so the whole second
        // sentence is found, not the rest from there.
        QCOMPARE(sentenceAt(text, 0), (TextSpan{0, 9}));
        QCOMPARE(sentenceAt(text, 12), (TextSpan{10, 9}));
        // Between two sentences: the next one.
        QCOMPARE(sentenceAt(text, 9), (TextSpan{10, 9}));
        // The end of the text lies past the last sentence and gives an empty span, which a caller
        // has to check for.
        QCOMPARE(sentenceAt(text, text.size()).isEmpty(), true);
        // Dashes, an ellipsis and spaces alone give a voice nothing to say; the single digit in
        // the next check is enough.
        QVERIFY(!isSayable(u"– … –", {0, 5}));
        QVERIFY(isSayable(u"„7.“", {0, 4}));
    }

    // A long sentence pauses at least every 300 characters: after punctuation where
    // it can, else at a space, else anywhere.
    void cutsLongSentencesIntoPieces()
    {
        QString clauses;
        // Each clause is 31 characters with its space, so the text has 20 * 31 + 16 = 636 and
        // needs at least three pieces of up to 300. Nine clauses fit into one piece; ten, at 309
        // without the last space, do not.
        for (int i = 0; i < 20; ++i)
            clauses += QStringLiteral("und dann lief der kleine Hund, ");
        clauses += QStringLiteral("bis er müde war.");
        const QList<TextSpan> pieces = spokenPieces(clauses, {0, clauses.size()});
        QVERIFY(pieces.size() >= 3);
        QString joined;
        for (const TextSpan piece : pieces) {
            QVERIFY(piece.length <= 300);
            const QString text = clauses.sliced(piece.start, piece.length);
            // Only the last piece may end without a comma, as it ends with the sentence's period.
            QVERIFY2(piece == pieces.back() || text.endsWith(u','), qPrintable(text));
            joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        }
        // The space at a cut is in neither piece; putting one back at each cut must give the whole
        // text, so nothing is lost or said twice.
        QCOMPARE(joined, clauses);

        // 499 characters without punctuation, so the cuts fall on spaces. Ending in "Wort" shows
        // that no word is split and no space is left hanging.
        const QString words = QStringLiteral("Wort ").repeated(100).trimmed();
        for (const TextSpan piece : spokenPieces(words, {0, words.size()})) {
            QVERIFY(piece.length <= 300);
            QVERIFY(words.sliced(piece.start, piece.length).endsWith(u"Wort"));
        }

        // Nothing to cut at, so the limit itself decides: 700 becomes 300, 300 and 100, with no
        // character left out between them.
        const QString word = QString(700, u'a');
        const QList<TextSpan> cut = spokenPieces(word, {0, word.size()});
        QCOMPARE(cut, (QList<TextSpan>{{0, 300}, {300, 300}, {600, 100}}));

        // A short sentence stays whole.
        QCOMPARE(spokenPieces(u"Hallo.", {0, 6}), (QList<TextSpan>{{0, 6}}));
    }
};

// Runs without an application object, as these functions work on strings alone.
QTEST_APPLESS_MAIN(SentencesTest)
#include "tst_sentences.moc"
