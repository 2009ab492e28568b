import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The foot of the home, album and book detail screens: the now-playing bar
// (while something is current) and under it the credits line.
Column {
    id: footer

    property Playback playback: Playback

    // The bar lies in the audio module, which the album screen has loaded
    // by the time anything plays; it loads with the first play.
    Loader {
        id: bar
        width: footer.width
        active: footer.playback.hasCurrent

        function load() {
            if (active && source.toString() === "")
                setSource(Screens.nowPlayingBar(), { playback: footer.playback })
        }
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
