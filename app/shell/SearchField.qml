import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrava.Jugend

// The search of the title bar: the button „Suchen“, which takes the keyboard
// to the field, and the field, whose text is the search's query. Escape
// clears the field and leaves it; Return, Enter and Down go on to the first
// card found. The field's accessible description says how many were found.
RowLayout {
    id: searchBox

    required property SearchResults search
    readonly property alias field: field
    // The field was left by Escape; the page puts the focus where it belongs.
    signal escaped()
    // Return, Enter or Down in the field: on to the results.
    signal toResults()

    spacing: 0

    // Into the field with what it holds selected, for typing a new query.
    function focusField() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }

    IconButton {
        objectName: "searchButton"
        iconName: "search"
        label: "Suchen"
        onClicked: searchBox.focusField()
    }

    TextField {
        id: field
        objectName: "searchField"
        Layout.fillWidth: true
        Layout.minimumWidth: 96
        Layout.maximumWidth: 320
        Layout.alignment: Qt.AlignVCenter
        topInset: 0
        bottomInset: 0
        topPadding: 8
        bottomPadding: 8
        leftPadding: 12
        rightPadding: clearButton.visible ? clearButton.width + 4 : 12
        placeholderText: "Titel suchen"
        placeholderTextColor: Qt.rgba(1, 0.96, 0.85, 0.6)
        color: AppTheme.titleBarForeground
        selectionColor: AppTheme.selection
        selectedTextColor: AppTheme.onSelection
        font.pixelSize: 15
        inputMethodHints: Qt.ImhNoPredictiveText
        Accessible.name: "Titel suchen"
        Accessible.description: searchBox.search.description

        text: searchBox.search.query
        onTextEdited: searchBox.search.query = text

        Keys.onEscapePressed: {
            searchBox.search.query = ""
            searchBox.escaped()
        }
        Keys.onReturnPressed: searchBox.toResults()
        Keys.onEnterPressed: searchBox.toResults()
        Keys.onDownPressed: searchBox.toResults()

        background: Rectangle {
            implicitHeight: 36
            radius: 18
            color: Qt.rgba(1, 1, 1, field.activeFocus ? 0.14 : 0.08)
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? AppTheme.primary : AppTheme.outline
        }

        // Empties the field; for the mouse, as Escape does for the keyboard.
        ToolButton {
            id: clearButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            visible: field.text !== ""
            focusPolicy: Qt.NoFocus
            Accessible.name: "Suche leeren"
            ToolTip.text: "Suche leeren"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: {
                searchBox.search.query = ""
                field.forceActiveFocus()
            }
            background: Item {}
            contentItem: Item {
                LineIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "clear"
                    color: AppTheme.titleBarForeground
                }
            }
        }
    }
}
