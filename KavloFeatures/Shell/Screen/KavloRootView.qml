import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// The window's content: the scene background and, over it, exactly one view for the model's phase.
// The shell shown while bootstrapping and the one shown when ready are separate instances, so
// entering `ready` builds a fresh sidebar and detail screen.
Item {
    id: root

    required property ShellModel shell

    KavloSceneBackgroundView {
        anchors.fill: parent
    }

    // The toolbar, the overlays, the sheets and the toast follow the model through this view of it.
    OverlayModel {
        id: overlayModel
        objectName: "overlayModel"
        shell: root.shell
    }

    WindowToolbar {
        id: toolbar
        objectName: "windowToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        overlay: overlayModel
    }

    Loader {
        id: mainContent
        objectName: "mainContent"
        anchors.fill: parent
        anchors.topMargin: toolbar.height
        // Above a toast that has no place clear of the page's controls.
        anchors.bottomMargin: overlays.toastRoom
        // Past a gate (signed in, a workspace created or joined, a failure retried), the screen that
        // follows takes the keys, through the bootstrapping shell to the workspace's. (At start nothing
        // had them.)
        property bool passingAGate: false
        readonly property bool showsGate: root.shell.rootContent !== "" && root.shell.rootContent !== "workspaceShell"
        onShowsGateChanged: if (!showsGate) passingAGate = true
        // A bootstrap run again from the ready workspace (a profile saved, a workspace archived or left)
        // replaces the shell twice, the bootstrapping one and then the ready one: the keys wait, heard
        // nowhere, until the ready one stands, and rest then on the control they were on, built anew
        // (Save), else on its first stop (the workspace picker, after a sheet that went with the reload).
        property bool showsReadyShell: false
        property bool rebuildsTheShell: false
        onLoaded: {
            const wasReady = mainContent.showsReadyShell
            const bootstrapping = root.shell.appPhase === "bootstrapping"
            mainContent.showsReadyShell = !mainContent.showsGate && !bootstrapping
            // A gate, or the failure screen, gives its first control the keys each time it is built
            // (at start, after a sign-out, a start that failed again): what is typed next goes there,
            // and Space or Return acts on it, rather than on nothing until the first Tab.
            if (mainContent.showsGate) {
                mainContent.rebuildsTheShell = false
                mainContent.KavloModal.receiveKeysAfterNavigation()
                return
            }
            if (bootstrapping && wasReady && !mainContent.passingAGate) {
                mainContent.rebuildsTheShell = true
                mainContent.KavloModal.holdKeysForRebuild()
                return
            }
            if (mainContent.rebuildsTheShell && !bootstrapping) {
                mainContent.rebuildsTheShell = false
                mainContent.KavloModal.receiveKeysAfterRebuild()
                return
            }
            if (!mainContent.passingAGate)
                return
            mainContent.KavloModal.receiveKeysAfterNavigation()
            if (!bootstrapping)
                mainContent.passingAGate = false
        }
        //! The workspace's shell puts them on its screen.
        function takeKeys() {
            const shellView = mainContent.item as WorkspaceShell
            return shellView ? shellView.takeKeys() : false
        }
        sourceComponent: {
            switch (root.shell.rootContent) {
            case "authenticationGate":
                return authenticationGate;
            case "profileCompletionGate":
                return profileCompletionGate;
            case "workspaceSetupGate":
                return workspaceSetupGate;
            case "noWorkspaceSelected":
                return noWorkspaceSelected;
            case "failureGate":
                return failureGate;
            default:
                return root.shell.appPhase === "bootstrapping" ? bootstrappingShell : workspaceShell;
            }
        }
    }

    Component {
        id: bootstrappingShell
        WorkspaceShell {
            objectName: "bootstrappingShell"
            shell: root.shell
        }
    }
    Component {
        id: workspaceShell
        WorkspaceShell {
            objectName: "workspaceShell"
            shell: root.shell
        }
    }
    // The gates are loaded by address when their phase comes: a start into the workspace never reads
    // their documents.
    Component {
        id: authenticationGate
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Shell/AuthenticationGate.qml",
                { objectName: "authenticationGate", shell: root.shell })
        }
    }
    Component {
        id: failureGate
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Shell/FailureGate.qml",
                { objectName: "failureGate", shell: root.shell })
        }
    }
    Component {
        id: profileCompletionGate
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Settings/ProfileCompletionGate.qml",
                { objectName: "profileCompletionGate", context: Qt.binding(() => root.shell.settingsContext) })
        }
    }
    Component {
        id: workspaceSetupGate
        Loader {
            Component.onCompleted: setSource("qrc:/qt/qml/Kavlo/Shell/WorkspaceSetupGateView.qml",
                { objectName: "workspaceSetupGate", shell: root.shell, overlay: overlayModel })
        }
    }
    Component {
        id: noWorkspaceSelected
        CentredEmptyState {
            objectName: "noWorkspaceSelected"
            symbol: "rectangle.3.group"
            title: "No workspace selected"
            detail: "Create or join a workspace to start using Kavlo."
        }
    }

    // Over the toolbar and the content: the overlays' scrims cover both.
    OverlayLayer {
        id: overlays
        objectName: "overlayLayer"
        anchors.fill: parent
        shell: root.shell
        overlay: overlayModel
        bellButton: toolbar.bellButton
        contentTop: toolbar.height
        // The settings page asks for the administration sheet through its own screen model.
        settingsModel: {
            const screen = mainContent.item ? mainContent.item.detailScreen : null;
            return screen && screen.screenModel ? screen.screenModel : null;
        }
    }
}
