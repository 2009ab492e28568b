pragma Singleton
import QtQuick
import QtQuick.Controls
import Kestrava.Jugend

// Opens the legal documents.
QtObject {
    // Pushes the page of `document` onto `navigation`: the licence page for
    // the licences, a legal page for the others. The pages are named by their
    // files, so that this singleton does not depend on them while it loads.
    // `transition` is a StackView operation; the push transition when it is left out.
    function openLegalDocument(navigation, document, transition) {
        if (!navigation)
            return
        const operation = transition === undefined ? StackView.PushTransition : transition
        if (document === LegalTexts.Licenses)
            navigation.push(Qt.resolvedUrl("LicensePage.qml"), {}, operation)
        else
            navigation.push(Qt.resolvedUrl("LegalPage.qml"), { document: document }, operation)
    }
}
