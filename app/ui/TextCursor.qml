import QtQuick
import Kestrava.Jugend

// The text cursor of an input field: a bar in the theme's primary colour
// that blinks while the field has the keyboard focus and stays on while the
// cursor moves.
Rectangle {
    id: cursor

    color: AppTheme.primary
    width: 2
    visible: parent.activeFocus && !parent.readOnly && parent.selectionStart === parent.selectionEnd

    Connections {
        target: cursor.parent
        function onCursorPositionChanged() {
            cursor.opacity = 1
            blink.restart()
        }
    }

    Timer {
        id: blink
        running: cursor.parent.activeFocus && !cursor.parent.readOnly && interval !== 0
        repeat: true
        interval: Qt.styleHints.cursorFlashTime / 2
        onTriggered: cursor.opacity = cursor.opacity === 0 ? 1 : 0
        onRunningChanged: cursor.opacity = 1
    }
}
