import QtQuick
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The profile gate as the window shows it while the profile is incomplete, over the application model.
Item {
    id: gate

    required property KavloAppModel appModel

    SettingsScreenBinding {
        id: binding
        appModel: gate.appModel
    }
    Loader {
        anchors.fill: parent
        active: binding.state !== null
        sourceComponent: ProfileCompletionGateView {
            screenState: binding.state
        }
    }
}
