// The reader's look settings on real files: each choice written and read
// back in its file's format, and what each makes of damaged or unknown
// contents (the default, never an error).

#include "reading/ReaderLookSettings.h"

#include "support/Completion.h"
#include "support/TestFolder.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using testing::finish;

namespace {

// Puts five settings through real files with two templates that take a Format type, which also
// names the file. One saves and reads back a list of choices and gathers what went wrong; the
// other plants raw bytes and turns the value read into a word. Words let values of different types
// share one data table and one comparison. Each test function, and each data row, starts in a new
// temporary folder, so no case sees another's files.
const QStringList speedWords{"langsam", "normal", "schnell"};

// A speed is an index into speedWords: 1 gives "normal". An index outside the list becomes the
// number in brackets, 3 as "(3)", so a wrong value shows up in the failure message instead of
// reading past the list.
QString storedName(int speed)
{
    return speedWords.value(speed, QStringLiteral("(%1)").arg(speed));
}

// A voice by its name; the engine's default voice as "(Standard)".
QString storedName(const QString &voice)
{
    // An empty name means the default voice; the bracketed word keeps it visible in a comparison.
    return voice.isEmpty() ? QStringLiteral("(Standard)") : voice;
}

// The word of the value that a fresh setting of `Format` reads from `bytes` in its file.
template<typename Format>
QString readFrom(const QTemporaryDir &folder, const QByteArray &bytes)
{
    // The file needs the format's own name, as the setting is opened on this very path.
    const QString file = folder.filePath(Format::fileName());
    if (!testing::writeFile(file, bytes))
        return QStringLiteral("(not written)");
    // The temporary setting lives to the end of the full expression, so it is still there while
    // finish handles the read.
    const auto read = finish(Setting<Format>::onFile(file)->read());
    // Failures come back as bracketed words that no row expects, so they fail the caller's
    // comparison. This check also has to precede the dereference below.
    if (read->error || !read->value)
        return QStringLiteral("(failed)");
    return storedName(*read->value);
}

// Returns the problems instead of comparing here, since QCOMPARE leaves its function with a bare
// return and so needs one that returns void. An empty list means success, and one run names every
// choice that failed.
template<typename Format, typename Choices>
QStringList roundTrips(const QTemporaryDir &folder, const Choices &choices)
{
    QStringList problems;
    // All choices go to the same file, each replacing the one before, so the last choice is what
    // remains afterwards.
    const QString file = folder.filePath(Format::fileName());
    for (const auto &choice : choices) {
        // Saving and reading use separate setting objects, so the value has to come from the file
        // and not from an object's memory. A failed save does not end the round; the same choice
        // may then be listed twice.
        if (finish(Setting<Format>::onFile(file)->save(choice))->error)
            problems.append(storedName(choice) + QStringLiteral(": not saved"));
        const auto read = finish(Setting<Format>::onFile(file)->read());
        if (!read->value || *read->value != choice)
            problems.append(storedName(choice) + QStringLiteral(": read back differently"));
    }
    return problems;
}

} // namespace

// Qt Test finds the test functions as private slots and pairs each with the slot of the same name
// ending in _data.
class ReaderLookTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

