/*
 * Pins how appDataDirectory chooses its base folder: LOCALAPPDATA first, then HOME, then
 * USERPROFILE, and a FileSystemError when none of them is set. A variable counts as soon as it is
 * present, even if empty. The table and the failure case pass an Environment of their own, so the
 * machine's variables cannot affect them; the last case alone reads the process environment.
 */
#include "core/DataFolder.h"
#include "core/FileSystemError.h"

#include <QTest>

using kestrava::Environment;

class DataFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void resolvesFromTheEnvironment_data()
    {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("expected");

        // LOCALAPPDATA gets just the application folder appended, while the other two bases also
        // get /AppData/Local in between.
        QTest::newRow("LOCALAPPDATA wins over everything")
            << Environment{{"LOCALAPPDATA", "C:\\Users\\kim\\AppData\\Local"},
                           {"HOME", "/home/kim"},
                           {"USERPROFILE", "C:\\Users\\kim"}}
            << "C:\\Users\\kim\\AppData\\Local/kestrava-jugend";
        QTest::newRow("HOME wins over USERPROFILE")
            << Environment{{"HOME", "/home/kim"}, {"USERPROFILE", "C:\\Users\\kim"}}
            << "/home/kim/AppData/Local/kestrava-jugend";
        QTest::newRow("only USERPROFILE")
            << Environment{{"USERPROFILE", "C:\\Users\\kim"}} << "C:\\Users\\kim/AppData/Local/kestrava-jugend";
        QTest::newRow("empty LOCALAPPDATA is used as it is")
            << Environment{{"LOCALAPPDATA", ""}, {"HOME", "/home/kim"}} << "/kestrava-jugend";
        QTest::newRow("empty HOME still shadows USERPROFILE")
            << Environment{{"HOME", ""}, {"USERPROFILE", "C:\\Users\\kim"}} << "/AppData/Local/kestrava-jugend";
    }

    void resolvesFromTheEnvironment()
    {
        QFETCH(Environment, environment);
        QFETCH(QString, expected);
        QCOMPARE(kestrava::appDataDirectory(environment), expected);
    }

    void failsWithoutAnyBase()
    {
        try {
            kestrava::appDataDirectory(Environment{{"PATH", "/usr/bin"}});
            QFAIL("expected an error");
        } catch (const kestrava::FileSystemError &error) {
            QCOMPARE(error.message(), QStringLiteral("Benutzerordner nicht verfügbar"));
            QVERIFY(error.path().isEmpty());
        }
    }

    void processEnvironmentIsReadOnce()
    {
        // This has to come before the process's first call without an argument: that call fixes
        // the value, and the second qputenv then changes nothing.
        qputenv("LOCALAPPDATA", "/first");
        QCOMPARE(kestrava::appDataDirectory(), QStringLiteral("/first/kestrava-jugend"));
        qputenv("LOCALAPPDATA", "/somewhere/else");
        QCOMPARE(kestrava::appDataDirectory(), QStringLiteral("/first/kestrava-jugend"));
    }
};

QTEST_GUILESS_MAIN(DataFolderTest)
#include "tst_datafolder.moc"
