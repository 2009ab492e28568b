import QtQuick
import Kestrava.Jugend

// The album screen of an entry of the music or stories section; so far the
// frame with cover and title, the player follows.
EntryPage {
    objectName: "albumPlayer"
}
