import QtQuick
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The settings page as the window's detail area shows it, over the window's settings context.
Item {
    id: screen

    required property SettingsScreenContext context
    //! The page's screen model, for the window's overlay (the administration sheet reads
    //! `presentedSheet`).
    readonly property SettingsScreenModel screenModel: settings

    SettingsScreenModel {
        id: settings
        context: screen.context
    }
    Loader {
        id: settingsContent
        anchors.fill: parent
        active: settings.isReady
        sourceComponent: SettingsView {
            screenModel: settings
        }
    }
}
