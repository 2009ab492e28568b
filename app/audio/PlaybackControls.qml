import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrava.Jugend

// The controls of one file of the album: the card with "Abspielen", the
// catalog's length and failures, and the file's track list.
Column {
    id: controls

    required property catalogEntry entry
    required property int fileIndex
    // The initial properties of a fresh album screen for this album.
    property var pageBuilder: ({})
    property Playback playback: Playback

    readonly property alias controlsState: controlsState
    // A row of the track list: one line, as high as the style's list rows.
    readonly property int trackRowHeight: 48

    // The linter of Qt 6.4 cannot resolve the engine singleton as a property type.
    PlaybackControlsState { // qmllint disable property
        id: controlsState
        playback: controls.playback
        entry: controls.entry
        fileIndex: controls.fileIndex
        pageBuilder: controls.pageBuilder
        controlsItem: controls
    }

    Rectangle {
        objectName: "playbackCard"
        width: controls.width
        visible: controlsState.showsCard
        implicitHeight: card.implicitHeight + 24
        radius: 12
        color: AppTheme.surface

        Column {
            id: card
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 8

            RowLayout {
                width: card.width
                visible: controlsState.showsStart

                Button {
                    id: startButton
                    objectName: "startButton"
                    text: "Abspielen"
                    enabled: !controlsState.busy
                    focusPolicy: Qt.StrongFocus
                    font.capitalization: Font.MixedCase
                    font.weight: Font.DemiBold
                    leftPadding: 16
                    rightPadding: 20
                    Accessible.name: text
                    onClicked: controlsState.start()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    background: Rectangle {
                        implicitHeight: 44
                        radius: 22
                        opacity: startButton.enabled ? 1 : 0.5
                        color: startButton.pressed ? Qt.darker(AppTheme.primary, 1.15)
                                                   : (startButton.hovered ? Qt.lighter(AppTheme.primary, 1.06)
                                                                          : AppTheme.primary)
                        border.width: startButton.visualFocus ? 2 : 0
                        border.color: AppTheme.secondary
                    }

                    contentItem: Row {
                        spacing: 6
                        opacity: startButton.enabled ? 1 : 0.5
                        PlaybackIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            name: "play"
                            color: AppTheme.onPrimary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: startButton.text
                            font: startButton.font
                            color: AppTheme.onPrimary
                            Accessible.ignored: true
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "timeText"
                    text: controlsState.timeText
                    font.pixelSize: 14
                }
            }

            Slider {
                width: card.width
                visible: controlsState.showsStart
                from: 0
                to: controlsState.sliderTo
                value: 0
                enabled: false
                Accessible.name: "Wiedergabeposition"
                Accessible.description: controlsState.spokenValue(value)
            }

            ProgressBar {
                objectName: "busyIndicator"
                width: card.width
                visible: controlsState.busy
                indeterminate: true
                Accessible.name: "Wiedergabe wird vorbereitet"
            }

            Label {
                objectName: "failureText"
                width: card.width
                visible: controlsState.failureText !== ""
                text: controlsState.failureText
                color: AppTheme.error
                wrapMode: Text.Wrap
            }
        }
    }

    Column {
        objectName: "trackList"
        width: controls.width
        visible: controlsState.tracks.length > 0

        Item { width: 1; height: 22 }
        Label {
            text: "Trackliste"
            font.pixelSize: 22
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: 4 }

        // Only the rows near the screen exist, however long the list is.
        VirtualGrid {
            id: trackRows
            width: controls.width
            model: controlsState.tracks
            extraHeight: controls.trackRowHeight

            Repeater {
                model: trackRows.items

                ItemDelegate {
                    id: trackEntry
                    required property var modelData
                    required property int itemIndex
                    required property real itemY
                    readonly property int index: itemIndex

                    y: itemY
                    width: controls.width
                    height: controls.trackRowHeight
                    enabled: !controlsState.busy
                    highlighted: index === controlsState.playingTrack
                    Accessible.selectable: true
                    Accessible.selected: highlighted
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: modelData.number + ". " + modelData.title + ", " + modelData.time
                    onClicked: controlsState.playTrack(index)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    contentItem: RowLayout {
                        spacing: 16
                        opacity: trackEntry.enabled ? 1 : 0.5
                        Label {
                            text: trackEntry.modelData.number
                            Layout.minimumWidth: 20
                            Accessible.ignored: true
                        }
                        Label {
                            text: trackEntry.modelData.title
                            font.weight: trackEntry.highlighted ? Font.DemiBold : Font.Normal
                            color: trackEntry.highlighted ? AppTheme.primary : AppTheme.onSurface
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            Accessible.ignored: true
                        }
                        Label {
                            text: trackEntry.modelData.time
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
