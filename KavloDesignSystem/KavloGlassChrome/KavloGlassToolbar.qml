import QtQuick
import Kavlo.DesignSystem

// The header bar of a screen: eyebrow, title and subtitle on the leading side, the actions at the
// trailing end (in a toolbar action group when `groupsActions` is true). In a narrow bar the texts
// give way to the actions: none of them has a line limit, so each wraps onto further lines and the
// bar grows to hold them, rather than hiding part of a channel's name or topic.
//
// Placed by hand rather than by a layout: a layout sizes a wrapping text by the height it had before
// the layout narrowed it, and the lines it gained then would spill out of the bar.
Item {
    id: toolbar

    property string eyebrow
    property string title
    property string subtitle
    property string role: "header"
    property bool groupsActions: true
    default property alias actions: actionsHolder.data

    // The actions keep their width. Between them and the texts: the row's spacing of 16, a spacer of
    // at least 16 and the spacing again.
    readonly property real actionsWidth: groupsActions ? group.implicitWidth : plainActions.implicitWidth
    readonly property real actionsHeight: groupsActions ? group.implicitHeight : plainActions.implicitHeight
    readonly property real textsRoom: Math.max(0, width - 32 - 48 - actionsWidth)
    // As wide as its widest text, rounded up so a text that fits is never cut by a fraction of a
    // point; no wider than the room the actions leave.
    readonly property real naturalTextsWidth: Math.ceil(Math.max(eyebrowText.implicitWidth, titleText.implicitWidth,
                                                                 subtitleText.visible ? subtitleText.implicitWidth : 0))

    implicitWidth: naturalTextsWidth + 48 + actionsWidth + 32
    implicitHeight: Math.max(titleBlock.implicitHeight, actionsHeight) + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: toolbar.role
        cornerRadius: KavloTokens.radius.toolbar
    }
    Column {
        id: titleBlock
        objectName: "toolbarTitleBlock"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(toolbar.naturalTextsWidth, toolbar.textsRoom)
        spacing: 4
        KavloText {
            id: eyebrowText
            objectName: "toolbarEyebrow"
            width: Math.min(implicitWidth, titleBlock.width)
            wrapMode: Text.Wrap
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
            width: Math.min(implicitWidth, titleBlock.width)
            wrapMode: Text.Wrap
            text: toolbar.title
            textStyle: "title2"
            isHeading: true
        }
        KavloText {
            id: subtitleText
            objectName: "toolbarSubtitle"
            width: Math.min(implicitWidth, titleBlock.width)
            wrapMode: Text.Wrap
            visible: toolbar.subtitle !== ""
            text: toolbar.subtitle
            textStyle: "callout"
            color: KavloTheme.textSecondary
        }
    }
    KavloToolbarActionGroup {
        id: group
        objectName: "toolbarActionGroup"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        visible: toolbar.groupsActions
        spacing: 4
    }
    Item {
        id: plainActions
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: !toolbar.groupsActions
        implicitWidth: visible ? actionsHolder.implicitWidth : 0
        implicitHeight: visible ? actionsHolder.implicitHeight : 0
        width: implicitWidth
        height: implicitHeight
    }
    // The caller's actions move into the group, or stand alone without the group's pill, highlight,
    // shadow and button context.
    Row {
        id: actionsHolder
        parent: toolbar.groupsActions ? group.contentRow : plainActions
        spacing: 4
    }
}