private slots:
    // Runs before every test function and every data row. Replacing the pointer destroys the
    // previous QTemporaryDir, which removes its folder.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void everyChoiceIsWrittenAndReadBack()
    {
        QCOMPARE(roundTrips<ColourSchemeFormat>(*m_folder, colourSchemes), QStringList());
        QCOMPARE(roundTrips<TypefaceFormat>(*m_folder, readerTypefaces), QStringList());
        QCOMPARE(roundTrips<LineSpacingFormat>(*m_folder, lineSpacings), QStringList());
        QCOMPARE(roundTrips<ReadAloudSpeedFormat>(*m_folder, std::array{0, 1, 2}), QStringList());
        // The voices cover what JSON must escape (quotes, backslash), letters outside ASCII and
        // the empty name. "Deutsch" stays last because the file's text is compared below.
        QCOMPARE(roundTrips<ReadAloudVoiceFormat>(
                     *m_folder, QStringList{"German (Germany)", QStringLiteral("Stimme „Anna“ \\ \"1\""), "", "Deutsch"}),
                 QStringList());
        // Each file now holds the last choice of its list: speed 2, for example, left "schnell".
        // Reordering a list of choices changes the text expected here.
        QCOMPARE(testing::readFile(m_folder->filePath("Lesefarben.json")), R"({"scheme":"sepia"})");
        QCOMPARE(testing::readFile(m_folder->filePath("Leseschriftart.json")), R"({"typeface":"lexend"})");
        QCOMPARE(testing::readFile(m_folder->filePath("Zeilenabstand.json")), R"({"lineSpacing":"weit"})");
        QCOMPARE(testing::readFile(m_folder->filePath("Vorlesetempo.json")), R"({"speed":"schnell"})");
        QCOMPARE(testing::readFile(m_folder->filePath("Vorlesestimme.json")), R"({"voice":"Deutsch"})");
    }

    void theFileAsItIsRead_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("word");
        // Takes plain literals and builds the column types, which must match those declared above;
        // setting and word are plain ASCII.
        const auto row = [](const char *name, const char *setting, const QByteArray &bytes, const char *word) {
            QTest::newRow(name) << QString::fromLatin1(setting) << bytes << QString::fromLatin1(word);
        };
        row("a scheme", "scheme", R"({"scheme":"hell"})", "hell");
        row("a scheme, a further member", "scheme", R"({"x":1,"scheme":"sepia"})", "sepia");
        // Stored words are matched with regard to case, so "Sepia" is unknown.
        row("a scheme in capitals", "scheme", R"({"scheme":"Sepia"})", "dunkel");
        row("an unknown scheme", "scheme", R"({"scheme":"nacht"})", "dunkel");
        row("a scheme by number", "scheme", R"({"scheme":2})", "dunkel");
        row("a scheme, empty file", "scheme", "", "dunkel");
        row("a scheme, truncated", "scheme", "{\"scheme\":\"se", "dunkel");
        row("a scheme, an array", "scheme", R"(["sepia"])", "dunkel");
        row("a typeface", "typeface", R"({"typeface":"atkinson-hyperlegible"})", "atkinson-hyperlegible");
        row("a typeface's name on screen", "typeface", R"({"typeface":"Lexend"})", "standard");
        row("a typeface, null", "typeface", R"({"typeface":null})", "standard");
        // The byte 0xff occurs nowhere in UTF-8. An ordinary literal is used because a raw one
        // would keep \xff as four characters.
        row("a typeface, not UTF-8", "typeface", "{\"typeface\":\"lexend\xff\"}", "standard");
        row("a spacing", "spacing", R"({"lineSpacing":"eng"})", "eng");
        row("a spacing, an object", "spacing", R"({"lineSpacing":{"weit":true}})", "normal");
        // "weit" is a valid spacing, but under the wrong member name it does not count.
        row("a spacing, another setting's member", "spacing", R"({"scheme":"weit"})", "normal");
        row("a spacing, null", "spacing", "null", "normal");
        row("a speed", "speed", R"({"speed":"schnell"})", "schnell");
        // As an index 0 would mean "langsam"; expecting "normal" shows that a number is not taken
        // as one.
        row("a speed by number", "speed", R"({"speed":0})", "normal");
        row("an unknown speed", "speed", R"({"speed":"rasend"})", "normal");
        row("a voice", "voice", R"({"voice":"German Female 2"})", "German Female 2");
        row("a voice, the default", "voice", R"({"voice":""})", "(Standard)");
        row("a voice by number", "voice", R"({"voice":3})", "(Standard)");
        row("a voice, null", "voice", R"({"voice":null})", "(Standard)");
        row("a voice, a list", "voice", R"({"voice":["Anna"]})", "(Standard)");
        row("a voice, another setting's member", "voice", R"({"speed":"Anna"})", "(Standard)");
        row("a voice, truncated", "voice", "{\"voice\":\"An", "(Standard)");
        // A name of 300 characters is refused whole, not cut to a shorter one.
        row("a voice, a name too long for one", "voice", "{\"voice\":\"" + QByteArray(300, 'a') + "\"}", "(Standard)");
    }

    void theFileAsItIsRead()
    {
        QFETCH(QString, setting);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, word);
        QString read;
        // A template argument must be known at compile time, so the row's text is mapped to a
        // format here. The last branch takes every other text as the voice; a new setting needs
        // its own branch before it.
        if (setting == "scheme")
            read = readFrom<ColourSchemeFormat>(*m_folder, bytes);
        else if (setting == "typeface")
            read = readFrom<TypefaceFormat>(*m_folder, bytes);
        else if (setting == "spacing")
            read = readFrom<LineSpacingFormat>(*m_folder, bytes);
        else if (setting == "speed")
            read = readFrom<ReadAloudSpeedFormat>(*m_folder, bytes);
        else
            read = readFrom<ReadAloudVoiceFormat>(*m_folder, bytes);
        QCOMPARE(read, word);
    }

    // No file at all: each setting's default, and nothing is written by reading.
    void withoutFilesTheDefaults()
    {
        const auto scheme = finish(ColourSchemeSetting::inDataFolder(m_folder->path())->read());
        const auto typeface = finish(TypefaceSetting::inDataFolder(m_folder->path())->read());
        const auto spacing = finish(LineSpacingSetting::inDataFolder(m_folder->path())->read());
        // The optional itself is compared, so a read that gave no value fails the check without
        // being dereferenced.
        QCOMPARE(scheme->value, ColourScheme::dark);
        QCOMPARE(typeface->value, ReaderTypeface::standard);
        QCOMPARE(spacing->value, LineSpacing::normal);
        QVERIFY(testing::entriesOf(m_folder->path()).isEmpty());
    }
};

// The settings need an application object but no GUI, so the test also runs without a display.
QTEST_GUILESS_MAIN(ReaderLookTest)
#include "tst_readerlook.moc"
