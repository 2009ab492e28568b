import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The licence texts of one package, selectable.
Page {
    id: page
    objectName: "licenseTextPage"

    required property string packageName
    required property string licenseText
    // Where the keyboard focus starts: the text, which scrolls by keyboard.
    readonly property Item focusStart: list

    title: packageName
    background: Rectangle { color: AppTheme.pageBackground }
    StackView.onActivated: KeyboardFocus.restore(page, list)

    header: LegalTitleBar {
        title: page.packageName
        navigation: page.StackView.view
    }

    TextScroller {
        id: list
        objectName: "licenseTextView"
        anchors.fill: parent
        contentHeight: text.height + 48
        Accessible.name: "Lizenztexte von " + page.packageName

        SelectableText {
            id: text
            objectName: "licenseText"
            width: Math.min(list.width - 48, 720)
            x: (list.width - width) / 2
            y: 24
            text: page.licenseText
            font.pixelSize: 14
            // The whole text is the content of the text interface.
            Accessible.name: "Lizenztext von " + page.packageName
        }
    }
}
