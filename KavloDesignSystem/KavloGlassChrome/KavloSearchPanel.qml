import QtQuick
import Kavlo.DesignSystem

// The floating panel of the workspace search: a field, the number of results, and the caller's
// results below. The close button and Escape (while focus is inside the panel) call `dismiss()`; the
// caller removes the panel. `query` is the typed text.
FocusScope {
    id: panel

    property alias query: input.text
    property int resultCount: 0
    //! Whether the field holds the keys (the results' mark stands for them only then).
    readonly property bool fieldHasKeys: input.activeFocus
    default property alias results: resultsHolder.data

    // Called by the close button and by Escape.
    signal dismiss()

    implicitWidth: 580
    implicitHeight: column.implicitHeight + 32
    width: parent ? Math.min(parent.width, 580) : 580

    Keys.onEscapePressed: event => {
        event.accepted = true;
        panel.dismiss();
    }

    KavloGlassSurface {
        anchors.fill: parent
        role: "overlay"
        cornerRadius: KavloTokens.radius.panel
    }

    Column {
        id: column
        x: 16
        y: 16
        width: panel.width - 32
        spacing: 16

        Item {
            width: parent.width
            height: 48
            KavloGlassSurface {
                anchors.fill: parent
                role: "chrome"
                cornerRadius: 18
            }
            // Outlined as a field is, so it shows against the panel, a pixel wider while it holds the keys.
            KavloFieldOutline {
                objectName: "searchFieldOutline"
                radius: 18
                focused: input.activeFocus
                hovered: searchHover.hovered
            }
            HoverHandler {
                id: searchHover
            }
            // The field's ring goes round its whole capsule, the symbol with it.
            KavloFocusRing {
                target: input
                cornerRadius: 18
            }
            Row {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                KavloIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "magnifyingglass"
                    pointSize: 15
                    color: KavloTheme.textSecondary
                }
                Item {
                    width: parent.width - 2 * parent.spacing - closeButton.width - 20
                    height: parent.height
                    TextInput {
                        id: input
                        objectName: "searchInput"
                        anchors.fill: parent
                        verticalAlignment: TextInput.AlignVCenter
                        focus: true
                        activeFocusOnTab: true
                        clip: true
                        color: KavloTheme.textPrimary
                        selectionColor: KavloTheme.accentSoftTint
                        font: KavloTokens.font("body")
                        selectByMouse: true
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Search messages, tasks, channels, and people"
                        Accessible.ignored: !input.visible
                    }
                    KavloText {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: input.text.length === 0
                        text: "Search messages, tasks, channels, and people"
                        textStyle: "body"
                        color: KavloTheme.textTertiary
                        // The field beside it carries the same text as its name.
                        readByHolder: true
                    }
                }
                KavloButton {
                    id: closeButton
                    objectName: "searchCloseButton"
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "icon"
                    size: "small"
                    icon: "xmark"
                    accessibilityLabel: "Close search"
                    onAction: panel.dismiss()
                }
            }
        }

        Item {
            width: parent.width
            height: countText.implicitHeight
            KavloText {
                id: countText
                objectName: "searchCount"
                text: panel.resultCount + " results"
                textStyle: "caption1"
                color: KavloTheme.textTertiary
                // It changes beside the field as the query is typed: a reader hears each new count
                // without the keys leaving the field.
                announces: true
            }
            KavloText {
                anchors.right: parent.right
                text: "Esc to close"
                textStyle: "caption1"
                color: KavloTheme.textTertiary
            }
        }

        Item {
            id: resultsHolder
            width: parent.width
            height: childrenRect.height
        }
    }
}
