import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Kestrava.Jugend

// The album screen of an entry of the music or stories section: title, cover,
// summary and the inline player, with the category menu on top and the
// playback footer at the foot.
Page {
    id: page
    objectName: "albumPlayer"

    required property catalogEntry entry
    // Builds the category menu into the given parent item.
    required property var menu
    // The entry's section, as the shelf passes it on.
    property int section: -1
    property Playback playback: Playback
    // Keeps the listening position of stories ("Weiterhören").
    property ListeningKeeper keeper: ListeningKeeper
    // At a start with "--play": the album starts playing, and with "--back"
    // the home screen shows again once it plays.
    property bool startPlaying: false
    property bool backWhenPlaying: false
    // With "--track N": the Nth track, from 1, as if picked in the list; 0: the start.
    property int startTrack: 0
    // At a start with "--save": the album is saved for listening offline.
    property bool startSaving: false

    readonly property T.StackView navigation: StackView.view
    // Where the keyboard focus starts on this screen: the album's title.
    readonly property Item focusStart: albumTitle

    title: entry.title
    background: Rectangle { color: AppTheme.pageBackground }
    // The title the first time, afterwards the control that opened what was on top.
    StackView.onActivated: KeyboardFocus.restore(page, albumTitle)
    Component.onCompleted: {
        page.menu(menuSlot)
        if (page.startPlaying)
            Qt.callLater(playbackAtStart.begin)
    }

    PlaybackAtStart {
        id: playbackAtStart
        controls: player.controlsState
        track: page.startTrack
        onEnded: {
            if (page.backWhenPlaying && page.navigation)
                page.navigation.pop(null, StackView.Immediate)
        }
    }

    header: Column {
        TitleBar {
            width: parent.width
            IconButton {
                iconName: "back"
                label: "Zurück"
                visible: page.navigation !== null && page.navigation.depth > 1
                Layout.leftMargin: 4
                onClicked: page.navigation.pop()
            }
            Label {
                text: "KESTRAVA"
                font.family: AppTheme.headingFont
                font.weight: Font.ExtraBold
                font.pixelSize: AppTheme.titleBarTextSize
                color: AppTheme.titleBarForeground
                Layout.leftMargin: 8
            }
            Item { Layout.fillWidth: true }
            AppLegalMenu {
                navigation: page.navigation
                Layout.rightMargin: 4
            }
        }
        Item {
            id: menuSlot
            width: parent.width
            height: childrenRect.height
        }
    }

    Flickable {
        id: list
        objectName: "albumList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 2 * 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { Accessible.name: "Bildlaufleiste" }

        readonly property FollowFocus followFocus: FollowFocus { flickable: list }

        Column {
            id: body
            x: Math.round((list.width - width) / 2)
            y: 24
            width: Math.max(0, Math.min(list.width - 2 * 24, 700))

            Heading {
                id: albumTitle
                objectName: "albumTitle"
                width: body.width
                text: page.entry.title
                font.pixelSize: 24
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 12 }
            AlbumCover {
                objectName: "albumCover"
                width: body.width
                image: page.entry.image
                label: page.entry.imageDescription !== "" ? page.entry.imageDescription
                                                          : "Cover von " + page.entry.title
            }
            Item { width: 1; height: 16; visible: summary.visible }
            Label {
                id: summary
                objectName: "albumSummary"
                width: body.width
                visible: page.entry.summary !== ""
                text: page.entry.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                lineHeight: 1.25
            }
            Item { width: 1; height: 16 }
            // Saving the album for listening offline.
            OfflineSaving {
                id: offlineSaving
                width: body.width
                entry: page.entry
                Component.onCompleted: if (page.startSaving) offlineState.saveAtStart()
            }
            Item { width: 1; height: 12; visible: offlineSaving.visible }
            CatalogAudioPlayer {
                id: player
                width: body.width
                entry: page.entry
                playback: page.playback
                keeper: page.keeper
                section: page.section
                pageBuilder: ({ entry: page.entry, menu: page.menu, section: page.section, playback: page.playback,
                                keeper: page.keeper })
            }
        }
    }

    // Once the file plays, "Abspielen" and "Weiterhören" go and the bar takes
    // over: so does the keyboard focus.
    Connections {
        target: player.controlsState
        function onChanged() {
            if (!player.controlsState.showsStart && (player.startButton.activeFocus || player.resumeButton.activeFocus))
                KeyboardFocus.moveTo(footer.playPauseButton)
        }
    }

    footer: YouthPlaybackFooter {
        id: footer
        playback: page.playback
    }
}
