import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The application root: the themed frame with its navigation stack, whose
// first page is the home screen. It starts the catalog store when it is set up
// and disposes of it when it goes away.
//
// Its keys: Escape, Backspace and Alt+Left go back where no control takes the
// key (a list closes itself first), Ctrl+Q and Ctrl+W close the window,
// Ctrl+R and F5 refresh the catalog, Ctrl+Shift+T turns "Titel vorlesen" on
// and off. The keyboard focus never stays on
// something hidden: it goes to the heading of the page on top (its
// `focusStart`); a menu that closes gives it back to the control that opened it.
FocusScope {
    id: root

    required property YouthCatalog catalog
    required property BookCache books
    // Where the home screen starts (the shelf, an entry, playing or reading
    // it), and a legal page on top of it.
    property startOptions start

    readonly property string title: "KESTRAVA Dadoro- und Rozidizazeririz"
    readonly property alias navigation: stack

    // The window behind the pages shows the page background from the first frame on.
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "color"
        value: AppTheme.pageBackground
    }

    // One screen back, or one folder level up on the home screen.
    function back() {
        if (stack.busy)
            return false
        if (stack.depth > 1) {
            stack.pop()
            return true
        }
        return stack.currentItem && stack.currentItem.back ? stack.currentItem.back() : false
    }

    Keys.onPressed: event => {
        if (KeyCommands.isBack(event.key, event.modifiers))
            event.accepted = root.back()
    }

    Shortcut {
        sequences: ["Ctrl+Q", "Ctrl+W"]
        context: Qt.WindowShortcut
        onActivated: root.Window.window.close()
    }
    Shortcut {
        sequences: ["Ctrl+R", "F5"]
        context: Qt.WindowShortcut
        onActivated: root.catalog.refreshInBackground()
    }
    // "Titel vorlesen" on and off.
    Shortcut {
        sequence: "Ctrl+Shift+T"
        context: Qt.WindowShortcut
        onActivated: TitleSpeaker.toggle()
    }

    function keepFocusShown() {
        const page = stack.currentItem
        const focused = root.Window.activeFocusItem
        if (!page || stack.busy || !focused)
            return
        // A menu that closed leaves the focus to the window: back to what opened it.
        if (focused === root.Window.contentItem) {
            KeyboardFocus.restore(page, page.focusStart)
            return
        }
        if (!KeyboardFocus.isInside(focused, root))
            return
        if (focused !== page && focused !== stack && focused !== root && KeyboardFocus.isShown(focused))
            return
        if (page.focusStart)
            KeyboardFocus.moveTo(page.focusStart)
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(root.keepFocusShown) }
    }
    Connections {
        target: root.Window.activeFocusItem
        ignoreUnknownSignals: true
        function onVisibleChanged() { Qt.callLater(root.keepFocusShown) }
    }
    Connections {
        target: stack
        function onBusyChanged() { Qt.callLater(root.keepFocusShown) }
    }

    ScreenStack {
        id: stack
        anchors.fill: parent
        focus: true
        initialItem: Home {
            catalog: root.catalog
            books: root.books
            start: root.start
        }
    }

    Component.onCompleted: {
        catalog.startInBackground()
        if (start.readTitles)
            TitleSpeaker.enabled = true
        // Once the stack holds the home screen.
        if (start.legal >= 0)
            Qt.callLater(() => Legal.openLegalDocument(stack, root.start.legal, T.StackView.Immediate))
    }
    Component.onDestruction: catalog.dispose()
}
