import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The page of one legal document: its sections as selectable text.
Page {
    id: page
    objectName: "legalPage"

    required property int document
    // Where the keyboard focus starts: the text, which scrolls by keyboard.
    readonly property Item focusStart: list

    title: LegalTexts.title(document)
    background: Rectangle { color: AppTheme.pageBackground }
    StackView.onActivated: KeyboardFocus.restore(page, list)

    header: LegalTitleBar {
        title: page.title
        navigation: page.StackView.view
    }

    TextScroller {
        id: list
        objectName: "legalText"
        anchors.fill: parent
        contentHeight: column.height + 48
        Accessible.name: page.title

        Column {
            id: column
            width: Math.min(list.width - 48, 720)
            x: (list.width - width) / 2
            y: 24

            Repeater {
                model: LegalTexts.sections(page.document)
                Column {
                    required property var modelData
                    width: column.width

                    SelectableText {
                        objectName: "legalHeading"
                        width: parent.width
                        text: modelData.heading
                        font.family: AppTheme.headingFont
                        font.weight: Font.Bold
                        font.pixelSize: 22
                        Accessible.role: Accessible.Heading
                    }
                    Item { width: 1; height: 8 }
                    SelectableText {
                        id: body
                        objectName: "legalBody"
                        width: parent.width
                        text: modelData.body
                        font.pixelSize: 16
                        TextLineHeight {
                            document: body.textDocument
                            factor: 1.55
                        }
                    }
                    Item { width: 1; height: 24 }
                }
            }
        }
    }
}
