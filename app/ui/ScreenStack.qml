import QtQuick
import QtQuick.Templates as T

// The navigation stack of the application's screens: a pushed screen slides
// in from the right while the one below slides away to the left and fades,
// and the other way round when it is popped.
T.StackView {
    id: stack

    // A half width of slide and a fade, in a fifth of a second.
    readonly property real slide: (mirrored ? -0.5 : 0.5) * width

    popEnter: Transition {
        NumberAnimation { property: "x"; from: -stack.slide; to: 0; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    popExit: Transition {
        NumberAnimation { property: "x"; from: 0; to: stack.slide; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    pushEnter: Transition {
        NumberAnimation { property: "x"; from: stack.slide; to: 0; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    pushExit: Transition {
        NumberAnimation { property: "x"; from: 0; to: -stack.slide; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    // A replaced screen goes as a pushed one would.
    replaceEnter: Transition {
        NumberAnimation { property: "x"; from: stack.slide; to: 0; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        NumberAnimation { property: "x"; from: 0; to: -stack.slide; duration: 200; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
}
