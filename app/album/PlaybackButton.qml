import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A round button of the now-playing bar with a playback icon; its label is
// its tooltip and accessible name. While it is not `available` (no track in
// that direction, or the engine is busy) it is dimmed and says so, and it
// keeps the keyboard focus that it has; pressing it does nothing then.
ToolButton {
    id: button

    required property string iconName
    required property string label
    property int iconSize: 28
    property bool available: true

    enabled: available || activeFocus
    focusPolicy: Qt.StrongFocus
    opacity: available ? 1 : 0.38
    ToolTip.text: label
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 500
    Accessible.name: label
    Accessible.description: available ? "" : "nicht verfügbar"

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // Hover and press only: the keyboard focus has the ring.
    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 48
        radius: height / 2
        color: button.pressed ? AppTheme.pressOverlay : (button.hovered ? AppTheme.hoverOverlay : "transparent")
    }

    contentItem: Item {
        implicitWidth: button.iconSize
        implicitHeight: button.iconSize
        PlaybackIcon {
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            name: button.iconName
        }
    }

    FocusRing {
        frame: button
        offset: -2
        frameRadius: button.height / 2
    }
}
