import QtQuick
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The tasks screen as the window's detail area shows it: the screen over the task side its context
// gives. Until there is one, the design's empty state stands in its place.
Item {
    id: screen

    required property TasksScreenContext context

    TasksScreenModel {
        id: tasks
        context: screen.context
    }
    Loader {
        id: screenContent
        anchors.fill: parent
        sourceComponent: tasks.isReady ? tasksView : unavailable
    }
    //! Opened, the screen gives the keys to its layout, on the selected task; false while it shows none.
    function takeKeys() {
        const view = screenContent.item as TasksView
        return view ? view.takeKeys() : false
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
            objectName: "tasksUnavailable"
            symbol: "checklist"
            title: "Tasks"
            detail: "Tasks are not available in this window yet."
        }
    }
}
