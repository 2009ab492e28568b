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
    signal activated()

    readonly property alias picture: picture

    padding: 0
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitWidth: 240
    implicitHeight: picture.height + caption.implicitHeight

    Accessible.role: Accessible.Button
    Accessible.name: label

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

    // Hover and press, drawn over the whole card.
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: card.pressed ? AppTheme.cardPressOverlay : (card.hovered ? AppTheme.hoverOverlay : "transparent")
    }

    FocusRing {}
}
