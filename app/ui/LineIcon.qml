import QtQuick
import Kestrava.Jugend

// A small line icon, drawn as a path on a 24 × 24 grid, in the given colour.
Item {
    id: icon

    // "refresh", "info", "back", "folder", "book", "chevronLeft", "chevronRight", "chevronDown", "check",
    // "textSmaller", "textLarger", "search", "clear", "speak", "speakPause", "download" or "settings"
    required property string name
    property color color: AppTheme.onSurface

    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    readonly property var paths: ({
        refresh: "M 19 12 A 7 7 0 1 1 16.95 7.05 M 19 4 V 8.5 H 14.5",
        info: "M 12 3 A 9 9 0 1 1 11.99 3 M 12 11 V 16.5 M 12 7.5 V 7.9",
        back: "M 20 12 H 4.5 M 10.5 5.5 L 4 12 L 10.5 18.5",
        folder: "M 3 6.5 Q 3 5 4.5 5 H 9.3 L 11.3 7.2 H 19.5 Q 21 7.2 21 8.7 V 18.5 Q 21 20 19.5 20 H 4.5 Q 3 20 3 18.5 Z",
        book: "M 12 7 Q 8 4.5 3 5 V 18.5 Q 8 18 12 20 Q 16 18 21 18.5 V 5 Q 16 4.5 12 7 Z M 12 7 V 20",
        chevronLeft: "M 14.5 6 L 8.5 12 L 14.5 18",
        chevronRight: "M 9.5 6 L 15.5 12 L 9.5 18",
        chevronDown: "M 6 9.5 L 12 15.5 L 18 9.5",
        check: "M 5 12.5 L 10 17.5 L 19 7",
        textSmaller: "M 3.5 18.5 L 8 8 L 12.5 18.5 M 5.4 14.2 H 10.6 M 16 10.5 H 21.5",
        textLarger: "M 2 19.5 L 8.5 4.5 L 15 19.5 M 4.6 13.6 H 12.4 M 16 10.5 H 22 M 19 7.5 V 13.5",
        search: "M 10.5 4 A 6.5 6.5 0 1 1 10.49 4 M 15.3 15.3 L 20 20",
        clear: "M 7 7 L 17 17 M 17 7 L 7 17",
        speak: "M 3.5 9.5 H 7 L 11.5 5.5 V 18.5 L 7 14.5 H 3.5 Z M 15 9 Q 16.8 12 15 15 M 17.8 6.5 Q 21.5 12 17.8 17.5",
        speakPause: "M 3.5 9.5 H 7 L 11.5 5.5 V 18.5 L 7 14.5 H 3.5 Z M 16 8.5 V 15.5 M 20 8.5 V 15.5",
        download: "M 12 4 V 15 M 7 10.5 L 12 15.5 L 17 10.5 M 5 19.5 H 19",
        settings: "M 4 7 H 20 M 4 12 H 20 M 4 17 H 20 M 9 4.5 V 9.5 M 15.5 9.5 V 14.5 M 7.5 14.5 V 19.5"
    })

    PathIcon {
        anchors.fill: parent
        path: icon.paths[icon.name] || ""
        color: icon.color
        strokeWidth: 2
        gridSize: 24
    }
}
