import QtQuick
import Kavlo.DesignSystem

// A person's picture in a circle, or the glass avatar with a symbol when there is no picture or the
// bytes are not an image (silently: that is no error). `imageData` takes the encoded bytes.
Item {
    id: avatar

    property var imageData: null
    property string symbol: "person.crop.circle"
    property string role: "pill"
    property real size: 34
    property real iconSize: 13
    property string accessibilityLabel

    readonly property bool showsPicture: picture.decoded

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: accessibilityLabel
    Accessible.ignored: accessibilityLabel === "" || !avatar.visible

    Item {
        anchors.fill: parent
        visible: picture.decoded

        KavloShadow {
            anchors.fill: parent
            cornerRadius: width / 2
            color: Qt.rgba(0, 0, 0, 0.18)
            blurRadius: 6
            offsetY: 3
        }
        KavloAvatarImage {
            id: picture
            objectName: "avatarPicture"
            anchors.fill: parent
            imageData: avatar.imageData ? avatar.imageData : new ArrayBuffer(0)
        }
        // The ring lies inside the circle's edge.
        KavloOutline {
            radius: width / 2
            border.color: Qt.rgba(1, 1, 1, 0.22)
        }
    }
    KavloGlassAvatar {
        objectName: "avatarFallback"
        anchors.fill: parent
        visible: !picture.decoded
        symbol: avatar.symbol
        role: avatar.role
        size: avatar.size
        iconSize: avatar.iconSize
    }
}
