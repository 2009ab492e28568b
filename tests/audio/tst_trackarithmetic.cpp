/*
 * Runs table-driven checks on the arithmetic that turns a playback position into a track, its
 * neighbour, a title, a time text, a progress value and a slider target. The checks come as pairs
 * of slots: the one ending in _data fills a table of named rows, and its partner runs once per
 * row, fetches the columns and compares the result. The toString overloads come into play on
 * failure, when Qt Test prints the two values.
 */
#include "audio/TrackArithmetic.h"

#include <QTest>

using namespace kestrava;

// The macro specialises a template in the global namespace, so it stands outside kestrava and
// before the first addColumn that uses the type.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace kestrava {

// QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the namespace of
// TrackWindow. Qt Test frees the returned text with delete[], which is why it comes from qstrdup.
char *toString(const TrackWindow &window)
{
    const QString end = window.endMs ? QString::number(*window.endMs) : QStringLiteral("none");
    // qPrintable points into a temporary that dies at the end of this statement, so the text is
    // copied within the same expression. An open last track reads {index 3, start 180000, end
    // none}.
    return qstrdup(
        qPrintable(QStringLiteral("{index %1, start %2, end %3}").arg(window.index).arg(window.startMs).arg(end)));
}

char *toString(const TrackTarget &target)
{
    return qstrdup(qPrintable(QStringLiteral("%1 @ %2").arg(target.source.url.toString()).arg(target.startMs)));
}

} // namespace kestrava

