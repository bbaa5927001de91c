import QtQuick
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The profile gate as the window shows it while the profile is incomplete, over the application model.
Item {
    id: gate

    required property KavloAppModel appModel

    SettingsScreenModel {
        id: settings
        appModel: gate.appModel
    }
    Loader {
        anchors.fill: parent
        active: settings.isReady
        sourceComponent: ProfileCompletionGateView {
            screenModel: settings
        }
    }
}
