import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavlo.DesignSystem
import Kavlo.Shell
import Kavlo.Sheets
import Kavlo.Tasks

// The window-wide presentations over the root content, each following its model value only: the
// task editor, project management and search overlays (stacked in that order), the administration
// sheet, the notifications popover under the bell, the channel and direct-message sheet, and the
// toast above everything. Closing any of them writes the model value back.
Item {
    id: overlayLayer

    required property ShellModel shell
    required property OverlayModel overlay
    //! The toolbar's bell, under which the popover hangs.
    property Item bellButton: null
    //! Where the content area starts below the toolbar.
    property real contentTop: 0
    //! The settings page's state: the administration sheet is shown while its `presentedSheet` is
    //! "inviteManagement", and closing the sheet calls its `dismissSheet()`.
    property var settingsState: null
    readonly property bool isAdministrationPresented: !!settingsState && settingsState.presentedSheet === "inviteManagement"
    function dismissAdministration() {
        if (overlayLayer.settingsState)
            overlayLayer.settingsState.dismissSheet();
    }

    readonly property var tasks: overlay.tasksController

    // The task screens' editor sheet, over the same screen state the tasks screen shows.
    TasksScreenBinding {
        id: taskScreenBinding
        appModel: overlayLayer.shell.model
    }
    OverlayPanel {
        id: taskEditorOverlay
        objectName: "taskEditorOverlay"
        active: !!taskScreenBinding.state && taskScreenBinding.state.isTaskEditorSheetPresented
        contentTop: overlayLayer.contentTop
        panel: Component {
            TaskEditorSheet {
                screenState: taskScreenBinding.state
            }
        }
        // The sheet handles Escape itself.
        dismissesOnEscape: false
        onBackdropTapped: taskScreenBinding.state.cancelTaskEditor()
    }

    OverlayPanel {
        id: projectManagementOverlay
        objectName: "projectManagementOverlay"
        active: !!overlayLayer.tasks && overlayLayer.tasks.isProjectManagementSheetPresented
        contentTop: overlayLayer.contentTop
        panel: Component {
            ProjectManagementSheet {
                // Clamped between 480 and 640 points: the window is always wide enough for 640.
                implicitWidth: 640
                controller: overlayLayer.tasks
                administration: overlayLayer.overlay.workspaceAdministration
                workspaceName: overlayLayer.overlay.selectedWorkspaceName
            }
        }
        // The card handles Escape itself: an open editor resets first.
        dismissesOnEscape: false
        onBackdropTapped: overlayLayer.overlay.dismissProjectManagement()
    }

    OverlayPanel {
        id: searchOverlay
        objectName: "searchOverlay"
        active: overlayLayer.overlay.isSearchPresented
        alignment: "top"
        contentTop: overlayLayer.contentTop
        // The search panel handles Escape itself.
        dismissesOnEscape: false
        panel: Component {
            KavloSearchPanel {
                id: searchPanel
                objectName: "searchPanel"
                query: overlayLayer.overlay.searchQuery
                resultCount: overlayLayer.overlay.searchResultCount
                onQueryChanged: if (query !== overlayLayer.overlay.searchQuery) overlayLayer.overlay.searchQuery = query
                onDismiss: overlayLayer.overlay.dismissSearch()
                SearchResultsList {
                    results: overlayLayer.overlay.searchResults
                    onResultActivated: row => overlayLayer.overlay.openSearchResult(row)
                }
            }
        }
        onBackdropTapped: overlayLayer.overlay.dismissSearch()
    }

    OverlayPanel {
        id: administrationOverlay
        objectName: "administrationOverlay"
        active: overlayLayer.isAdministrationPresented && !!overlayLayer.overlay.workspaceAdministration
        contentTop: overlayLayer.contentTop
        dismissesOnEscape: false
        panel: Component {
            InviteManagementView {
                implicitWidth: 980
                administration: overlayLayer.overlay.workspaceAdministration
                channelArchive: overlayLayer.overlay.chatArchive
                conversations: overlayLayer.overlay.conversations
                toastTarget: overlayLayer.shell.model
                currentUserID: overlayLayer.overlay.currentUserID
                onDismissed: overlayLayer.dismissAdministration()
            }
        }
        onBackdropTapped: overlayLayer.dismissAdministration()
    }

    Popup {
        id: notificationsPopup
        objectName: "notificationsPopup"
        parent: overlayLayer.bellButton ? overlayLayer.bellButton : overlayLayer
        x: parent ? parent.width - width + 12 : 0
        y: parent ? parent.height + 4 : 0
        padding: 0
        background: null
        // Like a transient popover: a click anywhere outside closes it and does nothing else (the
        // press is held back while it is open), so a click on the bell closes it rather than
        // opening it again.
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
        contentItem: NotificationsPopover {
            overlay: overlayLayer.overlay
            maximumHeight: Math.max(200, overlayLayer.height - overlayLayer.contentTop - 16)
        }
        onClosed: if (overlayLayer.overlay.isNotificationsPresented) overlayLayer.overlay.isNotificationsPresented = false
    }
    Connections {
        target: overlayLayer.overlay
        function onStateChanged() { overlayLayer.syncNotifications(); }
    }
    function syncNotifications() {
        const shown = overlayLayer.overlay.isNotificationsPresented && overlayLayer.bellButton !== null;
        if (shown && !notificationsPopup.opened)
            notificationsPopup.open();
        else if (!shown && notificationsPopup.opened)
            notificationsPopup.close();
    }
    Component.onCompleted: {
        syncNotifications();
        syncComposer();
    }

    ChatComposerSheetModel {
        id: composer
        objectName: "chatComposerSheetModel"
        sheets: overlayLayer.overlay.chatSheets
    }
    Popup {
        id: composerPopup
        objectName: "chatComposerPopup"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        background: null
        closePolicy: Popup.CloseOnEscape
        T.Overlay.modal: Rectangle {
            color: KavloTheme.backdropScrim
        }
        contentItem: Loader {
            id: composerContent
            objectName: "chatComposerContent"
            focus: true
            // A different presentation (another channel to edit, or another kind) is a new sheet.
            readonly property string identity: composer.presentedID
            onIdentityChanged: {
                active = false;
                active = identity !== "";
            }
            active: identity !== ""
            sourceComponent: composer.presentedKind === "newDirectMessage" ? directMessageSheet
                : composer.presentedKind === "editChannel" ? editChannelSheet : newChannelSheet
            onLoaded: item.forceActiveFocus()
        }
        onClosed: composer.dismiss()
    }
    Connections {
        target: composer
        function onChanged() { overlayLayer.syncComposer(); }
    }
    function syncComposer() {
        const shown = composer.presentedKind !== "";
        if (shown && !composerPopup.opened)
            composerPopup.open();
        else if (!shown && composerPopup.opened)
            composerPopup.close();
    }

    Component {
        id: newChannelSheet
        NewChannelSheet {
            sheet: composer
            candidates: overlayLayer.overlay.directMessageCandidates
            workspaceName: overlayLayer.overlay.selectedWorkspaceName
            maximumHeight: overlayLayer.height - 40
        }
    }
    Component {
        id: editChannelSheet
        EditChannelSheet {
            sheet: composer
            candidates: overlayLayer.overlay.directMessageCandidates
            workspaceName: overlayLayer.overlay.selectedWorkspaceName
            maximumHeight: overlayLayer.height - 40
        }
    }
    Component {
        id: directMessageSheet
        NewDirectMessageSheet {
            sheet: composer
            candidates: overlayLayer.overlay.directMessageCandidates
            workspaceName: overlayLayer.overlay.selectedWorkspaceName
            maximumHeight: overlayLayer.height - 40
        }
    }

    // Above everything, 20 points from the right and bottom edges; a tap dismisses it at once.
    KavloToast {
        id: toast
        objectName: "toast"
        visible: overlayLayer.overlay.hasToast
        z: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        title: overlayLayer.overlay.toast.title || ""
        detail: overlayLayer.overlay.toast.detail || ""
        symbol: overlayLayer.overlay.toast.symbol || ""
        MouseArea {
            anchors.fill: parent
            onClicked: overlayLayer.overlay.dismissToast()
        }
    }
}
