import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrava.Jugend

// The first and lowest page of the navigation stack.
Page {
    id: home

    required property YouthCatalog catalog
    required property BookCache books

    background: Rectangle { color: AppTheme.pageBackground }

    header: TitleBar {
        ToolButton {
            id: titleButton
            text: "KESTRAVA"
            font.family: AppTheme.headingFont
            font.weight: Font.ExtraBold
            font.pixelSize: AppTheme.titleBarTextSize
            font.letterSpacing: 2
            Material.foreground: AppTheme.titleBarForeground
            Accessible.name: "KESTRAVA"
            Layout.leftMargin: 8
        }
        Item { Layout.fillWidth: true }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(home.width - 36, 1180)
            x: (home.width - width) / 2
            y: 18

            Rectangle {
                id: panel
                objectName: "panel"
                Layout.fillWidth: true
                Layout.preferredHeight: 240
                radius: 26
                border.color: AppTheme.outline
                border.width: 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#FF3A2466" }
                    GradientStop { position: 1; color: "#FF163F45" }
                }
            }
        }
    }
}
