// The settings as the screens see them: the stored value arrives, a save made
// elsewhere is followed, a value written from QML is saved, and what cannot
// be saved is reported without losing the value.

#include "core/AtomicSave.h"
#include "core/FileSystemError.h"
#include "reading/TypeSizeSetting.h"
#include "settings/AppSettings.h"

#include "support/Completion.h"
#include "support/TestFolder.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;
using testing::finish;

class AppSettingsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString file() const { return m_folder->filePath("Leseschrift.json"); }

private slots:
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    // The default at first, the file's size once it is read, and every save of
    // the store (the reader's keys save there) after it.
    void theTypeSizeFollowsItsStore()
    {
        QVERIFY(testing::writeFile(file(), R"({"pixelSize":24})"));
        const auto store = TypeSizeSetting::onFile(file());
        AppSettings settings({store});
        QSignalSpy changes(&settings, &AppSettings::typeSizeChanged);
        QTRY_COMPARE_WITH_TIMEOUT(settings.typeSize(), 24, 10000);

        QVERIFY(!finish(store->save(14))->error);
        QCOMPARE(settings.typeSize(), 14);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(settings.typeSizes(), QList<int>({14, 16, 18, 21, 24, 28, 32}));
        QCOMPARE(settings.defaultTypeSize(), 18);
    }

    // A step written from QML is saved in the file's format; anything else is refused.
    void aWrittenTypeSizeIsSaved()
    {
        const auto store = TypeSizeSetting::onFile(file());
        AppSettings settings({store});
        settings.setTypeSize(28);
        QCOMPARE(settings.typeSize(), 28);
        QTRY_COMPARE_WITH_TIMEOUT(testing::readFile(file()), QByteArray(R"({"pixelSize":28})"), 10000);

        for (const int noStep : {0, 20, -18, 33}) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Keine Schriftgröße: "));
            settings.setTypeSize(noStep);
            QCOMPARE(settings.typeSize(), 28);
        }
        QCOMPARE(finish(store->read())->value, 28);
    }

    // A failed save keeps the size for this run and says so; without a store
    // (no data folder) a size holds for this run only.
    void whatCannotBeSavedIsReported()
    {
        QVERIFY(testing::writeFile(m_folder->filePath("kein-ordner"), "x"));
        AppSettings settings({TypeSizeSetting::onFile(m_folder->filePath("kein-ordner/Leseschrift.json"))});
        QSignalSpy failures(&settings, &AppSettings::saveFailed);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Einstellung konnte nicht gespeichert werden: "));
        settings.setTypeSize(32);
        QCOMPARE(settings.typeSize(), 32);
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 10000);
        QVERIFY(failures.first().first().toString().startsWith("Einstellung konnte nicht gespeichert werden: "));
        QCOMPARE(settings.typeSize(), 32);
        QCOMPARE(testing::readFile(m_folder->filePath("kein-ordner")), QByteArray("x"));

        AppSettings unsaved({});
        QSignalSpy changes(&unsaved, &AppSettings::typeSizeChanged);
        QCOMPARE(unsaved.typeSize(), 18);
        unsaved.setTypeSize(21);
        QCOMPARE(unsaved.typeSize(), 21);
        QCOMPARE(changes.count(), 1);
    }

    // A store outlives the settings object that watches it.
    void aStoreOutlivesItsWatcher()
    {
        const auto store = TypeSizeSetting::onFile(file());
        {
            AppSettings settings({store});
            QCOMPARE(finish(store->read())->value, 18);
        }
        QVERIFY(!finish(store->save(21))->error);
        QCOMPARE(finish(store->read())->value, 21);
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_appsettings.moc"
