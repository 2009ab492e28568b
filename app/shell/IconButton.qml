import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A title bar button that shows a line icon, with its label as tooltip and
// accessible name.
ToolButton {
    id: button

    required property string iconName
    required property string label

    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4
    ToolTip.text: label
    ToolTip.visible: hovered || visualFocus
    ToolTip.delay: 500
    Accessible.name: label

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        LineIcon {
            anchors.centerIn: parent
            name: button.iconName
            color: AppTheme.titleBarForeground
        }
    }
}
