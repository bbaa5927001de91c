import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "kavlo-main-window"
    title: "Kavlo"
    minimumWidth: 1180
    minimumHeight: 760
    width: 1280
    height: 820
    visible: true

    // Placeholder until the workspace shell replaces it.
    Label {
        anchors.centerIn: parent
        text: "Kavlo"
        textFormat: Text.PlainText
        font.pixelSize: 28
    }
}
