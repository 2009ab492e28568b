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
    // Where the home screen starts: a section (-1: the overview) and folder ids within it.
    property int startSection: -1
    property var startFolders: []
    // An entry of the start section to open (its slug), and for a book whether its reader opens too.
    property string startEntry: ""
    property bool startReading: false
    // For an album: whether it starts playing, and whether the home screen shows again once it plays.
    property bool startPlaying: false
    property bool backWhenPlaying: false
    // A legal document (LegalTexts.Document) whose page shows on top of the home screen; -1: none.
    property int startLegal: -1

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
            startSection: root.startSection
            startFolders: root.startFolders
            startEntry: root.startEntry
            startReading: root.startReading
            startPlaying: root.startPlaying
            backWhenPlaying: root.backWhenPlaying
        }
    }

    Component.onCompleted: {
        catalog.startInBackground()
        // Once the stack holds the home screen.
        if (startLegal >= 0)
            Qt.callLater(() => Legal.openLegalDocument(stack, root.startLegal, StackView.Immediate))
    }
    Component.onDestruction: catalog.dispose()
}
