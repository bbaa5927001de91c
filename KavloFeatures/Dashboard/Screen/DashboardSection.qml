import QtQuick
import Kavlo.DesignSystem

// A titled glass panel around one region of the dashboard.
Item {
    id: section

    property string title
    property string subtitle
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 36

    KavloGlassSurface {
        anchors.fill: parent
        role: "chrome"
        cornerRadius: 24
    }
    Column {
        id: column
        x: 18
        y: 18
        width: section.width - 36
        spacing: 16
        Column {
            width: parent.width
            spacing: 4
            KavloText {
                width: parent.width
                text: section.title
                textStyle: "title3"
                isHeading: true
                wrapMode: Text.Wrap
            }
            KavloText {
                width: parent.width
                text: section.subtitle
                textStyle: "callout"
                color: KavloTheme.textSecondary
                wrapMode: Text.Wrap
                lineSpacing: 0
            }
        }
        Item {
            id: body
            width: parent.width
            height: childrenRect.height
        }
    }
}
