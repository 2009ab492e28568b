import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// A pill of the category menu: light gold and dark text when selected,
// dark violet with light text and a lilac border otherwise.
T.Button {
    id: pill

    required property string label
    property bool selected: false
    signal activated()

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    text: label
    font.bold: true
    font.pixelSize: 15
    font.capitalization: Font.MixedCase
    leftPadding: 18
    rightPadding: 18
    topPadding: 8
    bottomPadding: 8
    topInset: 0
    bottomInset: 0
    focusPolicy: Qt.StrongFocus

    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: selected

    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    contentItem: Text {
        text: pill.label
        font: pill.font
        color: pill.selected ? AppTheme.onPrimary : AppTheme.onSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: pill.selected ? AppTheme.pillSelected : (pill.hovered ? AppTheme.pillHovered : AppTheme.pill)
        border.width: 1
        border.color: pill.selected ? AppTheme.pillSelected : AppTheme.outlinedBorder
    }

    FocusRing {}
}
