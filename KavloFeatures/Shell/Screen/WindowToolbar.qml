import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// The window toolbar's primary actions: search and the notifications bell, only in phase `ready`
// and only for a backend that offers them. The bell shows its badge while anything is unread and
// toggles the popover.
Item {
    id: toolbar

    required property OverlayModel overlay
    //! The bell, under which the notifications popover hangs; null while it is not shown.
    readonly property Item bellButton: {
        for (let i = 0; i < buttons.count; ++i) {
            const button = buttons.itemAt(i);
            if (button && button.toolbarAction === "toggleNotifications")
                return button;
        }
        return null;
    }

    implicitHeight: 44

    Row {
        id: row
        objectName: "toolbarItems"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Repeater {
            id: buttons
            model: toolbar.overlay.toolbarItems
            delegate: KavloButton {
                required property var modelData
                readonly property string toolbarAction: modelData.action
                objectName: "toolbar-" + modelData.action
                variant: "icon"
                size: "medium"
                icon: modelData.symbol
                accessibilityLabel: modelData.accessibilityLabel
                help: modelData.tooltip
                Accessible.description: modelData.accessibilityHint
                onAction: toolbar.overlay.performToolbarAction(modelData.action)
            }
        }
    }
}
