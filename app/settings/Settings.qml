import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Kestrava.Jugend

// The screen „Einstellungen“: how the reader shows every book (colours,
// typeface, line spacing, type size, with a sample paragraph in that look),
// the space the library takes on this computer with the buttons that free it
// after a confirmation, and the speed and voice of reading aloud. Every change holds at
// once, also in a reader that is open beneath this screen, and is stored.
Page {
    id: page
    objectName: "settings"

    required property BookCache books
    // Builds the category menu into the given parent item.
    required property var menu

    readonly property T.StackView navigation: StackView.view
    // Where the keyboard focus starts on this screen: its heading.
    readonly property Item focusStart: settingsHeading
    readonly property StorageSpace storage: space
    readonly property SpeechVoices voices: speechVoices

    title: "Einstellungen"
    background: Rectangle { color: AppTheme.pageBackground }
    StackView.onActivated: {
        KeyboardFocus.restore(page, settingsHeading)
        space.measure()
        speechVoices.search()
    }
    Component.onCompleted: page.menu(menuSlot)

    SpeechVoices { id: speechVoices }

    StorageSpace {
        id: space
        books: page.books
    }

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

    component SectionHeading: Heading {
        width: parent.width
        font.family: AppTheme.headingFont
        font.weight: Font.ExtraBold
        font.pixelSize: 20
        wrapMode: Text.Wrap
    }

    // A label and its chooser on one row, the chooser below the label when the window is narrow.
    component ChoiceRow: GridLayout {
        id: row
        required property string label
        required property var choices
        required property int chosen
        signal chose(int index)
        readonly property Chooser chooser: rowChooser
        width: parent.width
        columns: page.width >= 560 ? 3 : 1
        columnSpacing: 16
        rowSpacing: 4
        Text {
            text: row.label
            color: AppTheme.onSurface
            font.pixelSize: 15
            Layout.preferredWidth: row.columns > 1 ? 230 : -1
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            Accessible.ignored: true
        }
        Chooser {
            id: rowChooser
            objectName: "chooser:" + row.label
            label: row.label
            model: row.choices
            currentIndex: row.chosen
            Layout.preferredWidth: Math.min(row.width, 280)
            Layout.alignment: Qt.AlignLeft
            onActivated: index => row.chose(index)
            // A choice of the user's would leave the index unbound.
            onChosenChanged: currentIndex = row.chosen
            readonly property int chosen: row.chosen
        }
        Item {
            visible: row.columns > 1
            Layout.fillWidth: true
        }
    }

    // One kind of space: its name and size, and the button that frees it.
    component SpaceRow: GridLayout {
        id: spaceRow
        required property string label
        required property string size
        required property string buttonText
        required property string question
        required property int kind
        width: parent.width
        columns: page.width >= 560 ? 3 : 2
        columnSpacing: 16
        rowSpacing: 4
        Text {
            text: spaceRow.label
            color: AppTheme.onSurface
            font.pixelSize: 15
            wrapMode: Text.Wrap
            Layout.preferredWidth: spaceRow.columns > 2 ? 230 : -1
            Layout.fillWidth: spaceRow.columns <= 2
            // The size beside it says it with its name.
            Accessible.ignored: true
        }
        Text {
            objectName: "size:" + spaceRow.label
            text: spaceRow.size
            color: AppTheme.onSurface
            font.pixelSize: 15
            Layout.fillWidth: spaceRow.columns > 2
            Accessible.name: spaceRow.label + ": " + spaceRow.size
        }
        OutlinedButton {
            text: spaceRow.buttonText
            // Dimmed while something is deleted; it keeps the focus, and the space does nothing meanwhile.
            opacity: space.clearing ? 0.4 : 1
            Layout.columnSpan: spaceRow.columns > 2 ? 1 : 2
            onClicked: confirmation.ask(spaceRow.question, spaceRow.buttonText, spaceRow.kind, this)
        }
    }

    Flickable {
        id: list
        objectName: "settingsList"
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
                width: Math.min(list.width - 32, 760)
                anchors.horizontalCenter: parent.horizontalCenter

                Heading {
                    id: settingsHeading
                    objectName: "settingsHeading"
                    width: parent.width
                    text: "Einstellungen"
                    font.family: AppTheme.headingFont
                    font.weight: Font.ExtraBold
                    font.pixelSize: 24
                    wrapMode: Text.Wrap
                }
                Item { width: 1; height: 18 }

                Column {
                    width: parent.width
                    spacing: 12

                    SectionHeading { text: "Lesen" }
                    ChoiceRow {
                        label: "Farben"
                        choices: AppSettings.colourSchemeNames
                        chosen: AppSettings.colourScheme
                        onChose: index => AppSettings.colourScheme = index
                    }
                    ChoiceRow {
                        label: "Schrift"
                        choices: AppSettings.typefaceNames
                        chosen: AppSettings.typeface
                        onChose: index => AppSettings.typeface = index
                    }
                    ChoiceRow {
                        label: "Zeilenabstand"
                        choices: AppSettings.lineSpacingNames
                        chosen: AppSettings.lineSpacing
                        onChose: index => AppSettings.lineSpacing = index
                    }
                    ChoiceRow {
                        label: "Schriftgröße"
                        choices: AppSettings.typeSizes.map(size => size === AppSettings.defaultTypeSize
                                                           ? size + " px (Standard)" : size + " px")
                        chosen: AppSettings.typeSizes.indexOf(AppSettings.typeSize)
                        onChose: index => AppSettings.typeSize = AppSettings.typeSizes[index]
                    }

                    // The sample in the chosen look, as the reader shows a paragraph.
                    Rectangle {
                        objectName: "sample"
                        width: parent.width
                        height: sampleText.implicitHeight + 40
                        radius: 12
                        color: AppSettings.readerPage
                        border.width: 1
                        border.color: AppTheme.faintLine
                        Text {
                            id: sampleText
                            objectName: "sampleText"
                            x: 20
                            y: 20
                            width: parent.width - 40
                            textFormat: Text.StyledText
                            text: "Am Ende der Insel stand ein alter Leuchtturm. Jeden Abend stieg Mia die "
                                  + "hundert Stufen hinauf und schaute aufs Meer hinaus, ob ein Schiff kam. "
                                  + "<a href=\"#\">Ein Verweis im Buch</a> sieht so aus."
                            wrapMode: Text.Wrap
                            color: AppSettings.readerText
                            linkColor: AppSettings.readerLink
                            font.pixelSize: AppSettings.typeSize
                            font.family: AppSettings.readerFontFamily
                            lineHeightMode: Text.ProportionalHeight
                            lineHeight: AppSettings.readerLineHeight
                            Accessible.role: Accessible.Paragraph
                            Accessible.name: "Beispieltext"
                            Accessible.description: sampleText.text.replace(/<[^>]*>/g, "")
                            onLinkActivated: link => {}
                        }
                    }

                    Item { width: 1; height: 12 }
                    SectionHeading { text: "Vorlesen" }
                    ChoiceRow {
                        label: "Vorlesetempo"
                        choices: AppSettings.readAloudSpeedNames
                        chosen: AppSettings.readAloudSpeed
                        onChose: index => AppSettings.readAloudSpeed = index
                    }
                    ChoiceRow {
                        label: "Stimme"
                        choices: speechVoices.names
                        chosen: speechVoices.indexOf(AppSettings.readAloudVoice)
                        onChose: index => AppSettings.readAloudVoice = speechVoices.voiceAt(index)
                    }
                    StatusText {
                        objectName: "voiceSearch"
                        width: parent.width
                        visible: speechVoices.searching
                        text: "Stimmen werden gesucht …"
                        color: AppTheme.onSurface
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }

                    Item { width: 1; height: 12 }
                    SectionHeading { text: "Speicher" }
                    SpaceRow {
                        label: "Titelbilder"
                        size: space.coverSize
                        buttonText: "Titelbilder löschen"
                        question: "Die gespeicherten Titelbilder werden gelöscht und bei Bedarf neu geladen."
                        kind: StorageSpace.Covers
                    }
                    SpaceRow {
                        label: "E-Books"
                        size: space.bookSize
                        buttonText: "E-Books löschen"
                        question: "Die gespeicherten E-Books werden gelöscht und beim nächsten Lesen neu "
                                  + "heruntergeladen. Die Lesestände bleiben erhalten."
                        kind: StorageSpace.Books
                    }
                    SpaceRow {
                        visible: space.offlineEnabled
                        label: "Offline gespeicherte Titel"
                        size: space.offlineSize
                        buttonText: "Offline-Titel löschen"
                        question: "Alle offline gespeicherten Alben und Hörgeschichten werden gelöscht. "
                                  + "Sie können danach nur noch mit Internet gehört werden."
                        kind: StorageSpace.Offline
                    }
                    Text {
                        objectName: "freeSpace"
                        width: parent.width
                        text: "Frei auf dem Datenträger: " + space.freeSize
                        color: AppTheme.onSurface
                        font.pixelSize: 15
                        wrapMode: Text.Wrap
                    }
                    StatusText {
                        objectName: "storageProblem"
                        width: parent.width
                        visible: space.problem !== ""
                        text: space.problem
                        color: AppTheme.onSurface
                        font.pixelSize: 15
                    }
                }
            }
        }
    }

    footer: YouthPlaybackFooter {}

    // Asks before anything is deleted; "Abbrechen" has the focus, so that Return alone deletes nothing.
    Dialog {
        id: confirmation
        objectName: "confirmation"
        property int kind: -1
        property Item opener: null
        property string action: ""
        property string question: ""
        x: Math.round((page.width - width) / 2)
        y: Math.round((page.height - height) / 2) - page.header.height
        width: Math.min(page.width - 48, 440)
        modal: true
        title: action + "?"

        function ask(text, actionText, kindOfSpace, from) {
            question = text
            action = actionText
            kind = kindOfSpace
            opener = from
            open()
        }

        contentItem: Text {
            text: confirmation.question
            wrapMode: Text.Wrap
            color: AppTheme.onSurface
            font.pixelSize: 15
        }
        footer: DialogButtonBox {
            OutlinedButton {
                id: cancelButton
                objectName: "cancelButton"
                text: "Abbrechen"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            OutlinedButton {
                objectName: "confirmButton"
                text: "Löschen"
                Accessible.description: confirmation.question
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
        onAccepted: space.clear(kind)
        onClosed: if (opener) KeyboardFocus.moveTo(opener)
    }
}
