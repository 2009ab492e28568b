import QtQuick
import QtQuick.Controls.Material
import QtQuick.Shapes
import Kestrava.Jugend

// A circular progress indicator: an arc that fills with `value` (0 to 1), or
// a spinning one while the value is not known.
Item {
    id: indicator

    property bool known: false
    property real value: 0

    implicitWidth: 48
    implicitHeight: 48
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Fortschritt"

    BusyIndicator {
        anchors.fill: parent
        visible: !indicator.known
        running: visible
        Material.accent: AppTheme.primary
        Accessible.ignored: true
    }

    Shape {
        anchors.fill: parent
        visible: indicator.known
        ShapePath {
            strokeColor: AppTheme.faintLine
            strokeWidth: 4
            fillColor: "transparent"
            PathAngleArc {
                centerX: indicator.width / 2
                centerY: indicator.height / 2
                radiusX: indicator.width / 2 - 4
                radiusY: indicator.height / 2 - 4
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: AppTheme.primary
            strokeWidth: 4
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: indicator.width / 2
                centerY: indicator.height / 2
                radiusX: indicator.width / 2 - 4
                radiusY: indicator.height / 2 - 4
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, indicator.value))
            }
        }
    }
}
