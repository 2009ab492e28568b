import QtQuick
import QtQuick.Controls.Material

// The home screen's line while the catalog refreshes.
Column {
    objectName: "progress"

    Item { width: 1; height: 18 }
    ProgressBar {
        width: parent.width
        indeterminate: true
        Accessible.name: "Katalog wird geladen"
    }
}
