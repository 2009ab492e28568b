import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The frame of a title bar in the theme's title bar colours, 48 pixels high,
// for controls that the page places itself (TitleBar puts them in a row).
T.ToolBar {
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    background: Rectangle {
        implicitHeight: 48
        color: AppTheme.titleBarBackground
    }
}
