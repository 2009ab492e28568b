import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The licence texts of one package, selectable.
Page {
    id: page
    objectName: "licenseTextPage"

    required property string packageName
    required property string licenseText

    title: packageName
    background: Rectangle { color: AppTheme.pageBackground }
    StackView.onActivated: forceActiveFocus()

    header: LegalTitleBar {
        title: page.packageName
        navigation: page.StackView.view
    }

    Flickable {
        id: list
        anchors.fill: parent
        contentHeight: text.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        SelectableText {
            id: text
            objectName: "licenseText"
            width: Math.min(list.width - 48, 720)
            x: (list.width - width) / 2
            y: 24
            text: page.licenseText
            font.pixelSize: 14
            Accessible.name: page.packageName
        }
    }
}
