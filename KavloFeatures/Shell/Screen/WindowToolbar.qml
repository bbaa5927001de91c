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

        // One button a place, kept as the items change (the bell's badge comes and goes): a button built
        // anew would drop the keys it holds, and a reader would hear them come back on it.
        Repeater {
            id: buttons
            model: toolbar.overlay.toolbarItems.length
            delegate: KavloButton {
                required property int index
                readonly property var item: toolbar.overlay.toolbarItems[index] || ({})
                readonly property string toolbarAction: item.action || ""
                objectName: "toolbar-" + toolbarAction
                variant: "icon"
                size: "medium"
                icon: item.symbol || ""
                accessibilityLabel: item.accessibilityLabel || ""
                help: item.tooltip || ""
                Accessible.description: item.accessibilityHint || ""
                onAction: toolbar.overlay.performToolbarAction(toolbarAction)
            }
        }
    }
}
