import QtQuick
import Kestrava.Jugend

// The credits line under the now-playing bar, read as text by assistive technology.
Text {
    text: LegalTexts.credits
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    font.pixelSize: 12
    color: AppTheme.onSurface
    opacity: 0.8
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
}
