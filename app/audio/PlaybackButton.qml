import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A round button of the now-playing bar with a playback icon; its label is
// its tooltip and accessible name.
ToolButton {
    id: button

    required property string iconName
    required property string label
    property int iconSize: 28

    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.38
    ToolTip.text: label
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 500
    Accessible.name: label

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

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
}
