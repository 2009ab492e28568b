import QtQuick
import Kestrava.Jugend

// Read-only text that the user can select with the mouse or keyboard and copy.
TextEdit {
    readOnly: true
    selectByMouse: true
    persistentSelection: true
    activeFocusOnTab: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: AppTheme.onSurface
    selectionColor: AppTheme.selection
    selectedTextColor: AppTheme.onSelection
    Accessible.name: text
}
