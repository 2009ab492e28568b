import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The application root: the themed frame with its navigation stack, whose
// first page is the home screen. It starts the catalog store when it is set up
// and disposes of it when it goes away.
Item {
    id: root

    required property YouthCatalog catalog
    required property BookCache books
    // Where the home screen starts (the shelf, an entry, playing or reading
    // it), and a legal page on top of it.
    property startOptions start

    readonly property string title: "KESTRAVA Dadoro- und Rozidizazeririz"
    readonly property alias navigation: stack

    Material.theme: Material.Dark
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.primary
    Material.background: AppTheme.pageBackground
    Material.foreground: AppTheme.onSurface

    // The window behind the pages shows the page background from the first frame on.
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "color"
        value: AppTheme.pageBackground
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Home {
            catalog: root.catalog
            books: root.books
            start: root.start
        }
    }

    Component.onCompleted: {
        catalog.startInBackground()
        // Once the stack holds the home screen.
        if (start.legal >= 0)
            Qt.callLater(() => Legal.openLegalDocument(stack, root.start.legal, StackView.Immediate))
    }
    Component.onDestruction: catalog.dispose()
}
