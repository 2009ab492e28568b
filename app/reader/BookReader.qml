import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Kestrava.Jugend
import Kestrava.Jugend.Reader

// The reader of one e-book: while the book opens a progress indicator, when
// it fails the way to try again, otherwise the chapter bar above the
// paragraphs of one chapter, with the type size beside it (one size for every
// book) and "Vorlesen" with its speed. The position is saved whenever
// scrolling comes to rest, when the chapter changes, at each paragraph read
// aloud and when the reader is closed.
Page {
    id: page
    objectName: "bookReader"

    required property string bookTitle
    required property chapterLoader loadChapters
    property string startChapter: ""
    required property readingProgress readingProgress

    readonly property T.StackView navigation: StackView.view
    readonly property BookReaderState readerState: reader
    readonly property ReadAloud readAloud: reader.readAloud
    // Where the keyboard focus starts: the text once the book is open, else the title.
    readonly property Item focusStart: reader.loaded && !reader.failed ? paragraphList
                                       : (reader.failed ? retryButton : titleHeading)

    title: bookTitle
    background: Rectangle { color: AppTheme.pageBackground }

    BookReaderState {
        id: reader
        bookTitle: page.bookTitle
        loadChapters: page.loadChapters
        startChapter: page.startChapter
        readingProgress: page.readingProgress
    }

    StackView.onActivated: KeyboardFocus.restore(page, page.focusStart)
    // Leaving the reader saves where it stands; the save finishes after the page is gone.
    StackView.onRemoved: reader.close()
    // A page on top of the reader (a legal page) ends reading aloud.
    StackView.onDeactivated: page.readAloud.stop()

    // The focus goes with the screen: into the text once the book has opened,
    // to "Erneut versuchen" when it failed, back to the title while it opens again.
    readonly property int view: reader.view
    // Once the view of the new state shows.
    onViewChanged: Qt.callLater(placeFocus)
    function placeFocus() {
        if (KeyboardFocus.holdsFocus(page) || !KeyboardFocus.isShown(page.Window.activeFocusItem))
            KeyboardFocus.moveTo(page.focusStart)
    }

    // A chapter chosen with the buttons or from the list is read next: the text takes the focus.
    function showChapter(index) {
        reader.selectChapter(index)
        KeyboardFocus.moveTo(paragraphList)
    }

    header: TitleBar {
        IconButton {
            iconName: "back"
            label: "Zurück"
            Layout.leftMargin: 4
            onClicked: page.navigation.pop()
        }
        Heading {
            id: titleHeading
            objectName: "readerTitle"
            text: page.bookTitle
            font.family: AppTheme.headingFont
            font.weight: Font.ExtraBold
            font.pixelSize: AppTheme.titleBarTextSize
            color: AppTheme.titleBarForeground
            elide: Text.ElideRight
            Layout.leftMargin: 8
            Layout.fillWidth: true
        }
        AppLegalMenu {
            navigation: page.navigation
            Layout.rightMargin: 4
        }
    }

    Column {
        objectName: "failedView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 20
        visible: reader.failed

        Text {
            id: failureText
            width: parent.width
            text: "Das E-Book konnte nicht geladen oder gespeichert werden."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
            font.pixelSize: 16
        }
        // It takes the focus when the opening fails, and the message is read out with it.
        FilledButton {
            id: retryButton
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Erneut versuchen"
            Accessible.description: failureText.text
            onClicked: reader.retry()
        }
    }

    Column {
        objectName: "loadingView"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 20
        visible: !reader.failed && !reader.loaded

        CircularProgress {
            anchors.horizontalCenter: parent.horizontalCenter
            known: reader.downloadFractionKnown
            value: reader.downloadFraction
        }
        // Read out when the download begins.
        StatusText {
            objectName: "loadingText"
            width: parent.width
            text: reader.downloading ? "E-Book wird heruntergeladen …" : "Buch wird geöffnet …"
            horizontalAlignment: Text.AlignHCenter
            color: AppTheme.onSurface
            font.pixelSize: 16
        }
    }

    ColumnLayout {
        objectName: "readingView"
        anchors.fill: parent
        spacing: 0
        visible: !reader.failed && reader.loaded

        // The chapters with the type size, and reading aloud beside them, or below them when the window is narrow.
        GridLayout {
            id: barRows
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            columns: page.width >= 760 ? 2 : 1
            columnSpacing: 12
            rowSpacing: 4

        RowLayout {
            id: chapterBar
            Layout.alignment: Qt.AlignHCenter
            spacing: 4

            // The chooser takes the width of its longest title, at most what the buttons (and reading
            // aloud beside them) leave; its list is as wide as that title needs in any case.
            readonly property real widestTitle: reader.loaded ? reader.widestChapterTitle(chooser.font) : 0
            readonly property real besides: barRows.columns > 1 ? readAloudBar.implicitWidth + barRows.columnSpacing : 0
            readonly property real chooserWidth: Math.min(page.width - 16 - 4 * 48 - 3 * 4 - typeButtons.Layout.leftMargin
                                                          - besides,
                                                          Math.ceil(widestTitle) + chooser.textPadding + 2)

            IconButton {
                iconName: "chevronLeft"
                label: "Vorheriges Kapitel"
                available: reader.chapterIndex > 0
                onClicked: page.showChapter(reader.chapterIndex - 1)
            }
            Chooser {
                id: chooser
                objectName: "chapterChooser"
                label: "Kapitel"
                model: reader.chapterTitles
                widestEntry: chapterBar.widestTitle
                currentIndex: reader.chapterIndex
                Layout.preferredWidth: chapterBar.chooserWidth
                // Chosen from the list: the text takes the focus. An arrow key on the closed field only changes the chapter.
                onActivated: index => {
                    if (chooser.popup.visible)
                        page.showChapter(index)
                    else
                        reader.selectChapter(index)
                }
                // A choice of the user's would leave the index unbound.
                Connections {
                    target: reader
                    function onChanged() { chooser.currentIndex = reader.chapterIndex }
                }
            }
            IconButton {
                iconName: "chevronRight"
                label: "Nächstes Kapitel"
                available: reader.chapterIndex + 1 < reader.chapterCount
                onClicked: page.showChapter(reader.chapterIndex + 1)
            }
            RowLayout {
                id: typeButtons
                spacing: 4
                Layout.leftMargin: 8

                IconButton {
                    iconName: "textSmaller"
                    label: "Schrift kleiner"
                    available: reader.smallerTypeAvailable
                    onClicked: reader.smallerType()
                }
                IconButton {
                    iconName: "textLarger"
                    label: "Schrift größer"
                    available: reader.largerTypeAvailable
                    onClicked: reader.largerType()
                }
            }
        }

        RowLayout {
            id: readAloudBar
            Layout.alignment: Qt.AlignHCenter
            spacing: 4

            IconButton {
                id: readAloudButton
                objectName: "readAloudButton"
                iconName: page.readAloud.reading ? "speakPause" : "speak"
                label: !page.readAloud.available ? "Vorlesen nicht verfügbar"
                       : (page.readAloud.reading ? "Vorlesen anhalten" : "Vorlesen")
                available: page.readAloud.available
                detail: !page.readAloud.available ? page.readAloud.unavailableReason
                        : (page.readAloud.reading ? "" : page.readAloud.problem)
                onClicked: page.readAloud.toggle()
            }
            Chooser {
                id: speedChooser
                objectName: "speedChooser"
                label: "Vorlesetempo"
                model: page.readAloud.speedNames
                currentIndex: page.readAloud.speed
                enabled: page.readAloud.available
                opacity: enabled ? 1 : 0.4
                Layout.preferredWidth: Math.ceil(speedChooser.widestEntry) + speedChooser.textPadding + 2
                onActivated: index => page.readAloud.speed = index
            }
        }
        }

        Rectangle {
            objectName: "progressBanner"
            visible: reader.progressError
            onVisibleChanged: if (visible) bannerText.announce()
            color: AppTheme.errorBanner
            Layout.fillWidth: true
            implicitHeight: bannerText.implicitHeight + 20
            // Read out when it appears; the text's keys still scroll the text.
            StatusText {
                id: bannerText
                objectName: "bannerText"
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: "Der Lesestand konnte nicht gespeichert oder gelesen werden."
                announceChanges: false
                color: AppTheme.onSurface
                font.pixelSize: 15
                Keys.forwardTo: [paragraphList]
            }
        }

        Rectangle {
            color: AppTheme.faintLine
            implicitHeight: 1
            Layout.fillWidth: true
        }

        // The page of the chosen colours behind the text.
        Rectangle {
            objectName: "readerPage"
            color: reader.pageColour
            Layout.fillWidth: true
            Layout.fillHeight: true

        ListView {
            id: paragraphList
            anchors.fill: parent
            objectName: "paragraphList"
            clip: true
            focus: true
            topMargin: 12
            bottomMargin: 40
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            activeFocusOnTab: true
            model: reader.paragraphs
            Accessible.role: Accessible.List
            Accessible.name: "Text des Kapitels: " + chooser.displayText

            readonly property int textWidth: Math.max(0, Math.min(700, width - 48))
            onTextWidthChanged: reader.paragraphs.textWidth = textWidth
            Component.onCompleted: reader.paragraphs.textWidth = textWidth

            delegate: Item {
                id: item
                required property int index
                required property string html
                required property string plainText
                required property string spokenText
                required property bool pictureOnly
                required property int headingLevel
                required property bool marked
                readonly property int paragraphIndex: index

                width: paragraphList.width
                // The gap to the next paragraph belongs to this one; it grows with the type and the
                // line spacing (20 at the default 18 px and 1.65), since the text's last line brings
                // no leading of its own.
                height: paragraph.height + Math.round(20 * reader.typeSize / 18 * reader.lineHeight / 1.65)
                // The list lays out the paragraphs around the one it is put at after it
                // has been put there, moving them without a scroll: their places change.
                onYChanged: Qt.callLater(page.reportPositions)
                onHeightChanged: Qt.callLater(page.reportPositions)

                Text {
                    id: paragraph
                    x: Math.round((item.width - width) / 2)
                    width: paragraphList.textWidth
                    text: item.html
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    font.pixelSize: reader.typeSize
                    font.family: reader.fontFamily
                    lineHeightMode: Text.ProportionalHeight
                    // A picture keeps its own height.
                    lineHeight: item.pictureOnly ? 1 : reader.lineHeight
                    color: reader.textColour
                    linkColor: reader.linkColour
                    // The book's headings are headings, its pictures are read by their alt texts;
                    // a picture without one is left out.
                    Accessible.role: item.headingLevel > 0 ? Accessible.Heading
                                     : (item.pictureOnly ? Accessible.Graphic : Accessible.Paragraph)
                    Accessible.name: item.spokenText
                    Accessible.description: item.marked ? "Wird vorgelesen: " + page.readAloud.markedSentence : ""
                    Accessible.ignored: item.spokenText === ""
                    // A link inside the book leads nowhere: no page opens, no jump happens.
                    onLinkActivated: link => {}
                }
                // A picture read aloud by its alt text is framed; a sentence is marked in the text itself.
                Rectangle {
                    visible: item.marked && item.pictureOnly
                    x: paragraph.x - 4
                    y: -4
                    width: paragraph.contentWidth + 8
                    height: paragraph.height + 8
                    radius: 6
                    color: "transparent"
                    border.width: 3
                    // Gold on the dark page, the links' colour on a light one.
                    border.color: reader.pageColour.hslLightness > 0.5 ? reader.linkColour : AppTheme.readAloudMark
                }
            }

            ScrollBar.vertical: ScrollBar {
                Accessible.name: "Bildlaufleiste"
                onPressedChanged: if (!pressed) page.savePosition()
            }

            onMovementEnded: page.savePosition()
            onContentYChanged: Qt.callLater(page.reportPositions)
            onHeightChanged: Qt.callLater(page.reportPositions)
            onContentHeightChanged: Qt.callLater(page.reportPositions)

            // Left and Right turn to the previous and the next chapter; the other keys scroll (ScrollKeys).
            Keys.onPressed: event => {
                if (event.modifiers === Qt.NoModifier && (event.key === Qt.Key_Left || event.key === Qt.Key_Right)) {
                    event.accepted = true
                    reader.selectChapter(reader.chapterIndex + (event.key === Qt.Key_Right ? 1 : -1))
                    return
                }
                const top = originY - topMargin
                const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                const target = ScrollKeys.scrolled(event.key, event.modifiers, contentY, top, bottom, height)
                if (target === undefined)
                    return
                event.accepted = true
                // The list knows the height of the paragraphs it has laid out only: the ends by index.
                if (event.key === Qt.Key_Home) {
                    positionViewAtBeginning()
                    contentY = originY - topMargin
                } else if (event.key === Qt.Key_End) {
                    positionViewAtEnd()
                    contentY = Math.max(originY - topMargin, originY + contentHeight + bottomMargin - height)
                }
                else
                    contentY = target
                settle.restart()
            }

            FocusRing {
                parent: paragraphList
                target: paragraphList
                offset: -3
            }

            // The end of a scroll by keyboard.
            Timer {
                id: settle
                interval: 300
                onTriggered: page.savePosition()
            }
        }
        }
    }

    // Saves the position on screen now: the places reported later (Qt.callLater)
    // may not have caught up with the last scroll step yet.
    function savePosition() {
        page.reportPositions()
        reader.savePosition()
    }

    // Tells the state where the laid-out paragraphs stand in the visible area.
    function reportPositions() {
        const list = paragraphList
        if (list.height <= 0 || !reader.loaded)
            return
        const places = []
        const items = list.contentItem.children
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            if (item.paragraphIndex === undefined || !item.visible)
                continue
            const top = item.mapToItem(list, 0, 0).y
            places.push({ index: item.paragraphIndex, leading: top / list.height,
                          trailing: (top + item.height) / list.height })
        }
        reader.reportPositions(places)
    }

    // The sentence read aloud stays in view: when it comes near the bottom edge, or lies outside, the text
    // moves it to a quarter below the top. Its place is the share of the paragraph's text before it.
    function keepMarkInView() {
        const index = page.readAloud.markedParagraph
        const list = paragraphList
        if (index < 0 || list.height <= 0)
            return
        let item = list.itemAtIndex(index)
        if (!item) {
            list.positionViewAtIndex(index, ListView.Beginning)
            item = list.itemAtIndex(index)
            if (!item)
                return
        }
        const line = reader.typeSize * reader.lineHeight
        const sentenceTop = item.y + page.readAloud.markedPlace * item.height
        if (sentenceTop >= list.contentY && sentenceTop + 2 * line <= list.contentY + list.height)
            return
        const top = list.originY - list.topMargin
        const bottom = Math.max(top, list.originY + list.contentHeight + list.bottomMargin - list.height)
        list.contentY = Math.max(top, Math.min(bottom, sentenceTop - list.height / 4))
    }
    Connections {
        target: page.readAloud
        function onMarkChanged() { Qt.callLater(page.keepMarkInView) }
    }

    // Ctrl+Shift+L: reading aloud starts, pauses and goes on, wherever the focus is on this screen.
    Shortcut {
        sequence: "Ctrl+Shift+L"
        enabled: page.view === BookReaderState.Reading && page.StackView.status === StackView.Active
        onActivated: page.readAloud.toggle()
    }

    Connections {
        target: reader
        function onChapterShown() {
            paragraphList.positionViewAtIndex(reader.startParagraph, ListView.Beginning)
            page.reportPositions()
        }
        // Not while another screen covers this one: its paragraphs are hidden then.
        function onPlacesWanted() {
            if (paragraphList.visible)
                page.reportPositions()
        }
        // The paragraph that was at the top stays there, as far as the chapter's end allows.
        function onTypeResized() {
            const list = paragraphList
            list.forceLayout()
            list.positionViewAtIndex(reader.startParagraph, ListView.Beginning)
            const item = list.itemAtIndex(reader.startParagraph)
            if (item) {
                const bottom = Math.max(list.originY - list.topMargin,
                                        list.originY + list.contentHeight + list.bottomMargin - list.height)
                // From the paragraph's own edge: the list puts it at the top to a whole pixel only.
                list.contentY = Math.min(bottom, item.y + reader.startOffset * item.height)
            }
            page.reportPositions()
            // Reading aloud, the sentence read stays in view.
            page.keepMarkInView()
        }
    }

    // Ctrl+minus, Ctrl+plus and Ctrl+0 (KeyCommands.typeSizeKey), wherever the focus is on this screen.
    Keys.onPressed: event => {
        const command = KeyCommands.typeSizeKey(event.key, event.modifiers)
        if (command === KeyCommands.NoTypeSizeKey || page.view !== BookReaderState.Reading)
            return
        event.accepted = true
        if (command === KeyCommands.SmallerTypeKey)
            reader.smallerType()
        else if (command === KeyCommands.LargerTypeKey)
            reader.largerType()
        else
            reader.defaultType()
    }
}
