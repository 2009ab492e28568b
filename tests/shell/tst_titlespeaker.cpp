// "Titel vorlesen" in an offscreen window of the application's own controls,
// on a speech engine that the test scripts: the names said for the keyboard
// focus and for the pointer at rest, the name that stops when they move on,
// the silence while other sound plays, and the key that turns it on and off.

#include "core/SoundTurn.h"
#include "shell/TitleSpeaker.h"
#include "support/ApplicationModules.h"
#include "support/ScriptedSpeech.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace kestrava;
using ::testing::ScriptedSpeech;

namespace {

const char scene[] = R"(
import QtQuick
import Kestrava.Jugend

Column {
    width: 600
    spacing: 10
    Heading { objectName: "heading"; text: "Hörgeschichten"; focus: true }
    Card { objectName: "card"; width: 300; label: "Fuchs Fridolin und die Laterne"; cardColor: "#FFDA84" }
    OutlinedButton { objectName: "folder"; text: "Zum Einschlafen"; iconName: "folder" }
    Text { objectName: "plain"; text: "Nur ein Text"; focus: false; activeFocusOnTab: true }
}
)";

} // namespace

class TitleSpeakerTest : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
    ScriptedSpeech m_speech;
    SoundTurn m_turn;
    std::unique_ptr<TitleSpeaker> m_speaker;

    QQuickItem *find(const char *name) const { return m_root->findChild<QQuickItem *>(QString::fromLatin1(name)); }

    // Where the pointer rests on `item`, in the window.
    QPoint centreOf(const char *name) const
    {
        QQuickItem *item = find(name);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private slots:
    void initTestCase()
    {
        ::testing::registerApplicationModules();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(scene, QUrl());
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_root, qPrintable(component.errorString()));
        m_root->setParentItem(m_window.contentItem());
        m_window.resize(640, 480);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void init()
    {
        m_speaker = std::make_unique<TitleSpeaker>();
        m_speaker->setEngine(&m_speech);
        m_speaker->setTurn(&m_turn);
        m_speech.said.clear();
        m_speech.stops = 0;
        m_turn.setSounding(SoundTurn::Sound::playback, false);
        m_window.requestActivate();
        find("plain")->forceActiveFocus();
    }

    void cleanup() { m_speaker.reset(); }

    void offUntilTurnedOn()
    {
        QTest::keyClick(&m_window, Qt::Key_Shift);
        find("card")->forceActiveFocus(Qt::TabFocusReason);
        QTest::mouseMove(&m_window, centreOf("folder"));
        QTest::qWait(2 * int(TitleSpeaker::restTime.count()));
        QVERIFY(m_speech.said.isEmpty());

        m_speaker->toggle();
        QVERIFY(m_speaker->enabled());
        QCOMPARE(m_speech.said, QStringList{"Titel vorlesen an"});
        m_speaker->toggle();
        QVERIFY(!m_speaker->enabled());
        QCOMPARE(m_speech.said.back(), QString("Titel vorlesen aus"));
    }

    // The focus on a card, a folder button and a heading says their names; on a
    // plain text it says nothing and stops the name before.
    void saysTheNameThatTakesTheFocus()
    {
        m_speaker->setEnabled(true);
        QTest::keyClick(&m_window, Qt::Key_Shift);
        find("card")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(m_speech.said, QStringList{"Fuchs Fridolin und die Laterne"});
        find("folder")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(m_speech.said.back(), QString("Zum Einschlafen"));
        find("heading")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(m_speech.said.back(), QString("Hörgeschichten"));
        QVERIFY(m_speech.speaking());

        const int stops = m_speech.stops;
        find("plain")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(m_speech.said.size(), 3);
        QCOMPARE(m_speech.stops, stops + 1);
        QVERIFY(!m_speech.speaking());
    }

    // The pointer at rest on a card says its name once; moving off stops it.
    void saysTheNameThatThePointerRestsOn()
    {
        m_speaker->setEnabled(true);
        QTest::mouseMove(&m_window, centreOf("card"));
        QTRY_COMPARE(m_speech.said, QStringList{"Fuchs Fridolin und die Laterne"});
        QTest::mouseMove(&m_window, centreOf("card") + QPoint(5, 0));
        QTest::qWait(2 * int(TitleSpeaker::restTime.count()));
        QCOMPARE(m_speech.said.size(), 1);

        QTest::mouseMove(&m_window, centreOf("folder"));
        QVERIFY(!m_speech.speaking());
        QTRY_COMPARE(m_speech.said.back(), QString("Zum Einschlafen"));
        // Nowhere in particular: silence.
        QTest::mouseMove(&m_window, QPoint(620, 460));
        QVERIFY(!m_speech.speaking());
        QTest::qWait(2 * int(TitleSpeaker::restTime.count()));
        QCOMPARE(m_speech.said.size(), 2);
    }

    // While other sound plays no name is said; a sound that begins ends the name.
    void silentWhileOtherSoundPlays()
    {
        m_speaker->setEnabled(true);
        QTest::keyClick(&m_window, Qt::Key_Shift);
        find("card")->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(m_speech.speaking());
        m_turn.setSounding(SoundTurn::Sound::playback, true);
        QVERIFY(!m_speech.speaking());

        find("folder")->forceActiveFocus(Qt::TabFocusReason);
        QTest::mouseMove(&m_window, centreOf("card"));
        QTest::qWait(2 * int(TitleSpeaker::restTime.count()));
        QCOMPARE(m_speech.said, QStringList{"Fuchs Fridolin und die Laterne"});

        m_turn.setSounding(SoundTurn::Sound::playback, false);
        find("heading")->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(m_speech.said.back(), QString("Hörgeschichten"));
    }
};

QTEST_MAIN(TitleSpeakerTest)
#include "tst_titlespeaker.moc"
