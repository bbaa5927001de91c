import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell
import Kavlo.Chat
import Kavlo.Dashboard

// The sidebar beside the detail screen of the current selection: padded 16 at the sides, 8 at the
// top and 12 at the bottom, 16 points between the two. Toggling the compact setting animates the
// sidebar's width with everything inside it.
Item {
    id: shellView

    required property ShellModel shell
    //! Shown, the workspace gives the keys to its screen: what it opened, or its first control.
    function takeKeys() {
        if (currentScreen.takeKeys())
            return true
        // The screen's first control, not the sidebar's.
        const first = currentScreen.nextItemInFocusChain(true)
        if (!first || !shellView.KavloKeys.holds(currentScreen, first))
            return false
        first.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }
    //! The detail screen shown beside the sidebar (the overlay layer reads the settings page's state).
    readonly property Item detailScreen: currentScreen.item as Item

    SidebarView {
        id: sidebar
        objectName: "sidebar"
        x: 16
        y: 8
        // The sidebar's own density, which eases between the two sets as the compact setting
        // changes. (A map of sizes the linter cannot see into.)
        width: sidebar.density.shellWidth // qmllint disable type
        height: Math.max(0, shellView.height - 8 - 12)
        shell: shellView.shell
        topInset: 0
    }

    // The screens' views of the model live as long as the shell, so work they start (a download,
    // opening a notification) outlives the screen that asked for it.
    ChatScreenModel {
        id: chatScreenModel
        context: shellView.shell.chatContext
    }
    DashboardScreenModel {
        id: dashboardScreenModel
        context: shellView.shell.dashboardContext
    }

    // One screen kind at a time; moving between conversations keeps the same screen. The dashboard
    // and the chat screen are built from components; the tasks and settings screens are loaded by
    // address when first shown, so their documents, and the types only they use, are not read at
    // start. Each of those has a loader of its own that keeps its address, and is active only while
    // its screen is shown.
    Item {
        id: currentScreen
        objectName: "currentScreen"
        x: sidebar.x + sidebar.width + 16
        y: 8
        width: Math.max(0, shellView.width - x - 16)
        height: sidebar.height

        readonly property string screenKind: {
            switch (shellView.shell.selection) {
            case "tasks":
            case "settings":
            case "conversation":
                return shellView.shell.selection;
            default:
                return "dashboard";
            }
        }
        // Another screen in place of this one takes the keys: the item it opened, or its first control.
        onScreenKindChanged: currentScreen.KavloModal.receiveKeysAfterNavigation()
        // A destination opened from elsewhere (a notification, a search result, a push route) puts
        // them on its item, also when its screen was shown already or the keys rest on a control.
        Connections {
            target: shellView.shell
            function onDestinationOpened() { currentScreen.KavloModal.receiveKeysForOpenedItem() }
        }
        //! Puts the keys on what the screen shown opened (a screen that knows offers `takeKeys()`);
        //! false when it leaves them to its first control.
        function takeKeys() {
            // The screens stand behind loaders (the chat view behind two).
            let shown = currentScreen.item
            for (let depth = 0; shown && depth < 4; ++depth) {
                if (typeof shown.takeKeys === "function")
                    return shown.takeKeys() === true
                shown = shown.item !== undefined ? shown.item : null
            }
            return false
        }
        //! The screen shown.
        //! (A loader's item is an object to the linter; every screen is an Item.)
        readonly property Item item: builtScreen.item ? builtScreen.item // qmllint disable type
            : tasksScreenLoader.item ? tasksScreenLoader.item : settingsScreenLoader.item

        Loader {
            id: builtScreen
            anchors.fill: parent
            sourceComponent: currentScreen.screenKind === "dashboard" ? dashboardScreen
                : currentScreen.screenKind === "conversation" ? chatScreen : null
        }
        // The tasks screen is built anew on each visit and goes as another screen shows, its screen
        // model with it; the model works out only the layout of the view mode, whatever the number of
        // tasks. Kept alive while hidden, a return showed sooner (about 70 to 100 ms rather than 180
        // to 280 ms with 20,000 tasks, offscreen) but held some 8 MB more for as long as the shell,
        // left a hidden screen in the tree a reader walks and had its model follow every task change
        // while no one saw it; rebuilt, what the screen costs is paid only while it shows.
        Loader {
            id: tasksScreenLoader
            anchors.fill: parent
            active: currentScreen.screenKind === "tasks"
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Tasks/TasksScreen.qml",
                { objectName: "tasksScreen", context: shellView.shell.tasksContext })
        }
        Loader {
            id: settingsScreenLoader
            anchors.fill: parent
            active: currentScreen.screenKind === "settings"
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Settings/SettingsScreen.qml",
                { objectName: "settingsScreen", context: shellView.shell.settingsContext })
        }
    }

    Component {
        id: dashboardScreen
        DashboardView {
            objectName: "dashboardScreen"
            dashboardModel: dashboardScreenModel
        }
    }
    // The chat screen needs the model's chat view parts; a model without them shows the design's
    // empty state.
    Component {
        id: chatScreen
        Loader {
            objectName: "chatScreen"
            sourceComponent: chatScreenModel.isReady ? chatView : chatUnavailable
        }
    }
    // The chat view by address, like the tasks and settings screens: its documents (timeline, rows,
    // composer, thread panel) are read when a conversation is first opened, not with the shell.
    Component {
        id: chatView
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Chat/ChatView.qml",
                { objectName: "chatView", chatModel: chatScreenModel })
        }
    }
    Component {
        id: chatUnavailable
        KavloEmptyState {
            objectName: "chatUnavailable"
            symbol: "bubble.left.and.bubble.right"
            title: "Conversation"
            detail: "The chat screen is not part of this build yet."
        }
    }
}
