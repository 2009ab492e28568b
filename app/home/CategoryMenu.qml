import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The category menu: a centred, wrapping row of pills for the overview and the
// sections. On a screen opened from the shelf (returnHome) a tap first
// goes back to the home screen, closing every screen above it.
Item {
    id: menu

    // -1 for the overview, otherwise a section.
    property int selected: -1
    property bool returnHome: false
    property T.StackView navigation: null
    property HomeState homeState: null

    implicitHeight: pills.implicitHeight + 2 * 10

    function choose(section) {
        if (returnHome && navigation)
            navigation.pop(null)
        if (homeState)
            homeState._select(section)
    }

    CenteredFlow {
        id: pills
        x: 12
        y: 10
        width: menu.width - 24
        spacing: 8

        Repeater {
            model: [SectionInfo.overview].concat(SectionInfo.sections)
            Pill {
                required property int modelData
                label: SectionInfo.label(modelData)
                selected: modelData === menu.selected
                onActivated: menu.choose(modelData)
            }
        }
    }
}
