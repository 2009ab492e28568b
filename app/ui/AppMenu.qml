import QtQuick
import QtQuick.Controls.Material

// A pop-up menu as wide as its longest entry needs, up to the width of the
// window less a margin on either side; only then are entries shortened. It
// stays inside the window.
Menu {
    id: menu

    readonly property real windowMargin: 12
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    readonly property real windowWidth: menu.parent && menu.parent.Window.window ? menu.parent.Window.width : 0

    margins: windowMargin
    width: {
        const wanted = Math.max(menu.implicitWidth, Math.ceil(menu.widestEntry) + menu.leftPadding + menu.rightPadding)
        return menu.windowWidth > 0 ? Math.min(wanted, menu.windowWidth - 2 * menu.windowMargin) : wanted
    }
}
