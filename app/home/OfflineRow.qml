import QtQuick
import Kestrava.Jugend

// The overview's row "Offline verfügbar": the cards of the albums and
// stories saved on this computer, which open the album.
Column {
    id: row

    required property YouthCatalog catalog
    signal openEntry(var entry, int section)

    readonly property int count: titles.count
    readonly property alias heading: heading

    visible: titles.count > 0

    OfflineTitles {
        id: titles
        catalog: row.catalog
        albums: OfflineAlbums
    }

    Item { width: 1; height: 28 }
    Heading {
        id: heading
        objectName: "offlineHeading"
        width: parent.width
        text: "Offline verfügbar"
        font.family: AppTheme.headingFont
        font.weight: Font.ExtraBold
        font.pixelSize: 24
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 12 }
    VirtualGrid {
        id: tiles
        objectName: "offlineTiles"
        width: parent.width
        model: titles
        columns: width >= 740 ? 3 : (width >= 505 ? 2 : 1)
        spacing: 14
        pictureAspect: AppTheme.cardPictureAspect
        captionRole: "title"
        captionFont: AppTheme.cardCaptionFont
        captionPadding: AppTheme.cardCaptionPadding
        Repeater {
            model: tiles.items
            Card {
                required property var model
                x: model.itemX
                y: model.itemY
                width: model.itemWidth
                label: model.title
                image: model.image
                cardColor: model.cardColor
                fallback: SectionInfo.picture(model.section)
                description: model.description
                marked: true
                onActivated: row.openEntry(model.entry, model.section)
            }
        }
    }
}
