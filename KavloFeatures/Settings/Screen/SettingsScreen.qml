import QtQuick
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The settings page as the window's detail area shows it, over the application model.
Item {
    id: screen

    required property KavloAppModel appModel
    //! The page's state, for the window's overlay (the administration sheet reads `presentedSheet`).
    readonly property SettingsScreenState screenState: binding.state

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
