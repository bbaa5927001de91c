import QtQuick
import Kavlo.DesignSystem

// One channel or workspace of the lifecycle lists: its title and detail, and the action button. The
// row is a tab stop of its own, before its button, as a member's row is: once a channel is archived
// or restored its row leaves the list, and the keys go to the row that now stands in its place, which
// reads the next channel and changes nothing when pressed, rather than to that channel's button.
Item {
    id: row

    property string title
    property string detail
    property string actionTitle
    property string actionVariant: "secondary"
    property bool isLoading: false

    signal action()

    objectName: "lifecycleRow"
    height: Math.max(texts.height, button.height) + 24
    activeFocusOnTab: true
    Accessible.role: Accessible.Grouping
    Accessible.name: row.title + ", " + row.detail
    Accessible.focusable: true

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: 16
    }
    // Within the row: the sheet's scrolling area clips what lies outside it.
    KavloFocusRing {
        inside: true
        cornerRadius: 16
    }
    Column {
        id: texts
        objectName: "lifecycleTexts"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        // A flexible space of at least 8 before the button, with the row's spacing of 12 on either
        // side of it.
        width: parent.width - 24 - button.width - (12 + 8 + 12)
        spacing: 2
        KavloText {
            width: parent.width
            text: row.title
            textStyle: "subheadline"
            wrapMode: Text.Wrap
        }
        KavloText {
            width: parent.width
            text: row.detail
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    KavloButton {
        id: button
        objectName: "lifecycleAction"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        label: row.actionTitle
        // Every row has one: its name says which channel or workspace it acts on.
        accessibilityLabel: row.actionTitle + " " + row.title
        variant: row.actionVariant
        // Archive and Restore alike: each undoes the other, so a second press of the key that did one
        // must not find the keys on either.
        KavloKeys.takesAway: true
        size: "small"
        isLoading: row.isLoading
        onAction: row.action()
    }
}
