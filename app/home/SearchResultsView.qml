import QtQuick
import Kestrava.Jugend

// What a search finds, in place of the shelf: for each section with entries
// found, its name as a heading over their cards, in catalog order; a line
// when nothing is found.
Column {
    id: view

    required property SearchResults search
    // Opens an entry found in a section (its position in section order).
    signal openEntry(var entry, int section)

    // Where the keyboard focus starts: the first heading, or the line that nothing was found.
    readonly property Item heading: {
        for (let i = 0; i < groups.count; ++i) {
            const group = groups.itemAt(i)
            if (group && group.visible)
                return group.heading
        }
        return nothing
    }

    // The first card found, once it exists.
    function firstCard() {
        for (let i = 0; i < groups.count; ++i) {
            const group = groups.itemAt(i)
            if (group && group.visible)
                return group.tiles.firstCard()
        }
        return null
    }

    spacing: 24

    Repeater {
        id: groups
        model: SectionInfo.sections
        Column {
            id: group
            required property int modelData
            readonly property ShelfEntries entries: view.search.entries(modelData)
            readonly property Item heading: groupHeading
            readonly property EntryTiles tiles: groupTiles

            width: view.width
            visible: entries.count > 0
            spacing: 10

            Heading {
                id: groupHeading
                objectName: "searchHeading"
                width: group.width
                text: SectionInfo.label(group.modelData)
                font.family: AppTheme.headingFont
                font.weight: Font.ExtraBold
                font.pixelSize: 24
                wrapMode: Text.Wrap
            }
            EntryTiles {
                id: groupTiles
                objectName: "searchTiles"
                width: group.width
                model: group.entries
                section: group.modelData
                onOpenEntry: entry => view.openEntry(entry, group.modelData)
            }
        }
    }

    Heading {
        id: nothing
        objectName: "nothingFound"
        width: view.width
        visible: view.search.nothingFound
        text: "Keine Titel gefunden."
        color: AppTheme.pageText
        font.pixelSize: 16
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
    }
}
