import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend
import Kestrava.Jugend.Reader

// The detail screen of an e-book: cover and title of the entry and the button
// that opens the reader for it.
EntryPage {
    id: detail
    objectName: "bookDetail"

    required property BookCache books
    // Opens the reader at once when the screen is shown (a start with "--reader").
    property bool startReading: false

    function read(immediately) {
        navigation.push(readerPage, {
            bookTitle: entry.title,
            loadChapters: BookOpening.chapterLoader(books, entry),
            startChapter: "",
            readingProgress: BookOpening.readingProgress(entry)
        }, immediately === true ? StackView.Immediate : StackView.PushTransition)
    }

    Component.onCompleted: if (startReading) Qt.callLater(read, true)

    Item { width: 1; height: 14 }
    FilledButton {
        objectName: "readButton"
        width: parent.width
        text: "E-Book lesen"
        iconName: "book"
        onClicked: detail.read()
    }

    Component {
        id: readerPage
        BookReader {}
    }
}
