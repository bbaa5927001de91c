import QtQuick
import Kavlo.DesignSystem

// The small card that reports the outcome of an action. The caller places, times and dismisses it,
// and offers it at most `maximumWidth`, within which a long title or detail wraps. While the card
// holds the keys or the pointer (`isHeld`) the caller's timer stands still: a toast being read or
// worked does not go under the user.
Item {
    id: toast

    property string title
    property string detail
    property string symbol
    //! The most the card may take; its texts wrap inside it.
    property real maximumWidth: 480
    //! Whether the card holds the keys or rests under the pointer, while shown.
    readonly property bool isHeld: visible && (activeFocus || pointer.hovered)

    HoverHandler {
        id: pointer
    }

    readonly property real textWidth: Math.max(0, maximumWidth - 24 - icon.width - row.spacing)

    // Whole pixels: placed from the window's right edge, a fractional width would stand its outline
    // between pixels.
    implicitWidth: Math.ceil(row.implicitWidth + 24)
    implicitHeight: row.implicitHeight + 16

    KavloGlassSurface {
        anchors.fill: parent
        role: "overlay"
        cornerRadius: KavloTokens.radius.toolbar
    }
    Row {
        id: row
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        KavloIcon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            symbol: toast.symbol
            pointSize: 15
            font.weight: Font.DemiBold
            color: KavloTheme.textSecondary
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KavloText {
                objectName: "toastTitle"
                // The toast is read as one alert, by its title and detail.
                readByHolder: true
                width: Math.min(implicitWidth, toast.textWidth)
                text: toast.title
                textStyle: "bodyBold"
                wrapMode: Text.Wrap
            }
            KavloText {
                objectName: "toastDetail"
                readByHolder: true
                width: Math.min(implicitWidth, toast.textWidth)
                text: toast.detail
                textStyle: "caption1"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
}
