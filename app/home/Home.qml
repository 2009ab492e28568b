import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The first and lowest page of the navigation stack: the overview with a card
// for each section or the shelf of one section, the catalog's state, the
// legal links and, at the bottom edge, the playback footer.
T.Page {
    id: home
    objectName: "home"

    required property YouthCatalog catalog
    required property BookCache books
    // Where to start: a section (-1: the overview) and folders within it; an
    // entry of that section to open once the catalog holds it, for a book its
    // reader too, for an album whether it starts playing and whether this
    // screen shows again once it plays.
    property startOptions start

    readonly property alias homeState: homeModel
    // The navigation stack that holds this screen.
    readonly property T.StackView navigation: T.StackView.view
    readonly property bool onTop: T.StackView.status === T.StackView.Active
    readonly property real windowWidth: Window.window ? Window.width : width
    // Where the keyboard focus starts on this screen: the heading of what it shows.
    readonly property Item focusStart: homeModel.search.active ? searchResults.heading
                                                               : (homeModel.section < 0 ? overviewHeading : shelf.heading)

    title: homeModel.section < 0 ? "Übersicht" : SectionInfo.label(homeModel.section)

    // Escape and the other keys for "back": out of a search, else one folder level up.
    function back() {
        if (homeModel.search.active) {
            home.endSearch()
            return true
        }
        if (!homeModel.hasBack)
            return false
        shelf.goBack()
        return true
    }

    // Ends the search: the shelf shows again, the keyboard focus on its heading.
    function endSearch() {
        homeModel.search.query = ""
        KeyboardFocus.moveTo(home.focusStart)
    }

    // The category menu for a screen opened from the shelf, with `section`
    // marked; its pills lead back here.
    function _categoryMenu(parent, section, returnHome) {
        return categoryMenu.createObject(parent, {
            selected: section,
            returnHome: returnHome === true,
            width: Qt.binding(() => parent.width)
        })
    }

    // Opens an entry's screen: the book detail screen for e-books, the album screen otherwise.
    function _open(entry, section) {
        home._show(entry, section, false)
    }

    // The entry to open at start is there at once, and a book's reader too when asked for.
    function _openAtStart(entry, section) {
        home._show(entry, section, true)
    }

    // A card of "Zuletzt gehört und gelesen": the album, or the book in its reader.
    function _openRecent(entry, section) {
        home._show(entry, section, false, true)
    }

    function _show(entry, section, atStart, reading) {
        const menu = parent => home._categoryMenu(parent, section, true)
        const navigation = home.navigation
        const transition = atStart ? T.StackView.Immediate : T.StackView.PushTransition
        if (SectionInfo.holdsBooks(section))
            navigation.push(Screens.bookDetail(), { entry: entry, books: home.books, menu: menu, section: section,
                                                    startReading: reading === true || (atStart && home.start.reader) },
                            transition)
        else
            navigation.push(Screens.albumPlayer(), { entry: entry, menu: menu, section: section,
                                                     startPlaying: atStart && home.start.play,
                                                     startTrack: atStart ? home.start.track : 0,
                                                     backWhenPlaying: atStart && home.start.back,
                                                     startSaving: atStart && home.start.save }, transition)
    }

    // „Einstellungen“, from the title bar's button, Ctrl+Komma and the start option; once on the stack at most.
    function openSettings(immediately) {
        const top = home.navigation.currentItem
        if (top && top.objectName === "settings")
            return
        home.navigation.push(Screens.settings(), { books: home.books,
                                                   menu: parent => home._categoryMenu(parent, -1, true) },
                             immediately === true ? T.StackView.Immediate : T.StackView.PushTransition)
    }
    Shortcut {
        sequence: "Ctrl+,"
        context: Qt.WindowShortcut
        onActivated: home.openSettings()
    }

    HomeState {
        id: homeModel
        catalog: home.catalog
    }

    StartEntry {
        catalog: home.catalog
        section: home.start.section
        slug: home.start.entry
        onFound: entry => home._openAtStart(entry, home.start.section)
    }

    Component.onCompleted: {
        if (start.section >= 0)
            homeModel.openShelf(start.section, start.folders)
        if (start.search !== "")
            homeModel.search.query = start.search
        // Once the stack holds the home screen.
        if (start.settings)
            Qt.callLater(home.openSettings, true)
    }
    RecentTitles {
        id: recentTitles
        catalog: home.catalog
        keeper: ListeningKeeper
    }

    // Back from a screen that the shelf opened: the card that opened it. A
    // book read meanwhile has a new reading position.
    T.StackView.onActivated: {
        recentTitles.refresh()
        KeyboardFocus.restore(home, home.focusStart)
    }

    // The catalog's notice is read out when it appears and after each failed
    // refresh, where it stands. The overview's heading, which the focus
    // starts on, tells it too: at the start the heading is read first, then
    // the notice.
    Connections {
        target: homeModel
        function onNoticeArrived() {
            if (home.onTop && home.Window.active && !KeyboardFocus.holdsFocus(overviewHeading))
                notice.announce()
        }
    }

    // Another section (or the overview) starts at the top; folders of one section keep the place.
    // The keyboard focus leaves the content that goes for the heading of the new one.
    // Ctrl+F and "/" go to the search field; a field that has the keyboard
    // focus keeps "/" for its text.
    Shortcut {
        sequences: ["Ctrl+F", "/"]
        context: Qt.WindowShortcut
        enabled: home.onTop
        onActivated: searchBox.focusField()
    }
    // Each new result starts at the top; the focus leaves cards that went.
    Connections {
        target: homeModel.search
        function onQueryChanged() { list.contentY = 0 }
        function onActiveChanged() {
            if (KeyboardFocus.holdsFocus(panel))
                KeyboardFocus.moveTo(home.focusStart)
        }
    }
    Connections {
        target: homeModel
        function onSectionChanged() {
            list.contentY = 0
            if (KeyboardFocus.holdsFocus(panel))
                KeyboardFocus.moveTo(homeModel.section < 0 ? overviewHeading : shelf.heading)
        }
    }

    background: Rectangle { color: AppTheme.pageBackground }

    header: Column {
        // The title button at the left; the search, as wide as there is room
        // for up to 368 pixels, and the refresh button at the right.
        TitleBarFrame {
            width: parent.width
            T.ToolButton {
                id: titleButton
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                        implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                         implicitContentHeight + topPadding + bottomPadding)
                padding: 6
                text: "KESTRAVA"
                font.family: AppTheme.headingFont
                font.weight: Font.ExtraBold
                font.pixelSize: AppTheme.titleBarTextSize
                font.letterSpacing: 2
                Accessible.name: "KESTRAVA"
                Accessible.description: "Zur Übersicht"
                onClicked: homeModel._select(-1)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                contentItem: Text {
                    text: titleButton.text
                    font: titleButton.font
                    color: AppTheme.titleBarForeground
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                background: Rectangle {
                    implicitHeight: 48
                    radius: 6
                    color: titleButton.pressed ? AppTheme.pressOverlay
                                               : (titleButton.hovered ? AppTheme.hoverOverlay : "transparent")
                }
                FocusRing {
                    frame: titleButton
                    offset: -4
                    frameRadius: 6
                }
            }
            SearchField {
                id: searchBox
                anchors.right: refreshButton.left
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(368, refreshButton.x - titleButton.x - titleButton.width)
                search: homeModel.search
                onEscaped: KeyboardFocus.moveTo(home.focusStart)
                onToResults: {
                    const card = searchResults.firstCard()
                    if (card)
                        KeyboardFocus.moveTo(card)
                }
            }
            IconButton {
                id: refreshButton
                objectName: "refreshButton"
                iconName: "refresh"
                label: "Aktualisieren"
                available: !homeModel.refreshing
                anchors.right: settingsButton.left
                anchors.verticalCenter: parent.verticalCenter
                onClicked: home.catalog.refreshInBackground()
            }
            IconButton {
                id: settingsButton
                objectName: "settingsButton"
                iconName: "settings"
                label: "Einstellungen"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                onClicked: home.openSettings()
            }
        }
        CategoryMenu {
            width: parent.width
            selected: homeModel.section
            homeState: homeModel
        }
    }

    Flickable {
        id: list
        objectName: "homeList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: PageScrollBar { Accessible.name: "Bildlaufleiste" }

        readonly property FollowFocus followFocus: FollowFocus { flickable: list }

        Column {
            id: body
            width: list.width
            topPadding: 8
            bottomPadding: 16

            Panel {
                id: panel
                objectName: "panel"
                width: Math.min(list.width - 32, 1180)
                anchors.horizontalCenter: parent.horizontalCenter

                Column {
                    width: parent.width
                    visible: homeModel.section < 0 && !homeModel.search.active

                    Heading {
                        id: overviewHeading
                        objectName: "heading"
                        width: parent.width
                        text: "Dadoro- und Rozidizazeririz"
                        Accessible.description: homeModel.notice
                        color: AppTheme.onSurface
                        font.family: AppTheme.headingFont
                        font.weight: Font.ExtraBold
                        font.pixelSize: home.windowWidth >= 560 ? 51 : 34
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.08
                        wrapMode: Text.Wrap
                    }
                    Item { width: 1; height: 15 }
                    Text {
                        width: parent.width
                        text: "Entdecke Musik, hör dir eine Geschichte an oder such dir ein E-Book aus."
                        color: AppTheme.pageText
                        font.pixelSize: 16
                        wrapMode: Text.Wrap
                    }
                    Item { width: 1; height: 20 }
                    Tiles {
                        id: sectionTiles
                        objectName: "sectionTiles"
                        width: parent.width
                        Repeater {
                            model: SectionInfo.sections
                            Card {
                                required property int modelData
                                width: sectionTiles.tileWidth
                                label: SectionInfo.label(modelData)
                                cardColor: SectionInfo.cardColor(modelData)
                                image: SectionInfo.picture(modelData)
                                fallback: SectionInfo.picture(modelData)
                                onActivated: homeModel._select(modelData)
                            }
                        }
                    }
                }

                // The shelf and the progress line load when they show.
                Loader {
                    id: shelf
                    objectName: "shelf"
                    width: parent.width
                    visible: homeModel.section >= 0 && !homeModel.search.active
                    // It loads when the first section opens and stays, like the rest of the screen.
                    active: visible || item !== null
                    readonly property Item heading: item ? item.heading : null
                    function goBack() { item.goBack() }
                    Component.onCompleted: setSource(Screens.shelf(), { homeState: homeModel })
                    onLoaded: item.openEntry.connect(entry => home._open(entry, homeModel.section))
                }

                // What a search finds, in place of the shelf; loaded with the first search, then kept.
                Loader {
                    id: searchResults
                    objectName: "searchResults"
                    width: parent.width
                    visible: homeModel.search.active
                    active: visible || item !== null
                    readonly property Item heading: item ? item.heading : null
                    function firstCard() { return item ? item.firstCard() : null }
                    Component.onCompleted: setSource(Screens.searchResults(), { search: homeModel.search })
                    onLoaded: item.openEntry.connect((entry, section) => home._open(entry, section))
                }

                Loader {
                    width: parent.width
                    // Hidden while idle, so that the column's spacing leaves it out.
                    visible: active
                    active: homeModel.refreshing
                    source: Screens.progressLine()
                }

                // Under the section cards or the shelf: read out when it appears and after each failed refresh.
                Column {
                    width: parent.width
                    visible: homeModel.notice !== ""
                    Item { width: 1; height: 14 }
                    StatusText {
                        id: notice
                        objectName: "notice"
                        width: parent.width
                        text: homeModel.notice
                        announceChanges: false
                        font.pixelSize: 15
                    }
                }

                // On the overview, after the catalog's state: the stories and books to carry on with,
                // made when there are some (most starts have nothing heard or read yet).
                Loader {
                    id: recentLoader
                    width: parent.width
                    active: recentTitles.count > 0
                    visible: active && homeModel.section < 0 && !homeModel.search.active
                    sourceComponent: Column {
                        objectName: "recentRow"
                        width: recentLoader.width

                        Item { width: 1; height: 28 }
                        Heading {
                            objectName: "recentHeading"
                            width: parent.width
                            text: "Zuletzt gehört und gelesen"
                            font.family: AppTheme.headingFont
                            font.weight: Font.ExtraBold
                            font.pixelSize: 24
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 12 }
                        VirtualGrid {
                            id: recentTiles
                            objectName: "recentTiles"
                            width: parent.width
                            model: recentTitles
                            columns: width >= 740 ? 3 : (width >= 505 ? 2 : 1)
                            spacing: 14
                            pictureAspect: AppTheme.cardPictureAspect
                            captionRole: "title"
                            captionFont: AppTheme.cardCaptionFont
                            captionPadding: AppTheme.cardCaptionPadding
                            Repeater {
                                model: recentTiles.items
                                Card {
                                    required property var model
                                    x: model.itemX
                                    y: model.itemY
                                    width: model.itemWidth
                                    label: model.title
                                    image: model.image
                                    cardColor: model.cardColor
                                    fallback: SectionInfo.picture(model.section)
                                    description: model.description
                                    mark: OfflineMarks.revision >= 0 ? OfflineMarks.of(model.entry) : ""
                                    onActivated: home._openRecent(model.entry, model.section)
                                }
                            }
                        }
                    }
                }

                // The albums saved for listening offline, loaded once there are any.
                Loader {
                    id: offlineRow
                    objectName: "offlineRow"
                    width: parent.width
                    visible: homeModel.section < 0 && !homeModel.search.active && item !== null && item.count > 0
                    active: OfflineAlbums.hasSaved || item !== null
                    readonly property Item heading: item ? item.heading : null
                    Component.onCompleted: setSource(Screens.offlineRow(), { catalog: home.catalog })
                    onLoaded: item.openEntry.connect((entry, section) => home._open(entry, section))
                }
            }

            AppFooter {
                width: Math.min(list.width - 32, 1150)
                anchors.horizontalCenter: parent.horizontalCenter
                navigation: home.navigation
            }
        }
    }

    footer: YouthPlaybackFooter {}

    Component {
        id: categoryMenu
        CategoryMenu {
            navigation: home.navigation
            homeState: homeModel
        }
    }
}
