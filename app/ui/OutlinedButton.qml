import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A light outlined button with an optional line icon before its text.
Button {
    id: button

    property string iconName

    flat: true
    font.pixelSize: 12
    font.capitalization: Font.MixedCase
    focusPolicy: Qt.StrongFocus
    leftPadding: 14
    rightPadding: 16
    Accessible.name: text

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        spacing: 8
        LineIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.iconName !== ""
            name: button.iconName
            width: 20
            height: 20
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: AppTheme.onSurface
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: 20
        color: button.pressed ? AppTheme.pressOverlay : (button.hovered ? AppTheme.hoverOverlay : "transparent")
        border.width: 1
        border.color: AppTheme.outlinedBorder
    }

    FocusRing {}
}
