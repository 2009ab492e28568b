import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The album screen's part for listening offline: „Offline speichern“, while
// it saves the progress and „Abbrechen“, once saved „Offline verfügbar“ with
// „Entfernen“ and the space it takes, and why a save failed. A button that
// goes while it has the keyboard focus hands the focus to the one that comes.
Column {
    id: offline

    required property catalogEntry entry
    // The linter of Qt 6.4 cannot resolve the store singleton as a property type.
    property OfflineAlbums albums: OfflineAlbums // qmllint disable property

    readonly property alias offlineState: offlineState
    readonly property alias saveButton: saveButton
    readonly property alias cancelButton: cancelButton
    readonly property alias removeButton: removeButton

    visible: offlineState.available
    spacing: 8

    OfflineAlbumState {
        id: offlineState
        entry: offline.entry
        albums: offline.albums
    }

    function _handOnFocus(button) {
        if (!button.visible)
            Qt.callLater(offline._focusWhatShows)
    }
    function _focusWhatShows() {
        for (const button of [cancelButton, removeButton, saveButton]) {
            if (button.visible) {
                KeyboardFocus.moveTo(button)
                return
            }
        }
    }

    Flow {
        width: offline.width
        spacing: 8

        OutlinedButton {
            id: saveButton
            objectName: "offlineSaveButton"
            text: "Offline speichern"
            iconName: "download"
            visible: offlineState.canSave
            onClicked: offlineState.save()
            onActiveFocusChanged: if (!activeFocus) offline._handOnFocus(saveButton)
        }
        OutlinedButton {
            id: cancelButton
            objectName: "offlineCancelButton"
            text: "Abbrechen"
            visible: offlineState.saving
            Accessible.description: offlineState.progressText
            onClicked: offlineState.cancel()
            onActiveFocusChanged: if (!activeFocus) offline._handOnFocus(cancelButton)
        }
        Row {
            objectName: "offlineSavedMark"
            visible: offlineState.saved
            height: removeButton.height
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: savedText.text
            LineIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "check"
                color: AppTheme.primary
                width: 20
                height: 20
            }
            Label {
                id: savedText
                anchors.verticalCenter: parent.verticalCenter
                text: "Offline verfügbar"
                font.weight: Font.DemiBold
                color: AppTheme.primary
                Accessible.ignored: true
            }
        }
        OutlinedButton {
            id: removeButton
            objectName: "offlineRemoveButton"
            text: "Entfernen"
            visible: offlineState.saved
            Accessible.description: "Die Offline-Kopie von diesem Computer löschen"
            onClicked: offlineState.remove()
            onActiveFocusChanged: if (!activeFocus) offline._handOnFocus(removeButton)
        }
    }

    Label {
        objectName: "offlineProgressText"
        width: offline.width
        visible: offlineState.saving
        text: offlineState.progressText
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }
    ProgressBar {
        objectName: "offlineProgress"
        width: offline.width
        visible: offlineState.saving
        indeterminate: offlineState.progressValue < 0
        value: Math.max(0, offlineState.progressValue)
        Accessible.name: "Fortschritt beim Speichern"
        Accessible.description: offlineState.progressText
    }
    Label {
        objectName: "offlineFailureText"
        width: offline.width
        visible: text !== ""
        text: offlineState.failureText
        color: AppTheme.error
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Label {
        objectName: "offlineSpaceText"
        width: offline.width
        visible: text !== ""
        text: offlineState.spaceText
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }
}
