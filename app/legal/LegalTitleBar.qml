import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Kestrava.Jugend

// The title bar of a legal page: the way back and the page's title.
TitleBar {
    id: bar

    required property string title
    property T.StackView navigation: null

    IconButton {
        iconName: "back"
        label: "Zurück"
        Layout.leftMargin: 4
        onClicked: if (bar.navigation) bar.navigation.pop()
    }
    Heading {
        objectName: "legalTitle"
        text: bar.title
        font.family: AppTheme.headingFont
        font.weight: Font.ExtraBold
        font.pixelSize: AppTheme.titleBarTextSize
        color: AppTheme.titleBarForeground
        elide: Text.ElideRight
        Layout.fillWidth: true
        Layout.leftMargin: 8
    }
}
