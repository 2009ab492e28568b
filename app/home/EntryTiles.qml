import QtQuick
import Kestrava.Jugend

// The cards of a list of entries (ShelfEntries) with their covers, in the
// virtualised grid: three columns from 740 px of width, two from 505, one
// below; 14 px between tiles. Only the cards near the screen exist. An entry
// without a cover, or whose cover cannot be loaded, shows its section's picture.
VirtualGrid {
    id: tiles

    required property int section
    signal openEntry(var entry)

    columns: width >= 740 ? 3 : (width >= 505 ? 2 : 1)
    spacing: 14
    pictureAspect: AppTheme.cardPictureAspect
    captionRole: "title"
    captionFont: AppTheme.cardCaptionFont
    captionPadding: AppTheme.cardCaptionPadding

    // The first card, once it exists.
    function firstCard() {
        return cards.count > 0 ? cards.itemAt(0) : null
    }

    Repeater {
        id: cards
        model: tiles.items
        Card {
            // Card's required properties put the delegate in required-property
            // mode: the roles are only reachable through `model`.
            required property var model
            x: model.itemX
            y: model.itemY
            width: model.itemWidth
            label: model.title
            image: model.image
            cardColor: model.cardColor
            fallback: SectionInfo.picture(tiles.section)
            mark: OfflineMarks.revision >= 0 ? OfflineMarks.of(model.entry) : ""
            onActivated: tiles.openEntry(model.entry)
        }
    }
}
