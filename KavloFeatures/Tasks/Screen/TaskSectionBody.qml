import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem

// A model-backed list section: the progress line while loading with nothing yet, the entries (the
// content) as soon as there are any, else the empty text; an error line below any of them.
Column {
    id: section

    // "loading", "list" or "empty"
    property string sectionState: "empty"
    property string loadingText
    property string emptyText
    property string errorText
    default property alias entries: holder.data

    spacing: 4

    Row {
        visible: section.sectionState === "loading"
        spacing: 4
        BusyIndicator {
            width: 16
            height: 16
            running: parent.visible
            Accessible.ignored: !visible
            anchors.verticalCenter: parent.verticalCenter
        }
        KavloText {
            anchors.verticalCenter: parent.verticalCenter
            text: section.loadingText
            textStyle: "caption1"
            color: KavloTheme.textSecondary
        }
    }
    Column {
        id: holder
        visible: section.sectionState === "list"
        width: section.width
    }
    KavloText {
        visible: section.sectionState === "empty"
        text: section.emptyText
        textStyle: "caption1"
        color: KavloTheme.textSecondary
    }
    KavloText {
        visible: section.errorText !== ""
        width: section.width
        text: section.errorText
        textStyle: "caption2"
        color: KavloTheme.error
        // Appears on its own: a reader hears it as it does.
        announces: true
        wrapMode: Text.Wrap
    }
}
