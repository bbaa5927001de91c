import QtQuick
import Kavlo.Sheets

// Creates a channel in the open workspace.
ChannelSheetForm {
    objectName: "newChannelSheet"
    title: "New channel"
    submitTitle: "Create"
}
