import QtQuick
import QtQuick.Controls.Basic as Controls
import Kavlo.DesignSystem
import Kavlo.Sheets
import Kavlo.Model

// The card in which owners and admins manage the open workspace's projects: the project rows with
// their task counts, the one project editor, and Done. Everything shown is read from the model and
// every control calls it. Escape resets an open editor, else closes the card; Return in the summary
// makes a new line, elsewhere it saves while Save is enabled.
FocusScope {
    id: card

    //! The tasks screens' context: the task side whose projects the card shows, and the rule that
    //! enables "New Project".
    required property TasksScreenContext context
    property string workspaceName
    readonly property TasksController controller: view.controller

    objectName: "projectManagementSheet"
    focus: true
    implicitWidth: 560
    implicitHeight: 360

    ProjectManagementSheetModel {
        id: view
        context: card.context
    }

    readonly property bool isSaving: card.controller ? card.controller.isSavingProjectEditor : false
    readonly property bool isDeleting: card.controller ? card.controller.isDeletingProject : false
    readonly property bool canSave: card.controller ? card.controller.canSubmitProjectEditorChanges : false

    //! The row of the project the editor shows, or null.
    readonly property Item shownProjectRow: {
        for (let i = 0; i < projectRows.count; ++i) {
            const row = projectRows.itemAt(i);
            if (row && row.isSelected)
                return row;
        }
        return null;
    }

    //! Escape: an open editor resets first, else the card closes.
    function cancel() {
        if (view.hasEditor)
            card.controller.cancelProjectEditor();
        else
            card.controller.dismissProjectManagementSheet();
    }
    Keys.onEscapePressed: event => {
        event.accepted = true;
        card.cancel();
    }
    // Return is the sheet's default action: it saves the open editor while saving is allowed, unless
    // the control with the keys keeps Return for itself (a button, a row, the summary's new line).
    Shortcut {
        enabled: card.KavloModal.frontmost && view.hasEditor && card.canSave
        sequences: ["Return", "Enter"]
        onActivated: card.controller.saveProjectEditorChanges()
    }

    component CardBackground: Rectangle {
        property bool isSelected: false
        radius: 12
        color: KavloTheme.isDark ? Qt.rgba(0.14, 0.15, 0.17, 0.76) : Qt.rgba(0.97, 0.972, 0.976, 0.84)
        // Whole device pixels: the design's 1.15 and 0.75 draw as one crisp pixel, the colour telling
        // the selection.
        border.width: KavloTokens.crispWidth(isSelected ? 1.15 : 0.75, Screen.devicePixelRatio)
        border.color: isSelected ? KavloTheme.withOpacity(KavloTheme.accentTint, KavloTheme.isDark ? 0.7 : 0.45)
                                 : KavloTheme.withOpacity(KavloTheme.border("content"), KavloTheme.isDark ? 0.22 : 0.16)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: parent.isSelected
            color: KavloTheme.withOpacity(KavloTheme.accentSoftTint, KavloTheme.isDark ? 0.16 : 0.08)
        }
    }

    KavloGlassSurface {
        anchors.fill: parent
        role: "overlay"
        cornerRadius: 24
    }

    Column {
        id: header
        x: 16
        y: 16
        width: card.width - 32
        spacing: 2
        KavloText {
            text: "Projects"
            textStyle: "title3"
            isHeading: true
        }
        KavloText {
            objectName: "projectsWorkspaceName"
            visible: card.workspaceName !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: card.workspaceName
            textStyle: "callout"
            color: KavloTheme.textSecondary
        }
    }

    Flickable {
        id: middle
        objectName: "projectsScroll"
        // Reaching out to the left by a focus ring's width, so that the ring of a control at the
        // leading edge is not clipped; the content itself stays aligned with the heading.
        readonly property real ringRoom: KavloTokens.focusRingGap + KavloTokens.focusRingWidth
        x: 16 - ringRoom
        y: header.y + header.height + 16
        width: card.width - 32 + ringRoom
        height: Math.max(0, footer.y - 16 - y)
        contentHeight: content.height + 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: KavloScrollBar {}

        Column {
            id: content
            x: middle.ringRoom
            y: 4
            width: middle.width - middle.ringRoom - 12
            spacing: 16

            Column {
                width: parent.width
                spacing: 8

                Item {
                    width: parent.width
                    height: Math.max(sectionTexts.height, newProjectButton.height)
                    Column {
                        id: sectionTexts
                        // A spacer of at least 8 before the button, with the header's spacing of 8
                        // on either side of it.
                        width: parent.width - newProjectButton.width - (8 + 8 + 8)
                        spacing: 2
                        KavloText {
                            text: "WORKSPACE PROJECTS"
                            isHeading: true
                            textStyle: "caption1"
                            tracking: 0.4
                            color: KavloTheme.textSecondary
                        }
                        KavloText {
                            width: parent.width
                            text: "Create, rename, and clean up task projects for this workspace."
                            textStyle: "callout"
                            color: KavloTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                    KavloButton {
                        id: newProjectButton
                        objectName: "newProjectButton"
                        anchors.right: parent.right
                        label: "New Project"
                        variant: "secondary"
                        size: "medium"
                        icon: "folder.badge.plus"
                        isEnabled: view.canManageProjects
                        // The keys go into the new project's name, so what is typed next names it.
                        KavloKeys.landsOn: projectNameField
                        onAction: card.controller.beginCreatingProject()
                    }
                }

                Item {
                    objectName: "emptyProjectState"
                    visible: projectRows.count === 0
                    width: parent.width
                    height: visible ? emptyRow.height + 16 : 0
                    CardBackground {
                        anchors.fill: parent
                    }
                    Row {
                        id: emptyRow
                        x: 8
                        y: 8
                        spacing: 8
                        KavloIcon {
                            symbol: "folder.badge.plus"
                            pointSize: 16
                            color: KavloTheme.textTertiary
                        }
                        Column {
                            width: emptyRow.parent.width - 16 - 16 - 8
                            spacing: 2
                            KavloText {
                                text: "No projects yet"
                                textStyle: "bodyBold"
                            }
                            KavloText {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: "Create a project to organize task work for this workspace."
                                textStyle: "caption1"
                                color: KavloTheme.textSecondary
                            }
                        }
                    }
                }

                Column {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        id: projectRows
                        // Changed in place: a row keeps its delegate, and the keys, across a change of
                        // the list (a row chosen, a project saved).
                        model: view.rows
                        delegate: SheetRow {
                            id: projectRow
                            required property string projectID
                            required property string name
                            required property string summary
                            required property bool isSelected
                            required property string taskCountText
                            onActivated: view.beginEditingProject(projectRow.projectID)
                            objectName: "projectRow"
                            width: parent.width
                            height: rowContent.height + 16
                            // One of the projects, the one chosen ticked: read as a choice of one.
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: projectRow.name
                            // What the row shows beside its name: its task count and summary.
                            Accessible.description: KavloAccessibility.sentences([projectRow.taskCountText, projectRow.summary])
                            Accessible.checkable: true
                            Accessible.checked: projectRow.isSelected === true
                            CardBackground {
                                anchors.fill: parent
                                isSelected: projectRow.isSelected
                            }
                            Row {
                                id: rowContent
                                x: 8
                                y: 8
                                width: parent.width - 16
                                spacing: 8
                                KavloIcon {
                                    id: projectMark
                                    objectName: "projectMark"
                                    symbol: projectRow.isSelected ? "checkmark.circle.fill" : "circle"
                                    pointSize: 14
                                    color: projectRow.isSelected ? KavloTheme.accentTint : KavloTheme.textTertiary
                                }
                                // The count stands at the row's trailing edge, after a spacer of at
                                // least 8 with the row's spacing of 8 on either side of it.
                                Column {
                                    width: parent.width - projectMark.width - countText.width - 4 * parent.spacing - 8
                                    spacing: 2
                                    KavloText {
                                        width: parent.width
                                        text: projectRow.name
                                        // The row's name.
                                        readByHolder: true
                                        textStyle: "bodyBold"
                                        wrapMode: Text.Wrap
                                    }
                                    KavloText {
                                        visible: projectRow.summary !== ""
                                        width: parent.width
                                        text: projectRow.summary
                                        // Read in the row's description.
                                        readByHolder: true
                                        textStyle: "caption1"
                                        color: KavloTheme.textSecondary
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                }
                                Item {
                                    width: 8
                                    height: 1
                                }
                                KavloText {
                                    id: countText
                                    objectName: "taskCount"
                                    // Read in the row's description.
                                    readByHolder: true
                                    text: projectRow.taskCountText
                                    textStyle: "caption1"
                                    color: KavloTheme.textSecondary
                                }
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "projectEditor"
                visible: view.hasEditor
                // Shown in place below the rows: closing it (Cancel, Save, Delete, Escape) hides whatever
                // in it had the keys, and they go back to what opened it (New Project, or the project's
                // row while it is still listed).
                KavloModal.inPlace: view.hasEditor
                width: parent.width
                spacing: 12
                topPadding: 4

                KavloText {
                    objectName: "projectEditorTitle"
                    text: card.controller && card.controller.isProjectEditorCreateMode ? "New project" : "Edit project"
                    isHeading: true
                    textStyle: "caption1"
                    tracking: 0.4
                    color: KavloTheme.textSecondary
                }
                KavloTextField {
                    id: projectNameField
                    objectName: "projectNameField"
                    width: parent.width
                    placeholder: "Project name"
                    icon: "folder"
                    surfaceStyle: "solid"
                    text: view.draftName
                    onTextChanged: if (text !== view.draftName) view.draftName = text
                }
                Column {
                    width: parent.width
                    spacing: 4
                    KavloText {
                        text: "SUMMARY"
                        // The field below is named by it: read there, once.
                        readByHolder: true
                        textStyle: "caption1"
                        tracking: 0.4
                        color: KavloTheme.textSecondary
                    }
                    Item {
                        width: parent.width
                        height: Math.max(84, summaryEditor.implicitHeight + 16)
                        CardBackground {
                            anchors.fill: parent
                        }
                        // Outlined as the name field above it is: the card's own faint line does
                        // not tell an editable area from the sheet.
                        KavloFieldOutline {
                            radius: 12
                            focused: summaryEditor.activeFocus
                            hovered: summaryHover.hovered
                        }
                        HoverHandler {
                            id: summaryHover
                            cursorShape: Qt.IBeamCursor
                        }
                        TextEdit {
                            id: summaryEditor
                            objectName: "projectSummaryEditor"
                            activeFocusOnTab: true
                            x: 8
                            y: 8
                            width: parent.width - 16
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: KavloTheme.textPrimary
                            selectionColor: KavloTheme.accentSoftTint
                            font: KavloTokens.font("body")
                            selectByMouse: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "Summary"
                            Accessible.multiLine: true
                            // Return makes a new line here, before the sheet's default action.
                            KavloKeys.keepsReturn: true
                            text: view.draftSummary
                            onTextChanged: if (text !== view.draftSummary) view.draftSummary = text
                        }
                        KavloFocusRing {
                            target: summaryEditor
                            cornerRadius: 12
                        }
                    }
                }
                KavloText {
                    objectName: "projectEditorError"
                    visible: card.controller ? card.controller.projectEditorErrorMessage !== "" : false
                    width: parent.width
                    text: card.controller ? card.controller.projectEditorErrorMessage : ""
                    textStyle: "caption1"
                    color: KavloTheme.error
                    // Appears on its own: a reader hears it as it does.
                    announces: true
                    wrapMode: Text.Wrap
                }
                Row {
                    spacing: 8
                    KavloButton {
                        objectName: "cancelProjectButton"
                        label: "Cancel"
                        variant: "secondary"
                        size: "medium"
                        onAction: card.controller.cancelProjectEditor()
                    }
                    KavloButton {
                        id: deleteProjectButton
                        objectName: "deleteProjectButton"
                        visible: view.isEditingExisting
                        label: "Delete"
                        variant: "destructive"
                        size: "medium"
                        isLoading: card.isDeleting
                        isEnabled: !card.isSaving
                        // Delete acts at once, and the editor turns to the first project left: a second
                        // press would delete that one too. The keys go to its row, which a reader hears
                        // as the project chosen; a refused deletion leaves them here, beside the error;
                        // with no project left, the editor closes and gives them back.
                        KavloKeys.actsOn: card.shownProjectRow
                        KavloKeys.fallBackTo: card.shownProjectRow
                        onAction: view.deleteEditedProject()
                    }
                    KavloButton {
                        objectName: "saveProjectButton"
                        label: "Save"
                        variant: "primary"
                        size: "medium"
                        isLoading: card.isSaving
                        isEnabled: card.canSave
                        onAction: card.controller.saveProjectEditorChanges()
                    }
                }
            }
        }
    }

    Item {
        id: footer
        x: 16
        y: card.height - 16 - height
        width: card.width - 32
        height: doneButton.height
        KavloButton {
            id: doneButton
            objectName: "doneButton"
            anchors.right: parent.right
            label: "Done"
            variant: "secondary"
            size: "medium"
            onAction: card.controller.dismissProjectManagementSheet()
        }
    }
}
