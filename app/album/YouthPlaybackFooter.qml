import QtQuick
import Kestrava.Jugend

// The foot of the home, album and book detail screens: the now-playing bar
// (while something is current) and under it the credits line. It stands in
// the footer of its page, whose Space key the bar takes for play and pause.
Column {
    id: footer

    property Playback playback: Playback
    // The linter of Qt 6.4 cannot resolve the timer singleton as a property type.
    property SleepTimer sleepTimer: SleepTimer // qmllint disable property
    readonly property Item playPauseButton: bar.item ? bar.item.playPauseButton : null

    // The bar lies in the audio module, which the album screen has loaded
    // by the time anything plays; it loads with the first play.
    Loader {
        id: bar
        width: footer.width
        active: footer.playback.hasCurrent

        function load() {
            if (active && source.toString() === "")
                setSource(Screens.nowPlayingBar(), { playback: footer.playback, sleepTimer: footer.sleepTimer })
        }
        // Its Space key is the page's, wherever the footer stands.
        onLoaded: item.keyScope = Qt.binding(() => footer.parent)
        onActiveChanged: load()
        Component.onCompleted: load()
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
