import QtQuick
import Kestrava.Jugend

// The credits line under the now-playing bar.
Text {
    text: LegalTexts.credits
    font.pixelSize: 12
    color: AppTheme.onSurface
    opacity: 0.8
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
}
