import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import Kestrava.Jugend

// The legal menu of a title bar: an info button whose menu opens one of the
// legal documents on the navigator that holds the button.
IconButton {
    id: button

    property T.StackView navigation: null

    padding: 8
    iconName: "info"
    label: "Rechtliches"
    Accessible.role: Accessible.ButtonMenu

    onClicked: documents.open()

    AppMenu {
        id: documents
        objectName: "legalMenu"
        title: "Rechtliches"
        Component.onCompleted: AccessibleName.give(contentItem.parent, title)
        y: button.height
        x: button.width - width

        Repeater {
            model: LegalTexts.documents
            MenuItem {
                id: entry
                required property var modelData
                height: 48
                text: modelData.title
                Accessible.name: text
                onTriggered: Legal.openLegalDocument(button.navigation, modelData.document)
                background: Rectangle {
                    color: entry.pressed ? AppTheme.pressOverlay : (entry.hovered ? AppTheme.hoverOverlay : "transparent")
                }
                FocusRing {
                    offset: -2
                }
            }
        }
    }
}
