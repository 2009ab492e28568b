import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The foot of the home, album and book detail screens: the now-playing bar
// (while something is current) and under it the credits line. It stands in
// the footer of its page, whose Space key the bar takes for play and pause.
Column {
    id: footer

    property Playback playback: Playback
    // The linter of Qt 6.4 cannot resolve the timer singleton as a property type.
    property SleepTimer sleepTimer: SleepTimer // qmllint disable property
    readonly property Item playPauseButton: bar.playPauseButton

    NowPlayingBar {
        id: bar
        width: footer.width
        playback: footer.playback
        sleepTimer: footer.sleepTimer
        keyScope: footer.parent
    }

    Item {
        width: footer.width
        implicitHeight: credits.implicitHeight + 12
        AppCredits {
            id: credits
            x: 8
            y: 6
            width: parent.width - 16
        }
    }
}
