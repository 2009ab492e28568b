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
    // The section that the album was opened from; a story keeps its listening position.
    property int section: -1
    // Where to carry on listening ("Weiterhören"), when the album keeps a place.
    property KeptPlace keptPlace: null

    readonly property alias controlsState: controlsState
    readonly property alias startButton: startButton
    readonly property alias resumeButton: resumeButton
    // A row of the track list: one line, as high as the style's list rows.
    readonly property int trackRowHeight: 48

    // The linter of Qt 6.4 cannot resolve the engine singleton as a property type.
    PlaybackControlsState { // qmllint disable property
        id: controlsState
        playback: controls.playback
        entry: controls.entry
        fileIndex: controls.fileIndex
        section: controls.section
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

                // "Weiterhören" beside "Abspielen", below it when the row is narrow.
                Flow {
                    spacing: 8
                    Layout.fillWidth: true
                    Button {
                        id: startButton
                        objectName: "startButton"
                        text: "Abspielen"
                        // Keeps the keyboard focus while the start runs.
                        enabled: !controlsState.busy || activeFocus
                        focusPolicy: Qt.StrongFocus
                        font.capitalization: Font.MixedCase
                        font.weight: Font.DemiBold
                        leftPadding: 16
                        rightPadding: 20
                        Accessible.name: text
                        Accessible.description: controlsState.busy ? "nicht verfügbar" : ""
                        onClicked: controlsState.start()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()

                        background: Rectangle {
                            implicitHeight: 44
                            radius: 22
                            opacity: controlsState.busy ? 0.5 : 1
                            color: startButton.pressed ? Qt.darker(AppTheme.primary, 1.15)
                                                       : (startButton.hovered ? Qt.lighter(AppTheme.primary, 1.06)
                                                                              : AppTheme.primary)
                        }

                        FocusRing {}

                        contentItem: Row {
                            spacing: 6
                            opacity: controlsState.busy ? 0.5 : 1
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
                    OutlinedButton {
                        id: resumeButton
                        objectName: "resumeButton"
                        visible: controls.keptPlace !== null && controls.keptPlace.available
                                 && controls.keptPlace.fileIndex === controls.fileIndex
                        text: visible ? controls.keptPlace.label : ""
                        font.weight: Font.DemiBold
                        enabled: !controlsState.busy || activeFocus
                        opacity: controlsState.busy ? 0.5 : 1
                        Accessible.description: controlsState.busy ? "nicht verfügbar" : ""
                        onClicked: controlsState.startAt(controls.keptPlace.positionMs)
                    }
                }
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
                // What assistive technology reads as the slider's range, in seconds.
                readonly property real minimumValue: 0
                readonly property real maximumValue: controlsState.lengthSeconds
                Accessible.name: "Wiedergabeposition"
                Accessible.description: controlsState.spokenPosition(value)
            }

            ProgressBar {
                objectName: "busyIndicator"
                width: card.width
                visible: controlsState.busy
                indeterminate: true
                Accessible.name: "Wiedergabe wird vorbereitet"
            }

            // Read out when it appears, and the page scrolls to it.
            StatusText {
                objectName: "failureText"
                width: card.width
                visible: controlsState.failureText !== ""
                text: controlsState.failureText
                color: AppTheme.error
                font.pixelSize: 14
            }
        }
    }

    Column {
        objectName: "trackList"
        width: controls.width
        visible: controlsState.tracks.length > 0

        Item { width: 1; height: 22 }
        Heading {
            objectName: "trackListHeading"
            text: "Trackliste"
            font.pixelSize: 22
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
                    font.pixelSize: 12
                    width: controls.width
                    height: controls.trackRowHeight
                    // Keeps the keyboard focus while the engine is busy with the start that it asked for.
                    enabled: !controlsState.busy || activeFocus
                    highlighted: index === controlsState.playingTrack
                    Accessible.selectable: true
                    Accessible.selected: highlighted
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: modelData.number + ". " + modelData.title + ", " + modelData.time
                    Accessible.description: controlsState.busy ? "nicht verfügbar" : (highlighted ? "läuft" : "")
                    Accessible.onPressAction: trackEntry.clicked()
                    onClicked: controlsState.playTrack(index)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    // The playing track on the lighter surface, hover and press over it; the focus has the ring.
                    background: Rectangle {
                        implicitHeight: controls.trackRowHeight
                        color: trackEntry.pressed ? AppTheme.pressOverlay
                               : (trackEntry.highlighted ? AppTheme.surfaceContainerHighest
                                  : (trackEntry.hovered ? AppTheme.hoverOverlay : "transparent"))
                    }
                    FocusRing {
                        offset: -2
                    }

                    contentItem: RowLayout {
                        spacing: 16
                        opacity: controlsState.busy ? 0.5 : 1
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
