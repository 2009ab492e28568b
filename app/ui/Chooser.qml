import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// A drop-down chooser of texts in the application's dark theme. The field
// shows the chosen entry and the arrow, the list shows the current entry with
// a check mark and a gold bar and the highlighted entry on a lighter surface;
// long entries are shortened in the middle, in the field and in the list,
// and never run into the arrow. The list is as wide as its longest entry
// needs, up to the window's width less its margins. While it is open the
// highlighted entry has the keyboard focus, so that assistive technology
// reads it; the chooser still takes the keys.
ComboBox {
    id: chooser

    // What is chosen, read out before the chosen entry: "Kapitel: Der Sturm".
    required property string label
    // The room that the field's text leaves around itself, for a field as wide as its longest entry.
    readonly property real textPadding: fieldText.leftPadding + fieldText.rightPadding
    // The width of the longest entry in the chooser's font: measured here for
    // a list of texts, by the owner for a long list.
    property real widestEntry: entryMetrics.widest

    focusPolicy: Qt.StrongFocus
    font.pixelSize: 15
    // The field's text keeps its own distance from the edges and the arrow.
    leftPadding: 0
    rightPadding: 0
    Accessible.name: label + ": " + displayText

    indicator: LineIcon {
        name: "chevronDown"
        x: chooser.width - width - 12
        y: (chooser.height - height) / 2
        width: 20
        height: 20
        color: AppTheme.onSurface
    }

    contentItem: Text {
        id: fieldText
        leftPadding: 14
        rightPadding: chooser.indicator.width + 12 + 10
        text: chooser.displayText
        font: chooser.font
        color: AppTheme.onSurface
        elide: Text.ElideMiddle
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 48
        radius: 8
        color: chooser.hovered ? AppTheme.surfaceContainerHighest : AppTheme.surface
        border.width: 1
        border.color: AppTheme.outline
    }

    FocusRing {}

    delegate: ItemDelegate {
        id: row

        required property int index
        required property string modelData
        readonly property bool current: chooser.currentIndex === index

        width: ListView.view ? ListView.view.width : implicitWidth
        height: Math.max(44, implicitHeight)
        leftPadding: 16
        rightPadding: 12
        highlighted: chooser.highlightedIndex === index
        hoverEnabled: true
        Accessible.name: modelData
        Accessible.selectable: true
        Accessible.selected: current
        // The keys go on to the chooser, which moves the highlight, takes it or closes the list.
        Keys.forwardTo: [chooser]

        contentItem: Item {
            implicitHeight: rowText.implicitHeight
            Text {
                id: rowText
                anchors.left: parent.left
                anchors.right: mark.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData
                font.pixelSize: chooser.font.pixelSize
                font.weight: row.current ? Font.DemiBold : Font.Normal
                color: row.current ? AppTheme.primary : AppTheme.onSurface
                elide: Text.ElideMiddle
                Accessible.ignored: true
            }
            LineIcon {
                id: mark
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: "check"
                color: AppTheme.primary
                opacity: row.current ? 1 : 0
            }
        }

        background: Rectangle {
            // The keyboard's highlight on a lighter surface, the pointer's only a shade lighter.
            color: row.highlighted ? AppTheme.surfaceContainerHighest : (row.hovered ? AppTheme.hoverOverlay : "transparent")
            Rectangle {
                visible: row.current
                width: 4
                height: parent.height
                color: AppTheme.primary
            }
        }
    }

    // The list is as wide as its longest entry needs, at least as wide as the field.
    FontMetrics {
        id: entryMetrics
        font: chooser.font
        readonly property real widest: chooser.model && chooser.model.reduce
                                       ? chooser.model.reduce((widest, entry) => Math.max(widest, advanceWidth(entry)), 0)
                                       : 0
    }

    // The highlighted entry takes the focus; a list that closes gives it back to the field,
    // unless the choice has moved it on (into the chapter's text).
    property Item focusedRow: null
    function focusHighlighted() {
        const list = popup.contentItem
        if (!popup.visible || highlightedIndex < 0)
            return
        list.positionViewAtIndex(highlightedIndex, ListView.Contain)
        list.forceLayout()
        const row = list.itemAtIndex(highlightedIndex)
        if (row) {
            chooser.focusedRow = row
            row.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
    // No row keeps the focus once the list has closed.
    function releaseRow() {
        if (chooser.focusedRow)
            chooser.focusedRow.focus = false
        chooser.focusedRow = null
    }
    onHighlightedIndexChanged: focusHighlighted()
    // The rows go with the list, while everything around them still exists:
    // left to the chooser's own end, Qt 6.4 destroys them after the list and
    // crashes there while a screen reader listens to the screen's changes.
    Component.onDestruction: {
        releaseRow()
        popup.contentItem.model = null
    }

    popup: Popup {
        y: chooser.height + 4
        // The entry's padding, the check mark and its gap, the list's padding.
        width: Math.max(chooser.width, Math.min(chooser.Window.width - leftMargin - rightMargin,
                                                Math.ceil(chooser.widestEntry) + 16 + 12 + 20 + 8 + 2 * 6 + 2))
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                                 chooser.Window.height - topMargin - bottomMargin)
        // Inside the window: a list wider than the room right of the field moves left.
        topMargin: 12
        bottomMargin: 12
        leftMargin: 12
        rightMargin: 12
        padding: 6
        Material.elevation: 8
        Component.onCompleted: AccessibleName.give(contentItem.parent, chooser.label)
        onOpened: chooser.focusHighlighted()
        onClosed: {
            const focused = chooser.Window.activeFocusItem
            const returns = !focused || focused === chooser.Window.contentItem || KeyboardFocus.isInside(focused, contentItem)
            chooser.releaseRow()
            if (returns)
                chooser.forceActiveFocus(Qt.PopupFocusReason)
        }

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: chooser.delegateModel
            currentIndex: chooser.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: chooser.label
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            radius: 8
            color: AppTheme.surface
            border.width: 1
            border.color: AppTheme.outline
        }
    }
}
