import QtQuick
import Kestrava.Jugend

// A framed box for the main content of a screen: rounded, with a thin outline,
// a dark violet-to-teal diagonal gradient and a violet glow in the top right
// corner. Its children stand in a column inset from the edges.
Item {
    id: panel

    default property alias content: column.data
    // The content's distance from the edges, by the window's width.
    readonly property real inset: windowWidth >= 600 ? 37 : 18
    readonly property real windowWidth: Window.window ? Window.width : width
    readonly property real radius: 26

    implicitHeight: column.implicitHeight + 2 * inset

    readonly property real glowRadius: Math.max(220, Math.min(width, 900) * 0.55)

    // The diagonal gradient: in the straight middle a gradient rectangle turned
    // along the panel's diagonal, as long as the diagonal and covering the
    // whole panel, so that any height of panel has it, with the glow of the top
    // right corner over it; the rounded ends painted with both.
    Item {
        id: fill
        visible: panel.width > 2 && panel.height > 2
        y: panel.radius
        width: panel.width
        height: Math.max(0, panel.height - 2 * panel.radius)
        clip: true

        Rectangle {
            readonly property real diagonal: Math.sqrt(panel.width * panel.width + panel.height * panel.height)
            // The rectangle turns around the middle of its top edge, which lies on the panel's top left corner.
            x: -width / 2
            y: -fill.y
            width: diagonal > 0 ? 2 * panel.width * panel.height / diagonal : 0
            height: diagonal
            transformOrigin: Item.Top
            rotation: diagonal > 0 ? -Math.asin(panel.width / diagonal) * 180 / Math.PI : 0
            antialiasing: false
            gradient: Gradient {
                GradientStop { position: 0; color: AppTheme.panelTop }
                GradientStop { position: 0.55; color: AppTheme.panelMiddle }
                GradientStop { position: 1; color: AppTheme.panelBottom }
            }
        }
    }
    PanelPaint {
        visible: fill.visible
        kind: PanelPaint.Glow
        x: Math.max(0, panel.width - panel.glowRadius)
        y: fill.y
        width: panel.width - x
        height: Math.max(0, Math.min(panel.glowRadius, fill.y + fill.height) - y)
        panelWidth: panel.width
        panelHeight: panel.height
        glowRadius: panel.glowRadius
    }
    Repeater {
        // The top and the bottom end.
        model: 2
        PanelPaint {
            required property int index
            visible: fill.visible
            y: index === 0 ? 0 : fill.y + fill.height
            width: panel.width
            height: index === 0 ? Math.min(panel.radius, panel.height) : panel.height - y
            panelWidth: panel.width
            panelHeight: panel.height
            radius: panel.radius
            glowRadius: panel.glowRadius
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: fill.visible
        radius: panel.radius
        color: "transparent"
        border.width: 1
        border.color: AppTheme.outline
    }

    Column {
        id: column
        x: panel.inset
        y: panel.inset
        width: panel.width - 2 * panel.inset
    }
}
