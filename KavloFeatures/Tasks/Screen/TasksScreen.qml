import QtQuick
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The tasks screen as the window's detail area shows it: the screen over the application model's
// task side. Until the model has one, the design's empty state stands in its place.
Item {
    id: screen

    required property KavloAppModel appModel

    TasksScreenModel {
        id: tasks
        appModel: screen.appModel
    }
    Loader {
        anchors.fill: parent
        sourceComponent: tasks.isReady ? tasksView : unavailable
    }
    Component {
        id: tasksView
        TasksView {
            screenModel: tasks
        }
    }
    Component {
        id: unavailable
        KavloEmptyState {
            symbol: "checklist"
            title: "Tasks"
            detail: "Tasks are not available in this window yet."
        }
    }
}
