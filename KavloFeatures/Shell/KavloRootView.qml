import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell
import Kavlo.Settings

// The window's content: the scene background and, over it, exactly one view for the model's phase.
// The shell shown while bootstrapping and the one shown when ready are separate instances, so
// entering `ready` builds a fresh sidebar and detail screen.
Item {
    id: root

    required property ShellModel shell

    KavloSceneBackgroundView {
        anchors.fill: parent
    }

    Loader {
        id: mainContent
        objectName: "mainContent"
        anchors.fill: parent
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
    Component {
        id: authenticationGate
        AuthenticationGate {
            objectName: "authenticationGate"
            shell: root.shell
        }
    }
    Component {
        id: failureGate
        FailureGate {
            objectName: "failureGate"
            shell: root.shell
        }
    }
    Component {
        id: profileCompletionGate
        ProfileCompletionGate {
            objectName: "profileCompletionGate"
            appModel: root.shell.model
        }
    }
    // The workspace setup gate is a screen of its own; until it is part of the build the window
    // shows the design's empty state in its place.
    Component {
        id: workspaceSetupGate
        CentredEmptyState {
            objectName: "workspaceSetupGate"
            symbol: "rectangle.3.group.badge.plus"
            title: "Set up a workspace"
            detail: "Workspace setup is not part of this build yet."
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
}
