import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The legal links at the end of the home screen's content.
Column {
    id: footer

    property T.StackView navigation: null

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
            T.Button {
                id: link
                required property var modelData
                objectName: "legalLink"
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                        implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                         implicitContentHeight + topPadding + bottomPadding)
                topInset: 6
                bottomInset: 6
                padding: 12
                horizontalPadding: 8
                flat: true
                font.pixelSize: 12
                font.weight: Font.Medium
                font.capitalization: Font.MixedCase
                text: modelData.title
                focusPolicy: Qt.StrongFocus
                Accessible.name: text
                onClicked: Legal.openLegalDocument(footer.navigation, modelData.document)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                contentItem: Text {
                    text: link.text
                    font: link.font
                    color: AppTheme.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                background: Rectangle {
                    implicitWidth: 64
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
