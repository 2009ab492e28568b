import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A filled button in the theme's primary colour, with an optional line icon
// before its text.
Button {
    id: button

    property string iconName

    font.pixelSize: 12
    font.capitalization: Font.MixedCase
    font.weight: Font.DemiBold
    focusPolicy: Qt.StrongFocus
    leftPadding: 18
    rightPadding: 20
    opacity: enabled ? 1 : 0.5
    Accessible.name: text

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName !== ""
                name: button.iconName
                color: AppTheme.onPrimary
                width: 20
                height: 20
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: AppTheme.onPrimary
                Accessible.ignored: true
            }
        }
    }

    background: Rectangle {
        implicitHeight: 44
        radius: 22
        color: button.pressed ? Qt.darker(AppTheme.primary, 1.15)
                              : (button.hovered ? Qt.lighter(AppTheme.primary, 1.06) : AppTheme.primary)
    }

    FocusRing {}
}
