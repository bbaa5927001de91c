import QtQuick
import Kavlo.Sheets

// Changes the name, topic, privacy and members of the channel the model is editing.
ChannelSheetForm {
    objectName: "editChannelSheet"
    title: "Edit channel"
    submitTitle: "Save"
}
