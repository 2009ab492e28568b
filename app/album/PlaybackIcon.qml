import QtQuick
import QtQuick.Shapes
import Kestrava.Jugend

// A filled playback icon on a 24 × 24 grid, in the given colour.
Shape {
    id: icon

    // "play", "pause", "previous", "next", "album", "sleep" or "check"
    required property string name
    property color color: AppTheme.onSurface

    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    readonly property var paths: ({
        play: "M 8 5 V 19 L 19 12 Z",
        pause: "M 6 5 H 10 V 19 H 6 Z M 14 5 H 18 V 19 H 14 Z",
        previous: "M 6 6 H 8 V 18 H 6 Z M 9.5 12 L 18 6 V 18 Z",
        next: "M 16 6 H 18 V 18 H 16 Z M 6 6 L 14.5 12 L 6 18 Z",
        // A disc with a ring and a centre.
        album: "M 12 2 A 10 10 0 1 0 12 22 A 10 10 0 1 0 12 2 Z "
             + "M 12 7.5 A 4.5 4.5 0 1 0 12 16.5 A 4.5 4.5 0 1 0 12 7.5 Z "
             + "M 12 10.5 A 1.5 1.5 0 1 0 12 13.5 A 1.5 1.5 0 1 0 12 10.5 Z",
        // A crescent moon: a disc with a smaller one cut out at its upper right.
        sleep: "M 10.26 3.17 A 9 9 0 1 0 20.83 13.74 A 7.5 7.5 0 0 1 10.26 3.17 Z",
        check: "M 9 16.2 L 4.8 12 L 3.4 13.4 L 9 19 L 21 7 L 19.6 5.6 Z"
    })

    ShapePath {
        strokeColor: "transparent"
        fillColor: icon.color
        fillRule: ShapePath.OddEvenFill
        scale: Qt.size(icon.width / 24, icon.height / 24)
        PathSvg { path: icon.paths[icon.name] || "" }
    }
}
