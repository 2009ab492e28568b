pragma Singleton
import QtQuick
import Kestrava.Jugend

// Opens the legal documents.
QtObject {
    // Pushes the page of `document` onto `navigation`: the licence page for
    // the licences, a legal page for the others. The pages are named by their
    // files, so that this singleton does not depend on them while it loads.
    function openLegalDocument(navigation, document) {
        if (!navigation)
            return
        if (document === LegalTexts.Licenses)
            navigation.push(Qt.resolvedUrl("LicensePage.qml"))
        else
            navigation.push(Qt.resolvedUrl("LegalPage.qml"), { document: document })
    }
}
