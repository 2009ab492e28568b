import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrava.Jugend

// The live control of the playback engine: the album part ("Album öffnen"),
// previous track, play/pause, next track and "Schlafmodus", and the playing
// track's progress with the sleep timer's time left. It takes no space while
// nothing is current. While it is shown, Space plays and pauses on its page
// where no control takes the key (see NowPlayingBarState), and Ctrl+Space and
// the keyboard's play/pause keys do so anywhere in the window.
Rectangle { // qmllint disable alias
    id: bar
    objectName: "nowPlayingBar"

    property alias playback: barState.playback
    // The linter of Qt 6.4 cannot resolve the timer singleton as a property type.
    property SleepTimer sleepTimer: SleepTimer // qmllint disable property
    // The page that the bar stands on.
    property alias keyScope: barState.keyScope
    readonly property alias barState: barState
    readonly property alias playPauseButton: playPause

    visible: barState.shown
    implicitWidth: 0
    implicitHeight: visible ? grid.implicitHeight + 2 * 10 : 0
    color: AppTheme.surface

    // The linter of Qt 6.4 cannot resolve the engine singleton as a property type.
    NowPlayingBarState { // qmllint disable property
        id: barState
        keysActive: bar.visible
        windowHeight: bar.Window.window ? bar.Window.height : 0
        barWidth: bar.width
    }

    readonly property bool oneRow: barState.arrangement === NowPlayingBarState.OneRow
    readonly property bool threeRows: barState.arrangement === NowPlayingBarState.ThreeRows
    // In one row the album part and the progress row share the free width 4 : 3.
    readonly property real freeWidth: grid.width - buttons.implicitWidth - 12


    GridLayout {
        id: grid
        x: 16
        y: 10
        width: bar.width - 2 * 16
        columns: bar.oneRow ? 4 : (bar.threeRows ? 1 : 2)
        columnSpacing: 0
        rowSpacing: 4

        AbstractButton {
            id: albumPart
            objectName: "albumPart"
            Layout.fillWidth: !bar.oneRow
            Layout.preferredWidth: bar.oneRow ? bar.freeWidth * 4 / 7 : -1
            Layout.minimumWidth: 0
            padding: 0
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            ToolTip.text: "Album öffnen"
            ToolTip.visible: hovered || visualFocus
            ToolTip.delay: 500
            Accessible.role: Accessible.Button
            Accessible.name: "Album öffnen"
            Accessible.description: barState.trackTitle + " – " + barState.albumTitle
            onClicked: barState.openAlbum()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            background: Rectangle {
                radius: 6
                color: albumPart.pressed ? AppTheme.pressOverlay : (albumPart.hovered ? AppTheme.hoverOverlay : "transparent")
            }

            FocusRing {
                offset: -1
            }

            contentItem: RowLayout {
                spacing: 10

                Item {
                    implicitWidth: 64
                    implicitHeight: 64
                    Rectangle {
                        anchors.fill: parent
                        visible: barCover.status !== CoverPicture.Ready
                        radius: 4
                        color: AppTheme.surfaceContainerHighest
                        PlaybackIcon {
                            anchors.centerIn: parent
                            width: 36
                            height: 36
                            name: "album"
                            color: AppTheme.outline
                        }
                    }
                    CoverPicture {
                        id: barCover
                        objectName: "barCover"
                        anchors.fill: parent
                        source: barState.cover
                        topRadius: 4
                        bottomRadius: 4
                        Accessible.ignored: true
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "trackTitle"
                        Layout.fillWidth: true
                        text: barState.trackTitle
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.ignored: true
                    }
                    Label {
                        objectName: "barAlbumTitle"
                        Layout.fillWidth: true
                        text: barState.albumTitle
                        font.pixelSize: 12
                        opacity: 0.85
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.ignored: true
                    }
                }
            }
        }

        Row {
            id: buttons
            objectName: "barButtons"
            Layout.alignment: bar.threeRows ? Qt.AlignHCenter : Qt.AlignVCenter

            PlaybackButton {
                objectName: "previousButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "previous"
                label: "Vorheriger Titel"
                available: barState.previousEnabled
                onClicked: barState.previous()
            }
            PlaybackButton {
                id: playPause
                objectName: "playPauseButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: barState.playing ? "pause" : "play"
                label: barState.playPauseLabel
                iconSize: 36
                available: barState.playPauseEnabled
                onClicked: barState.togglePlayback()
            }
            PlaybackButton {
                objectName: "nextButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "next"
                label: "Nächster Titel"
                available: barState.nextEnabled
                onClicked: barState.next()
            }
            SleepTimerButton {
                anchors.verticalCenter: parent.verticalCenter
                timer: bar.sleepTimer
            }
        }

        Item {
            visible: bar.oneRow
            implicitWidth: 12
            Layout.preferredWidth: 12
        }

        RowLayout {
            id: progressRow
            objectName: "progressRow"
            Layout.fillWidth: !bar.oneRow
            Layout.preferredWidth: bar.oneRow ? bar.freeWidth * 3 / 7 : -1
            Layout.minimumWidth: 0
            Layout.columnSpan: bar.oneRow || bar.threeRows ? 1 : 2
            spacing: 8

            Label {
                objectName: "elapsedText"
                text: barState.elapsedText
                font.pixelSize: 13
                Accessible.ignored: true
            }
            Slider {
                id: slider
                objectName: "progressSlider"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                // In seconds within the track, which assistive technology reads as the
                // slider's range and value (minimumValue, maximumValue).
                from: 0
                to: barState.lengthSeconds > 0 ? barState.lengthSeconds : 1
                value: barState.lengthSeconds > 0 ? barState.elapsedSeconds : 0
                readonly property real minimumValue: 0
                readonly property real maximumValue: barState.lengthSeconds
                readonly property real fraction: (value - from) / (to - from)
                // Keeps the keyboard focus while the engine is busy with the seek that a key started.
                enabled: barState.sliderEnabled || activeFocus
                opacity: barState.sliderEnabled ? 1 : 0.5
                focusPolicy: Qt.StrongFocus
                Accessible.name: "Position im Titel"
                Accessible.description: barState.spokenPosition(fraction)
                // The arrows, Page Up and Down, Home and End seek at once.
                Keys.onPressed: event => { event.accepted = barState.moveByKey(event.key, event.modifiers) }
                onMoved: {
                    barState.dragTo(fraction)
                    // A move without a press seeks at once.
                    if (!pressed)
                        barState.endDrag()
                }
                onPressedChanged: {
                    if (!pressed)
                        barState.endDrag()
                }

                // Without the style's focus halo: the keyboard focus has the ring.
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + (slider.availableHeight - height) / 2
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 8
                    color: AppTheme.primary
                    scale: slider.pressed ? 1.25 : 1
                }

                FocusRing {
                    frame: slider
                    offset: -2
                    frameRadius: 8
                }
            }
            Label {
                objectName: "lengthText"
                text: barState.lengthText
                font.pixelSize: 13
                Accessible.ignored: true
            }
            // The sleep timer's time left: here, no button moves when it comes and goes.
            Row {
                visible: bar.sleepTimer.active
                leftPadding: 8
                spacing: 4
                PlaybackIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "sleep"
                    color: AppTheme.primary
                }
                Label {
                    objectName: "sleepTimerRemaining"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.sleepTimer.remainingText
                    font.pixelSize: 13
                    Accessible.ignored: true
                }
            }
        }
    }
}
