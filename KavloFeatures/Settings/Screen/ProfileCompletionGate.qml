import QtQuick
import Kavlo.DesignSystem
import Kavlo.Settings
import Kavlo.Model

// The profile gate as the window shows it while the profile is incomplete, over the window's settings
// context.
Item {
    id: gate

    required property SettingsScreenContext context

    SettingsScreenModel {
        id: settings
        context: gate.context
    }
    Loader {
        id: gateContent
        anchors.fill: parent
        active: settings.isReady
        sourceComponent: ProfileCompletionGateView {
            screenModel: settings
        }
    }
}
