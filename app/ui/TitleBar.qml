import QtQuick
import QtQuick.Layouts
import Kestrava.Jugend

// The title bar of every page but the home screen: the theme's title bar
// around a row of controls that the page supplies.
TitleBarFrame {
    id: bar

    default property alias content: row.data

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0
    }
}
