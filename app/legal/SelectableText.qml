import QtQuick
import Kestrava.Jugend

// Read-only text that the user can select with the mouse and copy. It is no
// stop of its own for Tab: the page around it takes the keyboard focus and
// scrolls, and assistive technology reads the text from the tree.
TextEdit {
    readOnly: true
    selectByMouse: true
    persistentSelection: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: AppTheme.onSurface
    selectionColor: AppTheme.selection
    selectedTextColor: AppTheme.onSelection
    // Text for assistive technology, with its content behind the text interface, not only a name.
    Accessible.role: Accessible.EditableText
    Accessible.readOnly: true
    Accessible.name: text
}
