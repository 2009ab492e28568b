import QtQuick
import Kestrava.Jugend

// A message of a screen (the catalog offline, a failed start, a download):
// a text that assistive technology reads out when it appears or changes.
// Where Qt has no announcements it takes the keyboard focus for that
// (KeyboardFocus.announce), with the ring like every control, but Tab does
// not stop at it and goes on from it to the controls around it.
Text {
    id: status

    // Whether a change to a text that is not empty is read out by itself;
    // otherwise the screen calls `announce` when the message appears.
    property bool announceChanges: true

    color: AppTheme.pageText
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Keys.onTabPressed: KeyboardFocus.step(status, true)
    Keys.onBacktabPressed: KeyboardFocus.step(status, false)

    // Once the screen has laid out the message.
    function announce() { later.restart() }

    onTextChanged: if (status.announceChanges && status.text !== "") status.announce()

    Timer {
        id: later
        interval: 0
        onTriggered: KeyboardFocus.announce(status)
    }

    FocusRing {}
}
