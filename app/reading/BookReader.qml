import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrava.Jugend
import Kestrava.Jugend.Reader

// The reader of one e-book: while the book opens a progress indicator, when
// it fails the way to try again, otherwise the chapter bar above the
// paragraphs of one chapter. The position is saved whenever scrolling comes to
// rest, when the chapter changes and when the reader is closed.
Page {
    id: page
    objectName: "bookReader"

    required property string bookTitle
    required property chapterLoader loadChapters
    property string startChapter: ""
    required property readingProgress readingProgress

    readonly property StackView navigation: StackView.view
    readonly property BookReaderState readerState: reader

    background: Rectangle { color: AppTheme.pageBackground }

    BookReaderState {
        id: reader
        bookTitle: page.bookTitle
        loadChapters: page.loadChapters
        startChapter: page.startChapter
        readingProgress: page.readingProgress
    }

    StackView.onActivated: paragraphList.forceActiveFocus()
    // Leaving the reader saves where it stands; the save finishes after the page is gone.
    StackView.onRemoved: reader.close()

    header: TitleBar {
        IconButton {
            iconName: "back"
            label: "Zurück"
            Layout.leftMargin: 4
            onClicked: page.navigation.pop()
        }
        Label {
            text: page.bookTitle
            font.family: AppTheme.headingFont
            font.weight: Font.ExtraBold
            font.pixelSize: AppTheme.titleBarTextSize
            color: AppTheme.titleBarForeground
            elide: Text.ElideRight
            Layout.leftMargin: 8
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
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
            width: parent.width
            text: "Das E-Book konnte nicht geladen oder gespeichert werden."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
            font.pixelSize: 16
        }
        FilledButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Erneut versuchen"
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
        Text {
            objectName: "loadingText"
            width: parent.width
            text: reader.downloading ? "E-Book wird heruntergeladen …" : "Buch wird geöffnet …"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
            font.pixelSize: 16
        }
    }

    ColumnLayout {
        objectName: "readingView"
        anchors.fill: parent
        spacing: 0
        visible: !reader.failed && reader.loaded

        RowLayout {
            id: chapterBar
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 4

            // The chooser takes the width of its longest title, at most what the buttons leave.
            readonly property real chooserWidth: Math.min(page.width - 16 - 2 * 48 - 8,
                                                          Math.ceil(titleMetrics.widest) + chooser.leftPadding + chooser.rightPadding + 2)

            FontMetrics {
                id: titleMetrics
                font: chooser.font
                readonly property real widest: reader.chapterTitles.reduce(
                    (widest, title) => Math.max(widest, advanceWidth(title)), 0)
            }

            IconButton {
                iconName: "chevronLeft"
                label: "Vorheriges Kapitel"
                enabled: reader.chapterIndex > 0
                onClicked: reader.selectChapter(reader.chapterIndex - 1)
            }
            ComboBox {
                id: chooser
                objectName: "chapterChooser"
                model: reader.chapterTitles
                currentIndex: reader.chapterIndex
                Layout.preferredWidth: chapterBar.chooserWidth
                Accessible.name: "Kapitel"
                onActivated: index => reader.selectChapter(index)

                indicator: LineIcon {
                    name: "chevronDown"
                    x: chooser.width - width - 10
                    y: (chooser.height - height) / 2
                    width: 20
                    height: 20
                }
                contentItem: Text {
                    text: chooser.displayText
                    font: chooser.font
                    color: AppTheme.onSurface
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                delegate: ItemDelegate {
                    required property int index
                    required property string modelData
                    width: ListView.view.width
                    highlighted: chooser.highlightedIndex === index
                    Accessible.name: modelData
                    contentItem: Text {
                        text: parent.modelData
                        font: chooser.font
                        color: AppTheme.onSurface
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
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
                enabled: reader.chapterIndex + 1 < reader.chapterCount
                onClicked: reader.selectChapter(reader.chapterIndex + 1)
            }
        }

        Rectangle {
            objectName: "progressBanner"
            visible: reader.progressError
            color: AppTheme.errorBanner
            Layout.fillWidth: true
            implicitHeight: bannerText.implicitHeight + 20
            Text {
                id: bannerText
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: "Der Lesestand konnte nicht gespeichert oder gelesen werden."
                color: AppTheme.onSurface
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            color: AppTheme.faintLine
            implicitHeight: 1
            Layout.fillWidth: true
        }

        ListView {
            id: paragraphList
            objectName: "paragraphList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            focus: true
            topMargin: 12
            bottomMargin: 40
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            model: reader.paragraphs
            Accessible.role: Accessible.List
            Accessible.name: "Text des Kapitels"

            readonly property int textWidth: Math.max(0, Math.min(700, width - 48))
            onTextWidthChanged: reader.paragraphs.textWidth = textWidth
            Component.onCompleted: reader.paragraphs.textWidth = textWidth

            delegate: Item {
                id: item
                required property int index
                required property string html
                required property string plainText
                required property bool pictureOnly
                readonly property int paragraphIndex: index

                width: paragraphList.width
                // The gap to the next paragraph belongs to this one.
                height: paragraph.height + 20

                Text {
                    id: paragraph
                    x: Math.round((item.width - width) / 2)
                    width: paragraphList.textWidth
                    text: item.html
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    font.pixelSize: 18
                    lineHeightMode: Text.ProportionalHeight
                    // A picture keeps its own height.
                    lineHeight: item.pictureOnly ? 1 : 1.65
                    color: AppTheme.onSurface
                    linkColor: AppTheme.primary
                    Accessible.role: Accessible.Paragraph
                    Accessible.name: item.plainText
                    // A link inside the book leads nowhere: no page opens, no jump happens.
                    onLinkActivated: link => {}
                }
            }

            ScrollBar.vertical: ScrollBar {
                onPressedChanged: if (!pressed) reader.savePosition()
            }

            onMovementEnded: reader.savePosition()
            onContentYChanged: Qt.callLater(page.reportPositions)
            onHeightChanged: Qt.callLater(page.reportPositions)
            onContentHeightChanged: Qt.callLater(page.reportPositions)

            Keys.onPressed: event => {
                const step = 60
                const screenful = Math.max(step, height * 0.9)
                const moves = {
                    [Qt.Key_Down]: step, [Qt.Key_Up]: -step,
                    [Qt.Key_PageDown]: screenful, [Qt.Key_Space]: screenful, [Qt.Key_PageUp]: -screenful
                }
                if (moves[event.key] === undefined)
                    return
                event.accepted = true
                paragraphList.scrollBy(moves[event.key])
            }

            function scrollBy(delta) {
                const top = originY - topMargin
                const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
                contentY = Math.max(top, Math.min(bottom, contentY + delta))
                settle.restart()
            }

            // The end of a scroll by keyboard.
            Timer {
                id: settle
                interval: 300
                onTriggered: reader.savePosition()
            }
        }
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

    Connections {
        target: reader
        function onChapterShown() {
            paragraphList.positionViewAtIndex(reader.startParagraph, ListView.Beginning)
            page.reportPositions()
        }
    }
}
