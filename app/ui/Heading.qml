import QtQuick
import Kestrava.Jugend

// A heading for assistive technology. It takes the keyboard focus when its
// screen or shelf opens, so that the new place is read out first; it is no
// stop of its own for Tab, which goes on from it to the controls around it.
Text {
    id: heading

    color: AppTheme.onSurface
    Accessible.role: Accessible.Heading
    Accessible.name: text

    Keys.onTabPressed: KeyboardFocus.step(heading, true)
    Keys.onBacktabPressed: KeyboardFocus.step(heading, false)

    FocusRing {}
}
