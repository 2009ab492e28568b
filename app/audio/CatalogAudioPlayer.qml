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
    readonly property alias controlsState: controls.controlsState
    readonly property alias startButton: controls.startButton

    spacing: 12

    // The linter of Qt 6.4 cannot resolve the engine singleton as a property type.
    CatalogAudioPlayerState { // qmllint disable property
        id: chooserState
        playback: player.playback
        entry: player.entry
    }

    Chooser {
        id: chooser
        objectName: "fileChooser"
        width: player.width
        visible: chooserState.hasChoice
        label: "Datei"
        model: chooserState.fileLabels
        currentIndex: chooserState.selected
        onActivated: index => chooserState.choose(index)
    }

    PlaybackControls {
        id: controls
        width: player.width
        entry: player.entry
        fileIndex: chooserState.selected
        pageBuilder: player.pageBuilder
        playback: player.playback
    }
}