namespace {

// Qt Test checks the type of a value streamed into a row against its column. A bare std::nullopt
// has a type of its own, so rows need this typed constant.
constexpr std::optional<qint64> none = std::nullopt;

AudioSource sourceWithTracks(const QString &url, QList<qint64> starts, std::optional<qint64> durationMs = none)
{
    AudioSource source;
    source.url = QUrl(url);
    source.durationMs = durationMs;
    // Titles count from one while indexes count from zero: the track at index 2 is called Track 3,
    // which the title test relies on.
    for (int i = 0; i < starts.size(); ++i)
        source.tracks.append({starts[i], QStringLiteral("Track %1").arg(i + 1)});
    return source;
}

// File 1 with three tracks, file 2 without, file 3 with two tracks starting late.
QList<AudioSource> album()
{
    // The third file has 10 seconds before its first track, so position 0 there belongs to no
    // track. The second file has neither tracks nor a known length.
    return {
        sourceWithTracks("https://kestrava.example/eins.mp3", {0, 60'000, 120'000}, 180'000),
        sourceWithTracks("https://kestrava.example/zwei.mp3", {}),
        sourceWithTracks("https://kestrava.example/drei.mp3", {10'000, 50'000}, 90'000),
    };
}

} // namespace

class TrackArithmeticTest : public QObject
{
    Q_OBJECT

private slots:
    void trackWindowFindsTheTrackAtThePosition_data();
    void trackWindowFindsTheTrackAtThePosition();
    void adjacentTrackStepsTrackByTrackAndAcrossFiles_data();
    void adjacentTrackStepsTrackByTrackAndAcrossFiles();
    void currentTrackTitleFallsBackStepByStep_data();
    void currentTrackTitleFallsBackStepByStep();
    void timeReadsMinutesAndTwoDigitSeconds_data();
    void timeReadsMinutesAndTwoDigitSeconds();
    void progressIsRelativeToTheTrack_data();
    void progressIsRelativeToTheTrack();
    void sliderMapsBackIntoTheTrack_data();
    void sliderMapsBackIntoTheTrack();
};

void TrackArithmeticTest::trackWindowFindsTheTrackAtThePosition_data()
{
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<std::optional<qint64>>("total");
    QTest::addColumn<TrackWindow>("expected");

    const QList<qint64> four{0, 60'000, 120'000, 180'000};
    QTest::newRow("no tracks, total known")
        << QList<qint64>{} << qint64(5'000) << std::optional<qint64>(9'000) << TrackWindow{-1, 0, 9'000};
    QTest::newRow("no tracks, no total") << QList<qint64>{} << qint64(5'000) << none << TrackWindow{-1, 0, none};
    // The stretch before the first track has index -1, as a file without tracks does, but it ends
    // at that track's start, 12,000, and not at the total of 60,000.
    QTest::newRow("before the first track")
        << QList<qint64>{12'000, 30'000} << qint64(0) << std::optional<qint64>(60'000) << TrackWindow{-1, 0, 12'000};
    // A start belongs to its own track and an end does not: 120,000 gives index 2, and 119,999
    // still gives index 1. Both windows get their end from the next start, so no total is needed.
    QTest::newRow("exactly on the third start") << four << qint64(120'000) << none << TrackWindow{2, 120'000, 180'000};
    QTest::newRow("just before the third start") << four << qint64(119'999) << none << TrackWindow{1, 60'000, 120'000};
    QTest::newRow("last track ends with the total")
        << four << qint64(200'000) << std::optional<qint64>(240'000) << TrackWindow{3, 180'000, 240'000};
    QTest::newRow("last track without total") << four << qint64(200'000) << none << TrackWindow{3, 180'000, none};
    // Indexes 1 and 2 both start at 5,000. The last track starting at or before 6,000 wins, so the
    // window runs from 5,000 to 9,000 with index 2.
    QTest::newRow("shared start: the later track")
        << QList<qint64>{0, 5'000, 5'000, 9'000} << qint64(6'000) << none << TrackWindow{2, 5'000, 9'000};
}

void TrackArithmeticTest::trackWindowFindsTheTrackAtThePosition()
{
    QFETCH(QList<qint64>, starts);
    QFETCH(qint64, position);
    QFETCH(std::optional<qint64>, total);
    QFETCH(TrackWindow, expected);

    QCOMPARE(trackWindow(sourceWithTracks("https://kestrava.example/a.mp3", starts), position, total), expected);
}

void TrackArithmeticTest::adjacentTrackStepsTrackByTrackAndAcrossFiles_data()
{
    QTest::addColumn<QString>("playing");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("forward");
    // Empty when there is no target.
    QTest::addColumn<QString>("targetUrl");
    QTest::addColumn<qint64>("targetStart");

    const QString one = "https://kestrava.example/eins.mp3";
    const QString two = "https://kestrava.example/zwei.mp3";
    const QString three = "https://kestrava.example/drei.mp3";
    QTest::newRow("next track in the file") << one << qint64(70'000) << true << one << qint64(120'000);
    QTest::newRow("back goes to the previous track, not to this one's start")
        << one << qint64(70'000) << false << one << qint64(0);
    QTest::newRow("last track crosses to the next file") << one << qint64(150'000) << true << two << qint64(0);
    QTest::newRow("first track of the first file") << one << qint64(10'000) << false << QString() << qint64(0);
    // A file without tracks counts as one single step. Going forward from it lands on the next
    // file's first track at 10,000, not at the start of that file.
    QTest::newRow("file without tracks to the first track of the next")
        << two << qint64(5'000) << true << three << qint64(10'000);
    QTest::newRow("back enters the previous file at its last track")
        << two << qint64(5'000) << false << one << qint64(120'000);
    // Position 0 is in the gap before 10,000. Forward stays in the file and goes to its first
    // track, while back leaves for the previous file.
    QTest::newRow("before the first track, forward") << three << qint64(0) << true << three << qint64(10'000);
    QTest::newRow("before the first track, back") << three << qint64(0) << false << two << qint64(0);
    QTest::newRow("first track back to a file without tracks") << three << qint64(20'000) << false << two << qint64(0);
    QTest::newRow("last track of the last file: no wrap-around")
        << three << qint64(60'000) << true << QString() << qint64(0);
    QTest::newRow("playing file not in the album, forward")
        << "https://kestrava.example/fremd.mp3" << qint64(0) << true << QString() << qint64(0);
    QTest::newRow("playing file not in the album, back")
        << "https://kestrava.example/fremd.mp3" << qint64(0) << false << QString() << qint64(0);
}

void TrackArithmeticTest::adjacentTrackStepsTrackByTrackAndAcrossFiles()
{
    QFETCH(QString, playing);
    QFETCH(qint64, position);
    QFETCH(bool, forward);
    QFETCH(QString, targetUrl);
    QFETCH(qint64, targetStart);

    const QList<AudioSource> sources = album();
    const std::optional<TrackTarget> target = adjacentTrack(sources, QUrl(playing), position, forward);
    if (targetUrl.isEmpty()) {
        QCOMPARE(target, std::nullopt);
        return;
    }
    QVERIFY(target);
    // Rows must use a targetUrl found in album, because the result is dereferenced next.
    const auto source = std::find_if(sources.begin(), sources.end(),
                                     [&](const AudioSource &s) { return s.url == QUrl(targetUrl); });
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(*target, (TrackTarget{*source, targetStart}));
}

void TrackArithmeticTest::currentTrackTitleFallsBackStepByStep_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<QString>>("sourceTitle");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("expected");

    const std::optional<QString> noTitle;
    // Position 130,000 is past the third start at 120,000, so the track's title wins over the
    // source title. The other rows use 500, which lies before the first start at 12,000.
    QTest::newRow("the track at the position")
        << "https://kestrava.example/a.mp3" << std::optional<QString>("Album") << qint64(130'000) << "Track 3";
    QTest::newRow("before the first track: the trimmed source title")
        << "https://kestrava.example/a.mp3" << std::optional<QString>("  Kapitel eins \n") << qint64(500)
        << "Kapitel eins";
    // A title of spaces counts as missing. The name then comes from the last part of the path,
    // with %20 decoded and the ending removed although it is in capitals.
    QTest::newRow("blank title: the decoded file name without .MP3")
        << "https://kestrava.example/hoeren/Folge%201.MP3" << std::optional<QString>("   ") << qint64(500) << "Folge 1";
    QTest::newRow("only one .mp3 is removed")
        << "https://kestrava.example/ende.mp3.mp3" << noTitle << qint64(500) << "ende.mp3";
    // The path has to be split before it is decoded. Decoding first would turn a%2Fb.mp3 into two
    // parts and leave only b.
    QTest::newRow("an encoded slash belongs to the name")
        << "https://kestrava.example/a%2Fb.mp3" << noTitle << qint64(500) << "a/b";
    QTest::newRow("path ends in a slash: the fallback")
        << "https://kestrava.example/hoeren/" << noTitle << qint64(500) << "Das Album";
    QTest::newRow("nothing but .mp3: the fallback")
        << "https://kestrava.example/.mp3" << noTitle << qint64(500) << "Das Album";
    QTest::newRow("no path: the fallback") << "https://kestrava.example" << noTitle << qint64(500) << "Das Album";
}

void TrackArithmeticTest::currentTrackTitleFallsBackStepByStep()
{
    QFETCH(QString, url);
    QFETCH(std::optional<QString>, sourceTitle);
    QFETCH(qint64, position);
    QFETCH(QString, expected);

    AudioSource source = sourceWithTracks(url, {12'000, 60'000, 120'000});
    source.title = sourceTitle;
    QCOMPARE(currentTrackTitle(source, position, "Das Album"), expected);
}

void TrackArithmeticTest::timeReadsMinutesAndTwoDigitSeconds_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("five seconds") << qint64(5'000) << "0:05";
    // Part seconds are dropped, not rounded: 59,999 ms stays at 0:59.
    QTest::newRow("just under a minute") << qint64(59'999) << "0:59";
    QTest::newRow("one minute") << qint64(60'000) << "1:00";
    QTest::newRow("3:07") << qint64(187'000) << "3:07";
    QTest::newRow("one hour has no hour part") << qint64(3'600'000) << "60:00";
    QTest::newRow("61:40") << qint64(3'700'000) << "61:40";
}

void TrackArithmeticTest::timeReadsMinutesAndTwoDigitSeconds()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, expected);

    QCOMPARE(_time(milliseconds), expected);
}

void TrackArithmeticTest::progressIsRelativeToTheTrack_data()
{
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<std::optional<qint64>>("total");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("elapsedText");
    QTest::addColumn<QString>("lengthText");

    const QList<qint64> four{0, 60'000, 120'000, 180'000};
    QTest::newRow("third track") << four << std::optional<qint64>(240'000) << qint64(135'000) << qint64(60'000)
                                 << qint64(15'000) << 0.25 << "0:15"
                                 << "1:00";
    // A length of 0 stands for unknown. The fraction is then 0.0, while the elapsed time is still
    // counted from the start at 180,000.
    QTest::newRow("last track without a known length")
        << four << none << qint64(200'000) << qint64(0) << qint64(20'000) << 0.0 << "0:20" << missingTimeText();
    // Elapsed time is held between 0 and the length: 4,000 of 3,000 becomes 3,000 with fraction
    // 1.0, and -500 in the next row becomes 0.
    QTest::newRow("position past the reported length") << QList<qint64>{} << std::optional<qint64>(3'000)
                                                       << qint64(4'000) << qint64(3'000) << qint64(3'000) << 1.0 << "0:03"
                                                       << "0:03";
    QTest::newRow("negative position") << QList<qint64>{} << std::optional<qint64>(10'000) << qint64(-500)
                                       << qint64(10'000) << qint64(0) << 0.0 << "0:00"
                                       << "0:10";
}

void TrackArithmeticTest::progressIsRelativeToTheTrack()
{
    QFETCH(QList<qint64>, starts);
    QFETCH(std::optional<qint64>, total);
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(qint64, elapsed);
    QFETCH(double, fraction);
    QFETCH(QString, elapsedText);
    QFETCH(QString, lengthText);

    const TrackProgress progress = trackProgress(sourceWithTracks("https://kestrava.example/a.mp3", starts), position,
                                                 total);
    QCOMPARE(progress.lengthMs, length);
    QCOMPARE(progress.elapsedMs, elapsed);
    QCOMPARE(progress.fraction, fraction);
    QCOMPARE(progress.elapsedText(), elapsedText);
    QCOMPARE(progress.lengthText(), lengthText);
}

void TrackArithmeticTest::sliderMapsBackIntoTheTrack_data()
{
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<double>("slider");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QString>("spoken");

    // A 30-second track from 60 s to 90 s, and a 4-minute track.
    const QList<qint64> thirty{0, 60'000, 90'000};
    const QList<qint64> fourMinutes{0, 240'000, 300'000};
    // The end at 90,000 already belongs to the next track, so the target stops one millisecond
    // short. The spoken text uses the full 30,000 ms; 29,999 would read 0:29.
    QTest::newRow("right end stays inside the track") << thirty << qint64(70'000) << 1.0 << qint64(89'999) << "0:30";
    QTest::newRow("left end is the track's start") << thirty << qint64(70'000) << 0.0 << qint64(60'000) << "0:00";
    QTest::newRow("half rounds away from zero") << thirty << qint64(70'000) << 0.5 << qint64(75'000) << "0:15";
    QTest::newRow("middle of a four-minute track") << fourMinutes << qint64(1'000) << 0.5 << qint64(120'000) << "2:00";
}

void TrackArithmeticTest::sliderMapsBackIntoTheTrack()
{
    QFETCH(QList<qint64>, starts);
    QFETCH(qint64, position);
    QFETCH(double, slider);
    QFETCH(qint64, target);
    QFETCH(QString, spoken);

    const AudioSource source = sourceWithTracks("https://kestrava.example/a.mp3", starts);
    const TrackProgress progress = trackProgress(source, position, std::nullopt);
    QCOMPARE(progress.positionAt(slider), target);
    // Feeding the target back must give the window it came from, so a slider seek stays in its
    // track.
    QCOMPARE(trackWindow(source, target, std::nullopt), progress.window);
    QCOMPARE(progress.spokenValue(slider), spoken);
}

// No application object is created, since the tests call plain functions on values. The moc
// include has to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_APPLESS_MAIN(TrackArithmeticTest)

#include "tst_trackarithmetic.moc"
