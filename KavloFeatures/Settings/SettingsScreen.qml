import QtQuick
import Kavlo.DesignSystem
import Kavlo.Settings

// The settings page as the window's detail area shows it, over the application model.
Item {
    id: screen

    required property var appModel
    //! The page's state, for the window's overlay (the administration sheet reads `presentedSheet`).
    readonly property var screenState: binding.state

    SettingsScreenBinding {
        id: binding
        appModel: screen.appModel
    }
    Loader {
        anchors.fill: parent
        active: binding.state !== null
        sourceComponent: SettingsView {
            screenState: binding.state
        }
    }
}
