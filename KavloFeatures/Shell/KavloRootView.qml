import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell

// The window's content: the scene background and, over it, exactly one view for the model's phase.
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
        model: root.shell.model
    }

    WindowToolbar {
        id: toolbar
        objectName: "windowToolbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        overlay: overlayModel
    }

    // Exactly one view for the phase, built when the phase shows it: each gate's document (and the
    // modules it imports) is loaded the first time that gate is shown, so a start that goes straight
    // to the shell never loads the gates. The shell shown while bootstrapping and the one shown when
    // ready are separate instances, so entering `ready` builds a fresh sidebar and detail screen.
    Loader {
        id: mainContent
        objectName: "mainContent"
        anchors.fill: parent
        anchors.topMargin: toolbar.height

        readonly property string content: root.shell.rootContent === "workspaceShell"
            && root.shell.appPhase === "bootstrapping" ? "bootstrappingShell" : root.shell.rootContent
        onContentChanged: show()
        Component.onCompleted: show()

        function show() {
            // A new instance even where the document is the same (the bootstrapping shell, then the
            // ready one).
            source = "";
            switch (content) {
            case "authenticationGate":
                setSource("AuthenticationGate.qml", { objectName: content, shell: root.shell });
                break;
            case "profileCompletionGate":
                setSource("../Settings/ProfileCompletionGate.qml", { objectName: content, appModel: root.shell.model });
                break;
            case "workspaceSetupGate":
                setSource("WorkspaceSetupGateView.qml", { objectName: content, shell: root.shell, overlay: overlayModel });
                break;
            case "noWorkspaceSelected":
                setSource("CentredEmptyState.qml", {
                    objectName: content,
                    symbol: "rectangle.3.group",
                    title: "No workspace selected",
                    detail: "Create or join a workspace to start using Kavlo."
                });
                break;
            case "failureGate":
                setSource("FailureGate.qml", { objectName: content, shell: root.shell });
                break;
            default:
                setSource("WorkspaceShell.qml", { objectName: content, shell: root.shell });
                break;
            }
        }
    }

    // Over the toolbar and the content: the overlays' scrims cover both.
    OverlayLayer {
        objectName: "overlayLayer"
        anchors.fill: parent
        shell: root.shell
        overlay: overlayModel
        bellButton: toolbar.bellButton
        contentTop: toolbar.height
        // The settings page asks for the administration sheet through its own state.
        settingsState: {
            const screen = mainContent.item ? mainContent.item.detailScreen : null;
            return screen && screen.screenState ? screen.screenState : null;
        }
    }
}
