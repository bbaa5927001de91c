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

    implicitWidth: Math.max(header.implicitWidth, body.childrenRect.width) + 32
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
            KavloText { text: sheet.title; textStyle: "title3" }
            KavloText {
                objectName: "sheetSubtitle"
                visible: sheet.subtitle !== ""
                text: sheet.subtitle
                textStyle: "callout"
                color: KavloTheme.textSecondary
            }
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
