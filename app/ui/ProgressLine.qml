import QtQuick
import QtQuick.Templates as T
import Kestrava.Jugend

// The home screen's line while the catalog refreshes: a thin track in the
// theme's primary colour along which a segment runs, over and over.
Column {
    objectName: "progress"

    Item { width: 1; height: 18 }
    T.ProgressBar {
        id: bar
        width: parent.width
        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                                 implicitContentHeight + topPadding + bottomPadding)
        indeterminate: true
        Accessible.name: "Katalog wird geladen"

        background: Rectangle {
            implicitWidth: 200
            implicitHeight: 4
            color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.25)
        }

        contentItem: Item {
            implicitHeight: 4
            clip: true

            Rectangle {
                id: segment
                width: Math.max(40, bar.availableWidth * 0.3)
                height: parent.height
                color: AppTheme.primary

                NumberAnimation on x {
                    from: -segment.width
                    to: bar.availableWidth
                    duration: 1300
                    easing.type: Easing.InOutQuad
                    loops: Animation.Infinite
                    running: bar.visible
                }
            }
        }
    }
}
