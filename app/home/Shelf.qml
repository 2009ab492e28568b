import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// One folder level of a section's shelf: the way back up, the folder's title,
// its subfolders and the cards of the entries filed in it.
Column {
    id: shelf

    required property HomeState homeState
    signal openEntry(var entry)

    readonly property int section: homeState.section
    readonly property Item heading: heading

    // Opens a subfolder; the keyboard focus goes to its title, since its button goes.
    function openFolder(index) {
        shelf.homeState.openFolder(index)
        KeyboardFocus.moveTo(heading)
    }

    // Goes up one level; the keyboard focus goes to the button of the folder that was left.
    function goBack() {
        const left = shelf.homeState.shelfTitle
        shelf.homeState.goBack()
        const index = shelf.homeState.folderNames.indexOf(left)
        KeyboardFocus.moveTo(index >= 0 ? folderButtons.itemAt(index) : heading)
    }

    // The shelf's buttons without the Material insets, so that the gaps
    // between them (and to the title and the cards) are the visible ones.
    component ShelfButton: OutlinedButton {
        topInset: 0
        bottomInset: 0
        topPadding: 10
        bottomPadding: 10
    }

    ShelfButton {
        visible: shelf.homeState.hasBack
        text: shelf.homeState.backLabel
        iconName: "back"
        Accessible.name: "Zurück zu " + text
        onClicked: shelf.goBack()
    }
    Item { width: 1; height: 8; visible: shelf.homeState.hasBack }

    Heading {
        id: heading
        objectName: "shelfHeading"
        width: shelf.width
        text: shelf.homeState.shelfTitle
        font.family: AppTheme.headingFont
        font.weight: Font.ExtraBold
        font.pixelSize: 24
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 10 }

    Flow {
        width: shelf.width
        spacing: 8
        visible: shelf.homeState.folderNames.length > 0
        Repeater {
            id: folderButtons
            model: shelf.homeState.folderNames
            ShelfButton {
                required property string modelData
                required property int index
                text: modelData
                iconName: "folder"
                Accessible.name: "Ordner " + modelData
                onClicked: shelf.openFolder(index)
            }
        }
    }

    Item { width: 1; height: 10; visible: shelf.homeState.entries.count > 0 }
    EntryTiles {
        objectName: "shelfTiles"
        width: shelf.width
        visible: shelf.homeState.entries.count > 0
        model: shelf.homeState.entries
        section: shelf.section
        onOpenEntry: entry => shelf.openEntry(entry)
    }

    Text {
        width: shelf.width
        visible: shelf.homeState.nothingAvailable
        text: "Hier sind zurzeit keine Titel verfügbar."
        color: AppTheme.pageText
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }
}
