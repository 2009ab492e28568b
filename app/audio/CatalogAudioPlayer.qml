import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The album screen's inline player: a chooser between the album's files when
// there are several, and the controls of the chosen one.
Column {
    id: player

    required property catalogEntry entry
    // The initial properties of a fresh album screen for this album.
    property var pageBuilder: ({})
    property Playback playback: Playback

    readonly property alias chooserState: chooserState

    spacing: 12

    CatalogAudioPlayerState {
        id: chooserState
        playback: player.playback
        entry: player.entry
    }

    ComboBox {
        objectName: "fileChooser"
        width: player.width
        visible: chooserState.hasChoice
        model: chooserState.fileLabels
        currentIndex: chooserState.selected
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Datei: " + displayText
        onActivated: index => chooserState.choose(index)
    }

    PlaybackControls {
        width: player.width
        entry: player.entry
        fileIndex: chooserState.selected
        pageBuilder: player.pageBuilder
        playback: player.playback
    }
}
