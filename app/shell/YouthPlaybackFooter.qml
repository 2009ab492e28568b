import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The foot of the home, album and book detail screens: the credits line, with
// the now-playing bar above it once audio plays.
Column {
    id: footer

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
