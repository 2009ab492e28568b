import QtQuick
import Kestrava.Jugend

// Keeps the control with the keyboard focus in view of a scrolling page:
// when the focus moves to something inside `flickable` that stands outside
// the visible part, the page scrolls just far enough to show it, and again
// when the page gets lower (the now-playing bar comes in below it).
QtObject {
    id: follow

    required property Flickable flickable
    property real margin: 24

    function reveal(item) {
        const view = follow.flickable
        if (!item || !view || item === view || !KeyboardFocus.isInside(item, view.contentItem))
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y
        const lowest = view.originY - view.topMargin
        const highest = view.originY + view.contentHeight + view.bottomMargin - view.height
        view.contentY = ScrollKeys.revealed(view.contentY, view.height, top, top + item.height,
                                            lowest, highest, follow.margin)
    }

    readonly property Connections watch: Connections {
        target: follow.flickable ? follow.flickable.Window.window : null
        function onActiveFocusItemChanged() { follow.reveal(follow.flickable.Window.activeFocusItem) }
    }
    readonly property Connections lower: Connections {
        target: follow.flickable
        function onHeightChanged() { follow.reveal(follow.flickable.Window.activeFocusItem) }
    }
}
