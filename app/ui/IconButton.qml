import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// A title bar button that shows a line icon, with its label as tooltip and
// accessible name. While it is not `available` it is dimmed and says so (or
// says `detail`, the reason, in the tooltip too), and it keeps the keyboard
// focus that it has; the actions behind it do nothing then.
T.ToolButton {
    id: button

    required property string iconName
    required property string label
    property bool available: true
    property string detail: ""

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6

    enabled: available || activeFocus
    focusPolicy: Qt.StrongFocus
    opacity: available ? 1 : 0.4
    T.ToolTip.text: detail === "" ? label : label + ": " + detail
    T.ToolTip.visible: hovered || visualFocus
    T.ToolTip.delay: 500
    Accessible.name: label
    Accessible.description: detail !== "" ? detail : (available ? "" : "nicht verfügbar")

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
        implicitWidth: 24
        implicitHeight: 24
        LineIcon {
            anchors.centerIn: parent
            name: button.iconName
            color: AppTheme.titleBarForeground
        }
    }

    FocusRing {
        frame: button
        offset: -2
        frameRadius: button.height / 2
    }
}
