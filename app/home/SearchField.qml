import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The search of the title bar: the button „Suchen“, which takes the keyboard
// to the field, and the field, whose text is the search's query. Escape
// clears the field and leaves it; Return, Enter and Down go on to the first
// card found. The field's accessible description says how many were found.
Item {
    id: searchBox

    required property SearchResults search
    readonly property alias field: field
    // The field was left by Escape; the page puts the focus where it belongs.
    signal escaped()
    // Return, Enter or Down in the field: on to the results.
    signal toResults()

    implicitWidth: searchButton.implicitWidth + field.implicitWidth
    implicitHeight: Math.max(searchButton.implicitHeight, field.implicitHeight)

    // Into the field with what it holds selected, for typing a new query.
    function focusField() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }

    IconButton {
        id: searchButton
        objectName: "searchButton"
        anchors.verticalCenter: parent.verticalCenter
        iconName: "search"
        label: "Suchen"
        onClicked: searchBox.focusField()
    }

    T.TextField {
        id: field
        objectName: "searchField"
        implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                       || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 contentHeight + topPadding + bottomPadding,
                                 placeholder.implicitHeight + topPadding + bottomPadding)
        // The rest of the width, from 96 to 320 pixels.
        x: searchButton.width
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(96, Math.min(320, searchBox.width - searchButton.width))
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
        verticalAlignment: TextInput.AlignVCenter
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

        cursorDelegate: TextCursor {}

        Text {
            id: placeholder
            x: field.leftPadding
            y: field.topPadding
            width: field.width - (field.leftPadding + field.rightPadding)
            height: field.height - (field.topPadding + field.bottomPadding)
            text: field.placeholderText
            font: field.font
            color: field.placeholderTextColor
            verticalAlignment: field.verticalAlignment
            elide: Text.ElideRight
            visible: !field.length && !field.preeditText
            Accessible.ignored: true
        }

        background: Rectangle {
            implicitHeight: 36
            radius: 18
            color: Qt.rgba(1, 1, 1, field.activeFocus ? 0.14 : 0.08)
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? AppTheme.primary : AppTheme.outline
        }

        // Empties the field; for the mouse, as Escape does for the keyboard.
        T.ToolButton {
            id: clearButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            visible: field.text !== ""
            focusPolicy: Qt.NoFocus
            Accessible.name: "Suche leeren"
            T.ToolTip.text: "Suche leeren"
            T.ToolTip.visible: hovered
            T.ToolTip.delay: 500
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
