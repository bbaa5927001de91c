import QtQuick
import Kavlo.DesignSystem

// One channel or workspace of the lifecycle lists: its title and detail, and the action button.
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
    Accessible.role: Accessible.Grouping
    Accessible.name: row.title + ", " + row.detail

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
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
        size: "small"
        isLoading: row.isLoading
        onAction: row.action()
    }
}
