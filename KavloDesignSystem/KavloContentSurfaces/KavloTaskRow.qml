import QtQuick
import QtQuick.Layouts
import Kavlo.DesignSystem

// A compact task row: title over a line of details, and a short note at the trailing edge.
Item {
    id: row

    property string title
    property string meta
    property string trailing
    //! The item whose keyboard focus the row's ring shows: the row, or the list entry that holds it.
    property Item focusTarget: row

    implicitWidth: 360
    implicitHeight: layout.implicitHeight + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: KavloTokens.radius.group
    }
    KavloFocusRing {
        target: row.focusTarget
        cornerRadius: KavloTokens.radius.group
    }
    RowLayout {
        id: layout
        x: 12
        y: 12
        width: row.width - 24
        spacing: 16
        Column {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 4
            KavloText { width: parent.width; text: row.title; textStyle: "bodyBold"; elide: Text.ElideRight }
            KavloText { width: parent.width; text: row.meta; textStyle: "caption1"; color: KavloTheme.textSecondary; elide: Text.ElideRight }
        }
        KavloText {
            Layout.alignment: Qt.AlignTop
            text: row.trailing
            textStyle: "caption1"
            color: KavloTheme.textTertiary
        }
    }
}
