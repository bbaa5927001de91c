import QtQuick
import QtQuick.Layouts
import Kavlo.DesignSystem

// The header bar of a screen: eyebrow, title and subtitle on the leading side, the actions at the
// trailing end (in a toolbar action group when `groupsActions` is true). In a narrow bar the texts
// give way to the actions and end in an ellipsis.
Item {
    id: toolbar

    property string eyebrow
    property string title
    property string subtitle
    property string role: "header"
    property bool groupsActions: true
    default property alias actions: actionsHolder.data

    implicitWidth: layout.implicitWidth + 32
    implicitHeight: layout.implicitHeight + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: toolbar.role
        cornerRadius: KavloTokens.radius.toolbar
    }
    RowLayout {
        id: layout
        x: 16
        y: 12
        width: toolbar.width - 32
        height: toolbar.height - 24
        spacing: 16

        ColumnLayout {
            id: titleBlock
            objectName: "toolbarTitleBlock"
            Layout.alignment: Qt.AlignVCenter
            // A layout never shrinks an item that does not fill: it holds it at its preferred width,
            // and a long title would push the actions out of the bar. Filling, the block may shrink
            // to nothing and never grows past its widest text; the spacer takes what is left. A
            // filling item's width is rounded down to whole points, so the widest text's width is
            // rounded up: a text that fits is never cut by a fraction of a point.
            // A column layout rather than a positioner: a filling Column beside a spacer and no
            // actions was left unpositioned (its texts drawn on top of one another in a bar of no
            // height, the settings header); the layout sizes and places its texts itself.
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: Math.ceil(Math.max(eyebrowText.implicitWidth, titleText.implicitWidth,
                                                      subtitleText.implicitWidth))
            Layout.maximumWidth: Layout.preferredWidth
            spacing: 4
            KavloText {
                id: eyebrowText
                objectName: "toolbarEyebrow"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                elide: Text.ElideRight
                visible: toolbar.eyebrow !== ""
                text: toolbar.eyebrow.toUpperCase()
                textStyle: "caption1"
                tracking: 0.4
                color: KavloTheme.textTertiary
                // Upper-cased for the eye only.
                spokenText: toolbar.eyebrow
            }
            KavloText {
                id: titleText
                objectName: "toolbarTitle"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                elide: Text.ElideRight
                text: toolbar.title
                textStyle: "title2"
                isHeading: true
            }
            KavloText {
                id: subtitleText
                objectName: "toolbarSubtitle"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                elide: Text.ElideRight
                visible: toolbar.subtitle !== ""
                text: toolbar.subtitle
                textStyle: "callout"
                color: KavloTheme.textSecondary
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 16
        }
        KavloToolbarActionGroup {
            id: group
            objectName: "toolbarActionGroup"
            Layout.alignment: Qt.AlignVCenter
            // The actions keep their width; the texts give way.
            Layout.minimumWidth: implicitWidth
            visible: toolbar.groupsActions
            spacing: 4
        }
        Item {
            id: plainActions
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: implicitWidth
            visible: !toolbar.groupsActions
            implicitWidth: visible ? actionsHolder.implicitWidth : 0
            implicitHeight: visible ? actionsHolder.implicitHeight : 0
        }
    }
    // The caller's actions move into the group, or stand alone without the group's pill, highlight,
    // shadow and button context.
    Row {
        id: actionsHolder
        parent: toolbar.groupsActions ? group.contentRow : plainActions
        spacing: 4
    }
}
