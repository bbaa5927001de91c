import QtQuick
import Kavlo.Shell

// One conversation of a sidebar group, bound to its row of the list model.
Item {
    id: delegate

    required property string conversationID
    required property string title
    required property var badge
    required property bool isSelected
    property var density: ShellRules.regularDensity()
    property string symbol

    signal activatedConversation(string id)

    objectName: "conversationRow-" + conversationID
    implicitHeight: row.implicitHeight

    SidebarRow {
        id: row
        width: delegate.width
        height: delegate.height
        density: delegate.density
        title: delegate.title
        symbol: delegate.symbol
        badge: delegate.badge
        isSelected: delegate.isSelected
        onActivated: delegate.activatedConversation(delegate.conversationID)
    }
}
