import QtQuick
import QtQuick.Shapes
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

    // The rounded outline, half a pixel inside so that the 1 px border is crisp.
    readonly property string outline: {
        const w = width - 1, h = height - 1, r = Math.min(radius, w / 2, h / 2)
        return `M ${0.5 + r} 0.5 H ${0.5 + w - r} A ${r} ${r} 0 0 1 ${0.5 + w} ${0.5 + r} `
             + `V ${0.5 + h - r} A ${r} ${r} 0 0 1 ${0.5 + w - r} ${0.5 + h} `
             + `H ${0.5 + r} A ${r} ${r} 0 0 1 0.5 ${0.5 + h - r} `
             + `V ${0.5 + r} A ${r} ${r} 0 0 1 ${0.5 + r} 0.5 Z`
    }

    Shape {
        anchors.fill: parent
        visible: panel.width > 2 && panel.height > 2

        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: panel.width; y2: panel.height
                GradientStop { position: 0; color: AppTheme.panelTop }
                GradientStop { position: 0.55; color: AppTheme.panelMiddle }
                GradientStop { position: 1; color: AppTheme.panelBottom }
            }
            PathSvg { path: panel.outline }
        }
        ShapePath {
            strokeColor: AppTheme.outline
            strokeWidth: 1
            fillGradient: RadialGradient {
                centerX: panel.width; centerY: 0
                focalX: panel.width; focalY: 0
                centerRadius: Math.max(220, Math.min(panel.width, 900) * 0.55)
                focalRadius: 0
                GradientStop { position: 0; color: AppTheme.panelGlow }
                GradientStop { position: 0.5; color: AppTheme.panelGlowMiddle }
                GradientStop { position: 1; color: AppTheme.panelGlowEnd }
            }
            PathSvg { path: panel.outline }
        }
    }

    Column {
        id: column
        x: panel.inset
        y: panel.inset
        width: panel.width - 2 * panel.inset
    }
}
