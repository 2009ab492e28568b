import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The credits line under the now-playing bar.
Label {
    text: LegalTexts.credits
    font.pixelSize: 12
    color: AppTheme.onSurface
    opacity: 0.8
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
}
