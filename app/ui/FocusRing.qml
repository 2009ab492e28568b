import QtQuick
import Kestrava.Jugend

// The one focus indicator of every control: a light ring around a dark one,
// drawn while the control has the keyboard focus and the keyboard is in use
// (KeyboardFocus), and for as long as the control keeps the focus. Put it
// inside the control; it frames the control's background (or the control)
// `offset` pixels outside of it, or inside for a negative offset.
Item {
    id: ring
    objectName: "focusRing"

    property Item target: parent
    // The shape that the ring follows.
    property Item frame: target && target.background && target.background.radius !== undefined
                         ? target.background : target
    property real offset: 3
    property real frameRadius: frame && frame.radius !== undefined ? frame.radius : 0
    readonly property bool shown: target !== null && target.activeFocus && KeyboardFocus.keyboard
    readonly property real lineWidth: 3
    readonly property real haloWidth: 2

    visible: shown
    // The frame is the ring's parent, or a child of it such as the control's background.
    x: (frame && frame !== parent ? frame.x : 0) - offset - lineWidth
    y: (frame && frame !== parent ? frame.y : 0) - offset - lineWidth
    width: frame ? frame.width + 2 * (offset + lineWidth) : 0
    height: frame ? frame.height + 2 * (offset + lineWidth) : 0
    z: 100
    Accessible.ignored: true

    // A ring over its neighbours: the rows of a list touch each other.
    Binding {
        target: ring.target
        property: "z"
        value: 1
        when: ring.shown
        restoreMode: Binding.RestoreBindingOrValue
    }

    // Drawn by items made when it shows: a screen has many controls, and one has the focus.
    Loader {
        anchors.fill: parent
        active: ring.shown
        sourceComponent: Item {
            Rectangle {
                anchors.fill: parent
                radius: Math.max(0, ring.frameRadius + ring.offset + ring.lineWidth)
                color: "transparent"
                border.width: ring.lineWidth
                border.color: AppTheme.focusRing
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: ring.lineWidth
                radius: Math.max(0, ring.frameRadius + ring.offset)
                color: "transparent"
                border.width: ring.haloWidth
                border.color: AppTheme.focusRingHalo
            }
        }
    }
}
