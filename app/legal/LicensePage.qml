import QtQuick
import QtQuick.Controls.Material
import Kestrava.Jugend

// The licence page: the application's name and legal line, then every
// registered licence by package. The texts are read when the page opens.
Page {
    id: page
    objectName: "licensePage"

    readonly property var packages: LegalTexts.licensePackages()
    // Where the keyboard focus starts: the first package.
    readonly property Item focusStart: list.itemAtIndex(0) ? list.itemAtIndex(0) : list

    title: LegalTexts.title(LegalTexts.Licenses)
    background: Rectangle { color: AppTheme.pageBackground }
    StackView.onActivated: KeyboardFocus.restore(page, page.focusStart)

    header: LegalTitleBar {
        title: page.title
        navigation: page.StackView.view
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: page.packages
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { Accessible.name: "Bildlaufleiste" }
        Accessible.name: page.title

        readonly property FollowFocus followFocus: FollowFocus { flickable: list }

        header: Column {
            width: Math.min(list.width - 48, 720)
            x: (list.width - width) / 2
            topPadding: 24
            bottomPadding: 16
            spacing: 8

            Text {
                width: parent.width
                text: LegalTexts.applicationName
                color: AppTheme.onSurface
                font.family: AppTheme.headingFont
                font.weight: Font.ExtraBold
                font.pixelSize: 24
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: LegalTexts.credits
                color: AppTheme.onSurface
                opacity: 0.8
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }

        delegate: ItemDelegate {
            id: row
            required property var modelData
            objectName: "licensePackage"
            width: Math.min(list.width - 48, 720)
            x: (list.width - width) / 2
            text: modelData.name
            Accessible.name: modelData.name
            Accessible.description: subtitle.text
            focusPolicy: Qt.StrongFocus
            onClicked: page.StackView.view.push(licenseText, { packageName: modelData.name, licenseText: modelData.text })
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            background: Rectangle {
                implicitHeight: 48
                color: row.pressed ? AppTheme.pressOverlay : (row.hovered ? AppTheme.hoverOverlay : "transparent")
            }
            FocusRing {
                offset: -2
            }

            contentItem: Column {
                Text {
                    text: row.modelData.name
                    color: AppTheme.onSurface
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    id: subtitle
                    text: row.modelData.licenseCount === 1 ? "1 Lizenz" : row.modelData.licenseCount + " Lizenzen"
                    color: AppTheme.onSurface
                    opacity: 0.75
                    font.pixelSize: 13
                }
            }
        }
    }

    Component {
        id: licenseText
        LicenseTextPage {}
    }
}
