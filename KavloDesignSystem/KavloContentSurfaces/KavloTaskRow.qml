import QtQuick
import Kavlo.DesignSystem

// A compact task row: title over a line of details, and a short note at the trailing edge. No text
// is cut: each wraps onto as many lines as it needs, the note taking at most half the row.
Item {
    id: row

    property string title
    property string meta
    property string trailing
    //! The item whose keyboard focus the row's ring shows: the row, or the list that holds it.
    property Item focusTarget: row
    //! In a list that takes the focus as one stop: whether this is the row the keys are on.
    property bool isCurrent: true
    //! The ring within the row's edge, for a list that clips its rows.
    property bool ringInside: false

    implicitWidth: 360
    implicitHeight: Math.max(texts.implicitHeight, note.implicitHeight) + 24

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: KavloTokens.radius.group
    }
    KavloFocusRing {
        target: row.focusTarget
        current: row.isCurrent
        revealItem: row
        inside: row.ringInside
        cornerRadius: KavloTokens.radius.group
    }
    // The texts at the top leading edge, the note at the top trailing edge: between them a flexible
    // space of the usual 8 at least, with the row's spacing of 16 on either side of it.
    Column {
        id: texts
        x: 12
        y: 12
        width: Math.max(0, row.width - 24 - (note.width > 0 ? note.width + 16 + 8 + 16 : 0))
        spacing: 4
        KavloText {
            // The row stands in a control named by its title.
            readByHolder: true
            objectName: "taskRowTitle"
            width: parent.width
            text: row.title
            textStyle: "bodyBold"
            color: KavloTheme.textPrimary
            wrapMode: Text.Wrap
        }
        KavloText {
            objectName: "taskRowMeta"
            // The control that holds the row reads it in its description.
            readByHolder: true
            width: parent.width
            text: row.meta
            textStyle: "caption1"
            color: KavloTheme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    KavloText {
        id: note
        objectName: "taskRowTrailing"
        // The control that holds the row reads the note as its description.
        readByHolder: true
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        width: Math.min(implicitWidth, Math.max(0, (row.width - 24 - 16) / 2))
        text: row.trailing
        textStyle: "caption1"
        color: KavloTheme.textTertiary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
    }
}
