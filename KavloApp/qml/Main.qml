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

    // The application model the program hands over; the screens bind to it.
    property QtObject appModel: null

    // Placeholder until the workspace shell replaces it.
    Label {
        anchors.centerIn: parent
        text: "Kavlo"
        textFormat: Text.PlainText
        font.pixelSize: 28
    }
}
