import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell
import Kavlo.Chat
import Kavlo.Dashboard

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

    // The screens' views of the model live as long as the shell, so work they start (a download,
    // opening a notification) outlives the screen that asked for it.
    ChatScreenModel {
        id: chatScreenModel
        appModel: shellView.shell.model
    }
    DashboardScreenModel {
        id: dashboardScreenModel
        appModel: shellView.shell.model
    }

    // One screen kind at a time; moving between conversations keeps the same screen. Each screen's
    // document (and the modules it imports) is loaded the first time that screen is shown.
    Loader {
        id: currentScreen
        objectName: "currentScreen"
        x: sidebar.x + sidebar.width + 16
        y: 8
        width: Math.max(0, shellView.width - x - 16)
        height: sidebar.height

        readonly property string kind: shellView.shell.selection
        onKindChanged: show()
        Component.onCompleted: show()

        function show() {
            // Whatever was shown goes first, so each kind starts as a fresh screen.
            sourceComponent = null;
            source = "";
            switch (kind) {
            case "tasks":
                setSource("../Tasks/TasksScreen.qml", { objectName: "tasksScreen", appModel: shellView.shell.model });
                break;
            case "settings":
                setSource("../Settings/SettingsScreen.qml", { objectName: "settingsScreen", appModel: shellView.shell.model });
                break;
            case "conversation":
                sourceComponent = chatScreen;
                break;
            default:
                setSource("../Dashboard/DashboardView.qml", { objectName: "dashboardScreen", dashboardModel: dashboardScreenModel });
                break;
            }
        }
    }

    // The chat screen needs the model's chat view parts; a model without them shows the design's
    // empty state.
    Component {
        id: chatScreen
        Loader {
            objectName: "chatScreen"
            readonly property bool isReady: chatScreenModel.isReady
            onIsReadyChanged: show()
            Component.onCompleted: show()
            function show() {
                sourceComponent = null;
                source = "";
                if (isReady)
                    setSource("../Chat/ChatView.qml", { objectName: "chatView", chatModel: chatScreenModel });
                else
                    sourceComponent = chatUnavailable;
            }
        }
    }
    Component {
        id: chatUnavailable
        KavloEmptyState {
            symbol: "bubble.left.and.bubble.right"
            title: "Conversation"
            detail: "The chat screen is not part of this build yet."
        }
    }
}
