import QtQuick
import Kavlo.DesignSystem

// A titled glass section inside sheets and pages.
Item {
    id: sheet

    property string role: "content"
    //! A sheet floating over the window (a popover) stands on the frosted base of floating glass.
    property bool floating: false
    property string title
    property string subtitle
    default property alias content: body.data

    // As wide as its title, subtitle and content would have it; given less, the title and subtitle
    // wrap (they carry no line limit: a gate's detail may be a long error message).
    implicitWidth: Math.max(titleText.implicitWidth, subtitleText.visible ? subtitleText.implicitWidth : 0,
        body.childrenRect.width) + 32
    implicitHeight: header.implicitHeight + 16 + body.childrenRect.height + 32

    KavloGlassSurface {
        anchors.fill: parent
        role: sheet.role
        floating: sheet.floating || look.floats === true
        cornerRadius: KavloTokens.radius.panel
    }
    Column {
        x: 16
        y: 16
        width: sheet.width - 32
        spacing: 16
        Column {
            id: header
            spacing: 4
            KavloText {
                id: titleText
                objectName: "sheetTitle"
                width: Math.min(implicitWidth, sheet.width - 32)
                text: sheet.title
                textStyle: "title3"
                isHeading: true
                wrapMode: Text.Wrap
            }
            KavloText {
                id: subtitleText
                objectName: "sheetSubtitle"
                visible: sheet.subtitle !== ""
                width: Math.min(implicitWidth, sheet.width - 32)
                text: sheet.subtitle
                textStyle: "callout"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
