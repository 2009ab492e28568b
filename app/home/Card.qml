import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// A tile with a picture over a label, filled with the card's colour. The
// picture covers an area of aspect 1.9 and falls back to `fallback`.
T.AbstractButton {
    id: card

    required property string label
    required property color cardColor
    property url image
    property url fallback
    // Said to a screen reader after the label.
    property string description
    // What is saved of the title for listening offline ("offline verfügbar"):
    // said after the description, and shown as a small mark on the picture.
    property string mark
    property bool marked: mark !== ""
    signal activated()

    readonly property alias picture: picture

    padding: 0
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitWidth: 240
    implicitHeight: picture.height + caption.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: [description, mark].filter(text => text !== "").join(", ")

    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    background: Rectangle {
        radius: 16
        color: card.cardColor
    }

    contentItem: Column {
        CoverPicture {
            id: picture
            // Whole pixels: a painted item leaves the fraction of a pixel at
            // its right edge unpainted, a line of the card's colour.
            width: Math.ceil(card.width)
            height: Math.round(card.width / AppTheme.cardPictureAspect)
            topRadius: 16
            source: card.image
            fallback: card.fallback
            Accessible.ignored: true
        }
        Text {
            id: caption
            width: card.width
            padding: AppTheme.cardCaptionPadding
            text: card.label
            color: AppTheme.onPrimary
            font: AppTheme.cardCaptionFont
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }

    // The mark of a title saved for listening offline, in the picture's corner;
    // made only for a card that has it.
    Loader {
        objectName: "offlineMark"
        active: card.marked
        x: card.width - 40
        y: 10
        sourceComponent: Rectangle {
            width: 30
            height: 30
            radius: 15
            color: AppTheme.primary
            border.width: 1
            border.color: AppTheme.onPrimary
            Accessible.ignored: true
            LineIcon {
                anchors.centerIn: parent
                name: "download"
                color: AppTheme.onPrimary
                width: 20
                height: 20
            }
        }
    }

    // Hover and press, drawn over the whole card.
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: card.pressed ? AppTheme.cardPressOverlay : (card.hovered ? AppTheme.hoverOverlay : "transparent")
    }

    FocusRing {}
}
