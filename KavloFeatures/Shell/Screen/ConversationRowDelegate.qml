import QtQuick
import Kavlo.Shell

// One conversation of a sidebar group, bound to its row of the list model.
SidebarRow {
    id: delegate

    required property string conversationID
    required title
    required badge
    required isSelected

    signal activatedConversation(string id)

    objectName: "conversationRow-" + conversationID
    onActivated: delegate.activatedConversation(delegate.conversationID)
}
