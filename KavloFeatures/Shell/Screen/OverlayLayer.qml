import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kavlo.DesignSystem
import Kavlo.Shell
import Kavlo.Sheets
import Kavlo.Settings
import Kavlo.Tasks
import Kavlo.Model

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
    //! How much of the window's bottom the page leaves to the toast: where no place over the page is
    //! clear of its controls, the page ends above the toast rather than lying under it.
    readonly property real toastRoom: toastClearance.room
    //! The settings page's screen model: the administration sheet is shown while its
    //! `presentedSheet` is "inviteManagement", and closing the sheet calls its `dismissSheet()`.
    property SettingsScreenModel settingsModel: null
    readonly property bool isAdministrationPresented: !!settingsModel && settingsModel.presentedSheet === "inviteManagement"
    function dismissAdministration() {
        if (overlayLayer.settingsModel)
            overlayLayer.settingsModel.dismissSheet();
    }


    // The task screens' editor sheet, over a screen model of the same task side the tasks screen
    // shows. The model (which lays out the tasks screen's rows, lanes and calendar too, dates and
    // all) is made when the sheet is first presented, not at start; it reads everything from the
    // model's task side.
    readonly property bool isTaskEditorPresented: overlay.isTaskEditorPresented
    property TasksScreenModel taskScreen: null
    function makeTaskScreen() {
        if (isTaskEditorPresented && !taskScreen)
            taskScreen = taskScreenComponent.createObject(overlayLayer);
    }
    onIsTaskEditorPresentedChanged: makeTaskScreen()
    Component {
        id: taskScreenComponent
        TasksScreenModel {
            context: overlayLayer.shell.tasksContext
        }
    }
    // The task editor and project management sheets stand in one frame: 480 to 640 wide, taking
    // the width the window offers (at least 1180 wide, it offers 640).
    component EditorSheetOverlay: OverlayPanel {
        panelMinimumWidth: 480
        panelMaximumWidth: 640
    }

    EditorSheetOverlay {
        id: taskEditorOverlay
        objectName: "taskEditorOverlay"
        shown: overlayLayer.isTaskEditorPresented && !!overlayLayer.taskScreen
        contentTop: overlayLayer.contentTop
        panelSource: "qrc:/qt/qml/Kavlo/Tasks/TaskEditorSheet.qml"
        // The editor is a map (heading, fields) the linter cannot see into.
        layerName: overlayLayer.taskScreen ? (overlayLayer.taskScreen.editor.heading || "") : "" // qmllint disable type
        panelProperties: ({ screenModel: Qt.binding(() => overlayLayer.taskScreen) })
        onBackdropTapped: overlayLayer.taskScreen.cancelTaskEditor()
        onEscapePressed: overlayLayer.taskScreen.cancelTaskEditor()
    }

    EditorSheetOverlay {
        id: projectManagementOverlay
        objectName: "projectManagementOverlay"
        shown: overlayLayer.overlay.isProjectManagementPresented
        contentTop: overlayLayer.contentTop
        panelSource: "qrc:/qt/qml/Kavlo/Sheets/ProjectManagementSheet.qml"
        layerName: "Projects"
        panelProperties: ({
            context: Qt.binding(() => overlayLayer.shell.tasksContext),
            workspaceName: Qt.binding(() => overlayLayer.overlay.selectedWorkspaceName)
        })
        onBackdropTapped: overlayLayer.overlay.dismissProjectManagement()
        // An open editor resets first; without one the card closes.
        onEscapePressed: {
            // The sheet is loaded by address, so the linter cannot know its type and its cancel().
            if (panelItem)
                panelItem.cancel(); // qmllint disable type
            else
                overlayLayer.overlay.dismissProjectManagement();
        }
    }

    OverlayPanel {
        id: searchOverlay
        objectName: "searchOverlay"
        shown: overlayLayer.overlay.isSearchPresented
        alignment: "top"
        layerName: "Search"
        contentTop: overlayLayer.contentTop
        panel: Component {
            KavloSearchPanel {
                id: searchPanel
                objectName: "searchPanel"
                query: overlayLayer.overlay.searchQuery
                resultCount: overlayLayer.overlay.searchResultCount
                onQueryChanged: if (query !== overlayLayer.overlay.searchQuery) overlayLayer.overlay.searchQuery = query
                onDismiss: overlayLayer.overlay.dismissSearch()
                resultStandsForTheKeys: resultList.markStandsForTheKeys
                // The field keeps the focus, so typing goes on; the arrow keys walk the results and
                // Return opens the one marked.
                KavloKeys.keepsReturn: true
                Keys.onUpPressed: event => { event.accepted = resultList.moveCurrent(-1); }
                Keys.onDownPressed: event => { event.accepted = resultList.moveCurrent(1); }
                Keys.onReturnPressed: event => { event.accepted = resultList.activateCurrent(); }
                Keys.onEnterPressed: event => { event.accepted = resultList.activateCurrent(); }
                SearchResultsList {
                    id: resultList
                    results: overlayLayer.overlay.searchResults
                    keysHolder: searchPanel.field
                    onResultActivated: row => {
                        // The keys go to what the result opens, not back to the search button.
                        resultList.KavloModal.passKeysToNavigation();
                        overlayLayer.overlay.openSearchResult(row);
                    }
                }
            }
        }
        onBackdropTapped: overlayLayer.overlay.dismissSearch()
        onEscapePressed: overlayLayer.overlay.dismissSearch()
    }

    OverlayPanel {
        id: administrationOverlay
        objectName: "administrationOverlay"
        shown: overlayLayer.isAdministrationPresented && !!overlayLayer.shell.administrationContext
        contentTop: overlayLayer.contentTop
        minimumPanelHeight: 700
        layerName: "Workspace Admin"
        onEscapePressed: overlayLayer.dismissAdministration()
        panelSource: "qrc:/qt/qml/Kavlo/Sheets/InviteManagementView.qml"
        panelProperties: ({
            implicitWidth: 980,
            context: Qt.binding(() => overlayLayer.shell.administrationContext)
        })
        onPanelItemChanged: if (panelItem) panelItem.dismissed.connect(overlayLayer.dismissAdministration) // qmllint disable type
        onBackdropTapped: overlayLayer.dismissAdministration()
    }

    Popup {
        id: notificationsPopup
        objectName: "notificationsPopup"
        parent: overlayLayer.bellButton ? overlayLayer.bellButton : overlayLayer
        // On whole pixels of the window, whatever fraction of one the bell stands at: the popover's
        // outline and its buttons' are then crisp. The fraction is read from where the popover stands
        // once open.
        property point drawnFraction: Qt.point(0, 0)
        x: parent ? parent.width - width + 12 - drawnFraction.x : 0
        y: parent ? parent.height + 4 - drawnFraction.y : 0
        onOpened: {
            const shown = notificationsContent.item ? notificationsContent.item : notificationsContent;
            const at = shown.mapToItem(null, 0, 0);
            drawnFraction = Qt.point(drawnFraction.x + at.x - Math.round(at.x), drawnFraction.y + at.y - Math.round(at.y));
        }
        padding: 0
        background: null
        // Like a transient popover: a click anywhere outside closes it and does nothing else (the
        // press is held back while it is open), so a click on the bell closes it rather than
        // opening it again.
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnReleaseOutside
        KavloLayerName {
            popup: notificationsPopup
            name: "Notifications"
        }
        // The popover is read and built when it first opens, and kept from then on.
        contentItem: Loader {
            id: notificationsContent
            objectName: "notificationsContent"
            KavloModal.layer: notificationsPopup.visible
            // However it closes, the focus goes back to the bell that opened it.
            KavloModal.returnFocusTo: overlayLayer.bellButton
            active: false
        }
        onAboutToShow: {
            if (!notificationsContent.active) {
                notificationsContent.setSource("qrc:/qt/qml/Kavlo/Sheets/NotificationsPopover.qml", {
                    overlay: overlayLayer.overlay,
                    maximumHeight: Qt.binding(() => Math.max(200, overlayLayer.height - overlayLayer.contentTop - 16))
                });
                notificationsContent.active = true;
            }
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
        makeTaskScreen();
        syncNotifications();
        syncComposer();
    }

    ChatComposerSheetModel {
        id: composer
        objectName: "chatComposerSheetModel"
        context: overlayLayer.shell.chatContext
    }
    Popup {
        id: composerPopup
        objectName: "chatComposerPopup"
        parent: T.Overlay.overlay
        // Centred as it opens, on whole pixels (a centre on a half pixel would draw every outline in
        // it across two rows of them). From then on its top stays: a control whose value grows the
        // sheet (Private, which shows the members) stays under the pointer, and the sheet grows below
        // it, within the window (the member list scrolls in what is left).
        property real keptTop: -1
        readonly property real centredTop: Math.max(20, Math.round(((parent ? parent.height : 0) - height) / 2))
        x: Math.round(((parent ? parent.width : 0) - width) / 2)
        y: keptTop >= 0 ? keptTop : centredTop
        onOpened: keptTop = centredTop
        modal: true
        dim: true
        // The sheet takes the keys as it opens (its first field the focus), so Escape closes it
        // however it was opened.
        focus: true
        padding: 0
        background: null
        closePolicy: Popup.CloseOnEscape
        KavloLayerName {
            popup: composerPopup
            name: composerContent.kind === "newDirectMessage" ? "New direct message"
                : composerContent.kind === "editChannel" ? "Edit channel" : "New channel"
        }
        T.Overlay.modal: Rectangle {
            color: KavloTheme.backdropScrim
        }
        contentItem: Loader {
            id: composerContent
            objectName: "chatComposerContent"
            focus: true
            KavloModal.layer: composerPopup.visible
            // A different presentation (another channel to edit, or another kind) is a new sheet. The
            // sheets are loaded by address, so their documents are read when one is first shown.
            readonly property string identity: composer.presentedID
            readonly property string kind: composer.presentedKind
            readonly property url sheetSource: kind === "newDirectMessage"
                ? "qrc:/qt/qml/Kavlo/Sheets/NewDirectMessageSheet.qml"
                : kind === "editChannel" ? "qrc:/qt/qml/Kavlo/Sheets/EditChannelSheet.qml"
                : "qrc:/qt/qml/Kavlo/Sheets/NewChannelSheet.qml"
            function present() {
                active = false;
                if (identity === "")
                    return;
                setSource(sheetSource, {
                    sheet: composer,
                    candidates: Qt.binding(() => overlayLayer.overlay.directMessageCandidates),
                    workspaceName: Qt.binding(() => overlayLayer.overlay.selectedWorkspaceName),
                    maximumHeight: Qt.binding(() => overlayLayer.height - 20
                        - (composerPopup.keptTop >= 0 ? composerPopup.keptTop : 20))
                });
                active = true;
            }
            onIdentityChanged: present()
            onSheetSourceChanged: if (active && kind !== "") present()
            Component.onCompleted: present()
            active: false
            onLoaded: (item as Item).forceActiveFocus()
        }
        onClosed: {
            keptTop = -1;
            composer.dismiss();
        }
    }
    Connections {
        target: composer
        function onChanged() { overlayLayer.syncComposer(); }
        // The conversation the sheet made or found is shown as the sheet goes: the keys go to it, not
        // back to what opened the sheet.
        function onConversationOpened() { composerContent.KavloModal.passKeysToNavigation(); }
    }
    function syncComposer() {
        const shown = composer.presentedKind !== "";
        if (shown && !composerPopup.opened)
            composerPopup.open();
        else if (!shown && composerPopup.opened)
            composerPopup.close();
    }

    // Above everything, 20 points from the right and bottom edges; a tap dismisses it at once. It is
    // the page's last tab stop while shown, and Space or Return dismiss it as a tap does. Where it
    // would lie over a control the keys can reach (an open sheet's Done in its lower corner), it
    // rises just clear of it: drawn over the control, it would hide it from the user who works it.
    // Over a page with no such place (fields or a list down to the window's bottom) the page ends
    // above it instead (`toastRoom`).
    KavloToast {
        id: toast
        objectName: "toast"
        visible: overlayLayer.overlay.hasToast
        z: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        anchors.bottomMargin: 20 + toastClearance.lift
        maximumWidth: Math.min(480, overlayLayer.width - 40)
        // The toast is a map (title, detail, symbol) the linter cannot see into.
        title: overlayLayer.overlay.toast.title || "" // qmllint disable type
        detail: overlayLayer.overlay.toast.detail || "" // qmllint disable type
        symbol: overlayLayer.overlay.toast.symbol || "" // qmllint disable type
        // Kept while it has the focus: Qt Quick refuses to take the focused item out of the tab chain.
        activeFocusOnTab: visible || activeFocus
        // A notification a screen reader speaks as it appears, by its title and detail.
        Accessible.role: Accessible.Notification
        Accessible.name: title
        Accessible.description: detail
        KavloAccessible.announcement: visible ? title + "\n" + detail : ""
        // Its time stands still while it holds the keys or the pointer, whichever toast it shows.
        onIsHeldChanged: overlayLayer.overlay.holdToast(isHeld)
        Accessible.focusable: true
        Accessible.ignored: !visible
        Accessible.onPressAction: overlayLayer.overlay.dismissToast()
        KavloKeys.keepsReturn: true
        // Dismissed with the keys on it, by a key or a reader's press, it hands them to the stop before
        // it rather than losing them with the card.
        KavloKeys.fallBackTo: activeFocus ? toast.nextItemInFocusChain(false) : null
        Keys.onSpacePressed: overlayLayer.overlay.dismissToast()
        Keys.onReturnPressed: overlayLayer.overlay.dismissToast()
        Keys.onEnterPressed: overlayLayer.overlay.dismissToast()
        KavloFocusRing {
            cornerRadius: KavloTokens.radius.toolbar
        }
        MouseArea {
            anchors.fill: parent
            onClicked: overlayLayer.overlay.dismissToast()
        }
    }
    KavloClearOfControls {
        id: toastClearance
        item: toast
        topLimit: overlayLayer.contentTop + 20
    }
}
