import QtQuick
import Kestrava.Jugend

// An album's cover: the picture fitted to the width without cropping, or an
// album icon in an area of 16:9 while there is no picture or it cannot be
// loaded. Rounded corners of 6.
Item {
    id: cover

    property url image
    // What assistive technology reads out for the cover.
    property string label

    readonly property bool showsPicture: picture.status === CoverPicture.Ready && picture.pictureSize.width > 0

    implicitHeight: showsPicture ? Math.round(width * picture.pictureSize.height / picture.pictureSize.width)
                                 : Math.round(width * 9 / 16)

    Accessible.role: Accessible.Graphic
    Accessible.name: label

    Rectangle {
        objectName: "albumIconArea"
        anchors.fill: parent
        visible: !cover.showsPicture
        radius: 6
        color: AppTheme.surface

        PlaybackIcon {
            anchors.centerIn: parent
            width: Math.min(96, Math.round(parent.height * 0.4))
            height: width
            name: "album"
            color: AppTheme.outline
        }
    }

    CoverPicture {
        id: picture
        anchors.fill: parent
        visible: cover.showsPicture
        source: cover.image
        topRadius: 6
        bottomRadius: 6
        Accessible.ignored: true
    }
}
