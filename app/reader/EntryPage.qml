import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Kestrava.Jugend

// The frame of a screen opened from the shelf: a title bar with the way back
// and the legal menu, the category menu from `menu`, a scrolling panel with
// the entry's cover and title, and the playback footer.
Page {
    id: page

    required property catalogEntry entry
    // Builds the category menu into the given parent item.
    required property var menu
    // The section whose picture stands in for a missing cover.
    property int section: -1
    default property alias panelContent: extra.data

    readonly property T.StackView navigation: StackView.view
    // Where the keyboard focus starts on this screen: the entry's title.
    readonly property Item focusStart: entryTitle

    title: entry.title
    background: Rectangle { color: AppTheme.pageBackground }
    // The title the first time, afterwards the control that opened what was on top.
    StackView.onActivated: KeyboardFocus.restore(page, entryTitle)
    Component.onCompleted: page.menu(menuSlot)

    header: Column {
        TitleBar {
            width: parent.width
            IconButton {
                iconName: "back"
                label: "Zurück"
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
        anchors.fill: parent
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { Accessible.name: "Bildlaufleiste" }

        readonly property FollowFocus followFocus: FollowFocus { flickable: list }

        Column {
            id: body
            width: list.width
            topPadding: 8
            bottomPadding: 16

            Panel {
                width: Math.min(list.width - 32, 660)
                anchors.horizontalCenter: parent.horizontalCenter

                CoverPicture {
                    width: parent.width
                    height: Math.round(width / 1.9)
                    topRadius: 12
                    bottomRadius: 12
                    source: page.entry.image
                    fallback: SectionInfo.picture(page.section)
                    Accessible.ignored: true
                }
                Item { width: 1; height: 14 }
                Heading {
                    id: entryTitle
                    objectName: "entryTitle"
                    width: parent.width
                    text: page.entry.title
                    font.family: AppTheme.headingFont
                    font.weight: Font.ExtraBold
                    font.pixelSize: 24
                    wrapMode: Text.Wrap
                }
                Column {
                    id: extra
                    width: parent.width
                }
            }
        }
    }

    footer: YouthPlaybackFooter {}
}
