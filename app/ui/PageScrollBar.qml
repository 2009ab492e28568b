import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The scroll bar of a page: a thin light bar that shows while the page moves
// and fades two and a half seconds later, wider where it can be dragged.
T.ScrollBar {
    id: bar

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: interactive ? 1 : 2
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: bar.interactive ? 13 : 4
        implicitHeight: bar.interactive ? 13 : 4
        color: bar.pressed ? AppTheme.scrollBarPressed
                           : (bar.interactive && bar.hovered ? AppTheme.scrollBarHovered : AppTheme.scrollBar)
        opacity: 0
    }

    background: Rectangle {
        implicitWidth: bar.interactive ? 16 : 4
        implicitHeight: bar.interactive ? 16 : 4
        color: "#0e000000"
        opacity: 0
        visible: bar.interactive
    }

    states: State {
        name: "active"
        when: bar.policy === T.ScrollBar.AlwaysOn || (bar.active && bar.size < 1)
    }
    transitions: [
        Transition {
            to: "active"
            NumberAnimation { targets: [bar.contentItem, bar.background]; property: "opacity"; to: 1 }
        },
        Transition {
            from: "active"
            SequentialAnimation {
                PropertyAction { targets: [bar.contentItem, bar.background]; property: "opacity"; value: 1 }
                PauseAnimation { duration: 2450 }
                NumberAnimation { targets: [bar.contentItem, bar.background]; property: "opacity"; to: 0 }
            }
        }
    ]
}
