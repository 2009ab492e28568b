import QtQuick
import Kestrava.Jugend

// The detail screen of an e-book; so far the frame with cover and title, the
// reader's button follows.
EntryPage {
    objectName: "bookDetail"

    required property BookCache books

    section: HomeState.Books
}
