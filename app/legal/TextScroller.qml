import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A scrolling page of text that takes the keyboard focus and reads by
// keyboard as the book reader does: Up and Down a line, Page Up, Page Down
// and Space a screenful, Home and End to the ends (ScrollKeys).
Flickable {
    id: view

    activeFocusOnTab: true
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Accessible.role: Accessible.Pane
    ScrollBar.vertical: ScrollBar { Accessible.name: "Bildlaufleiste" }

    Keys.onPressed: event => {
        const top = originY - topMargin
        const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
        const target = ScrollKeys.scrolled(event.key, event.modifiers, contentY, top, bottom, height)
        if (target === undefined)
            return
        event.accepted = true
        contentY = target
    }

    FocusRing {
        parent: view
        target: view
        offset: -3
    }
}
