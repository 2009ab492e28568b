import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrava.Jugend

// The title bar of every page: the theme's title bar colours around a row of
// controls that the page supplies.
ToolBar {
    id: bar

    default property alias content: row.data

    Material.background: AppTheme.titleBarBackground
    Material.foreground: AppTheme.titleBarForeground
    Material.elevation: 0

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0
    }
}
