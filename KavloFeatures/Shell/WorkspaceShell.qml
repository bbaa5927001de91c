import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// The sidebar beside the detail screen of the current selection: padded 16 at the sides, 8 at the
// top and 12 at the bottom, 16 points between the two. Toggling the compact setting animates the
// sidebar's width.
Item {
    id: shellView

    required property ShellModel shell
    //! The detail screen shown beside the sidebar (the overlay layer reads the settings page's state).
    readonly property Item detailScreen: currentScreen.item

    SidebarView {
        id: sidebar
        objectName: "sidebar"
        x: 16
        y: 8
        width: shellView.shell.density.shellWidth
        height: Math.max(0, shellView.height - 8 - 12)
        shell: shellView.shell
        topInset: 0
        Behavior on width {
            NumberAnimation {
                duration: KavloTokens.fastDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: KavloTokens.fastBezier
            }
        }
    }

    // One screen kind at a time; moving between conversations keeps the same screen.
    Loader {
        id: currentScreen
        objectName: "currentScreen"
        x: sidebar.x + sidebar.width + 16
        y: 8
        width: Math.max(0, shellView.width - x - 16)
        height: sidebar.height
        sourceComponent: {
            switch (shellView.shell.selection) {
            case "tasks":
                return tasksScreen;
            case "settings":
                return settingsScreen;
            case "conversation":
                return chatScreen;
            default:
                return dashboardScreen;
            }
        }
    }

    // The detail screens are screens of their own; until they are part of the build each shows the
    // design's empty state.
    Component {
        id: dashboardScreen
        KavloEmptyState {
            objectName: "dashboardScreen"
            symbol: "rectangle.grid.2x2"
            title: "Dashboard"
            detail: "The workspace dashboard is not part of this build yet."
        }
    }
    Component {
        id: tasksScreen
        KavloEmptyState {
            objectName: "tasksScreen"
            symbol: "checklist"
            title: "Tasks"
            detail: "The task screen is not part of this build yet."
        }
    }
    Component {
        id: settingsScreen
        KavloEmptyState {
            objectName: "settingsScreen"
            symbol: "gearshape"
            title: "Settings"
            detail: "Settings are not part of this build yet."
        }
    }
    Component {
        id: chatScreen
        KavloEmptyState {
            objectName: "chatScreen"
            symbol: "bubble.left.and.bubble.right"
            title: "Conversation"
            detail: "The chat screen is not part of this build yet."
        }
    }
}
