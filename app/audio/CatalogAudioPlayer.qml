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

    spacing: 12

    // The linter of Qt 6.4 cannot resolve the engine singleton as a property type.
    CatalogAudioPlayerState { // qmllint disable property
        id: chooserState
        playback: player.playback
        entry: player.entry
    }

    ComboBox {
        id: chooser
        objectName: "fileChooser"
        width: player.width
        visible: chooserState.hasChoice
        model: chooserState.fileLabels
        currentIndex: chooserState.selected
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Datei: " + displayText
        onActivated: index => chooserState.choose(index)

        // Drawn as a line icon: the style's arrow picture stays in Qt's pixmap cache past the end.
        indicator: LineIcon {
            name: "chevronDown"
            x: chooser.width - width - 10
            y: (chooser.height - height) / 2
            width: 20
            height: 20
        }
        // Long file names end in an ellipsis, in the field and in the list.
        contentItem: Label {
            leftPadding: 12
            rightPadding: chooser.indicator.width + 20
            text: chooser.displayText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        delegate: ItemDelegate {
            required property string modelData
            required property int index
            width: ListView.view ? ListView.view.width : implicitWidth
            highlighted: chooser.highlightedIndex === index
            contentItem: Label {
                text: modelData
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }

        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 48
            radius: 8
            color: AppTheme.surface
            border.width: chooser.visualFocus ? 2 : 1
            border.color: chooser.visualFocus ? AppTheme.secondary : AppTheme.outline
        }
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
