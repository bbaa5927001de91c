import QtQuick
import Kavlo.DesignSystem

// A row of the onboarding "Starter Loop" card: title and detail, and a trailing pill. The texts wrap;
// the pill takes at most a third of the row.
Item {
    id: row

    property string title
    property string detail
    property string trailing

    implicitHeight: Math.max(texts.implicitHeight, trailingPill.implicitHeight) + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: 18
    }
    Column {
        id: texts
        x: 12
        y: 12
        // A spacer of at least 16 before the pill, with the row's spacing of 16 on either side of it.
        width: row.width - 24 - trailingPill.width - (16 + 16 + 16)
        spacing: 4
        KavloText {
            objectName: "summaryRowTitle"
            width: parent.width
            text: row.title
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
        KavloText {
            objectName: "summaryRowDetail"
            width: parent.width
            text: row.detail
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    KavloGlassPill {
        id: trailingPill
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        role: "pill"
        horizontalPadding: 8
        verticalPadding: 4
        KavloText {
            objectName: "summaryRowTrailing"
            width: Math.min(implicitWidth, (row.width - 24) / 3)
            text: row.trailing
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
        }
    }
}
