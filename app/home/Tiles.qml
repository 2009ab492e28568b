import QtQuick

// Lays out cards in rows: three columns from 740 px of width, two from 505,
// one below; 14 px between tiles in both directions. Each tile takes tileWidth.
Grid {
    id: tiles

    readonly property int columnCount: width >= 740 ? 3 : (width >= 505 ? 2 : 1)
    readonly property real tileWidth: (width - (columnCount - 1) * spacing) / columnCount

    columns: columnCount
    spacing: 14
}
