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
    property ListeningKeeper keeper: ListeningKeeper
    // The section that the album was opened from; a story keeps its listening position.
    property int section: -1

    readonly property alias chooserState: chooserState
    readonly property alias controlsState: controls.controlsState
    readonly property alias startButton: controls.startButton
    readonly property alias resumeButton: controls.resumeButton
    readonly property alias keptPlace: keptPlace

    spacing: 12

    // The linter of Qt 6.4 cannot resolve the engine singleton as a property type.
    CatalogAudioPlayerState { // qmllint disable property
        id: chooserState
        playback: player.playback
        entry: player.entry
    }

    // The place to carry on listening; its file is the one shown while none of the album's plays.
    KeptPlace {
        id: keptPlace
        keeper: player.keeper
        entry: player.entry
        section: player.section
        onChanged: if (available) chooserState.prefer(fileIndex)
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
        section: player.section
        keptPlace: keptPlace
    }
}
