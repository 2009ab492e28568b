import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The legal links at the end of the home screen's content.
Column {
    id: footer

    property StackView navigation: null

    Item { width: 1; height: 32 }
    Rectangle {
        width: footer.width
        height: 1
        color: AppTheme.outline
        opacity: 0.35
    }
    Item { width: 1; height: 12 }
    Flow {
        width: footer.width
        spacing: 6
        Repeater {
            model: LegalTexts.documents
            Button {
                id: link
                required property var modelData
                objectName: "legalLink"
                flat: true
                font.pixelSize: 12
                font.capitalization: Font.MixedCase
                text: modelData.title
                focusPolicy: Qt.StrongFocus
                Material.foreground: AppTheme.primary
                Accessible.name: text
                onClicked: Legal.openLegalDocument(footer.navigation, modelData.document)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    implicitHeight: 36
                    y: (link.height - height) / 2
                    height: 36
                    width: link.width
                    radius: 4
                    color: link.pressed ? AppTheme.pressOverlay : (link.hovered ? AppTheme.hoverOverlay : "transparent")
                }
                FocusRing {}
            }
        }
    }
    Item { width: 1; height: 4 }
}
