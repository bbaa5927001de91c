import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The selected task's panel beside the layout, at most 320 wide. Read mode shows the task, its
// subtasks, attachments and activity with the actions; while the inline editor edits this very task
// it shows the editor form with Cancel, Save and Delete instead. Its own state is only the delete
// alert and the task an "Add file" was pressed for.
KavloInspectorPanel {
    id: inspector

    required property TasksScreenModel screenModel
    readonly property var task: screenModel ? screenModel.selectedTask : ({})
    readonly property string taskId: task.id || ""
    readonly property var supplemental: screenModel ? screenModel.supplemental : ({})
    readonly property var editor: screenModel ? screenModel.editor : ({})
    readonly property bool isEditing: screenModel ? screenModel.isEditingSelectedTask : false
    readonly property bool canMutate: screenModel ? screenModel.supportsTaskMutation : false
    // Fixed when "Add file" is pressed, so the files go to that task even when another one is shown
    // by the time the picker answers.
    property string attachmentImportTaskId: ""

    objectName: "taskInspector"
    // The inline editor is shown in place of the task: leaving it (Cancel, Save, Escape) hides whatever
    // in it had the keys, and they go back to Edit, which opened it.
    KavloModal.inPlace: isEditing
    KavloModal.returnFocusTo: editButton

    // ---- Read mode
    KavloText {
        visible: !inspector.isEditing
        width: parent.width
        objectName: "inspectorTitle"
        text: inspector.task.title || ""
        textStyle: "title3"
        isHeading: true
        wrapMode: Text.Wrap
    }
    KavloText {
        visible: !inspector.isEditing
        width: parent.width
        text: inspector.task.detail || ""
        textStyle: "callout"
        color: KavloTheme.textSecondary
        wrapMode: Text.Wrap
    }
    Column {
        visible: !inspector.isEditing
        width: parent.width
        spacing: 4
        Repeater {
            model: inspector.task.rows || []
            // The title at the leading edge, the value at the trailing edge; a long value wraps
            // there rather than being cut.
            delegate: Item {
                id: entry2
                required property var modelData
                objectName: "inspectorRow"
                width: parent ? parent.width : 0
                height: Math.max(rowTitle.implicitHeight, rowValue.implicitHeight)
                Accessible.ignored: !visible
                Accessible.role: Accessible.StaticText
                Accessible.name: entry2.modelData.title
                Accessible.description: entry2.modelData.value
                KavloText {
                    // Read as the entry's name and description.
                    readByHolder: true
                    id: rowTitle
                    objectName: "inspectorRowTitle"
                    y: Math.max(0, (parent.height - implicitHeight) / 2)
                    text: entry2.modelData.title
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
                KavloText {
                    // Read as the entry's name and description.
                    readByHolder: true
                    id: rowValue
                    objectName: "inspectorRowValue"
                    anchors.right: parent.right
                    y: Math.max(0, (parent.height - implicitHeight) / 2)
                    // A spacer of the usual 8 at least, with the row's usual spacing of 8 on either
                    // side of it.
                    width: Math.min(implicitWidth, parent.width - rowTitle.implicitWidth - (8 + 8 + 8))
                    horizontalAlignment: Text.AlignRight
                    text: entry2.modelData.value
                    textStyle: "caption1"
                    color: KavloTheme.textPrimary
                    wrapMode: Text.Wrap
                }
            }
        }
    }
    Column {
        objectName: "inspectorSubtasks"
        visible: !inspector.isEditing && (inspector.task.subtasks || []).length > 0
        width: parent.width
        spacing: 4
        KavloText {
            text: "Subtasks"
            textStyle: "bodyBold"
            isHeading: true
        }
        Repeater {
            model: inspector.task.subtasks || []
            // A line that shows the subtask, read-only (the editor ticks it): read as a text of its title
            // with the done state its mark shows, offering nothing to do.
            delegate: Row {
                id: entry
                required property var modelData
                spacing: 6
                width: parent ? parent.width : 0
                Accessible.role: Accessible.StaticText
                Accessible.name: entry.modelData.spokenText || ""
                Accessible.ignored: !visible
                // Beside the first line of a title that wraps.
                KavloIcon {
                    id: mark
                    y: Math.max(0, (KavloTokens.naturalLineHeight("caption1") - height) / 2)
                    symbol: entry.modelData.isDone ? "checkmark.circle.fill" : "circle"
                    pointSize: 11
                    color: entry.modelData.isDone ? KavloTheme.textSecondary : KavloTheme.textPrimary
                }
                KavloText {
                    objectName: "inspectorSubtaskTitle"
                    // Read as the subtask's name.
                    readByHolder: true
                    width: parent.width - mark.width - parent.spacing
                    text: entry.modelData.title
                    textStyle: "caption1"
                    color: entry.modelData.isDone ? KavloTheme.textSecondary : KavloTheme.textPrimary
                    wrapMode: Text.Wrap
                }
            }
        }
    }
    Column {
        objectName: "inspectorAttachments"
        visible: !inspector.isEditing
        width: parent.width
        spacing: 4
        Item {
            width: parent.width
            height: addFile.implicitHeight
            KavloText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Attachments"
                textStyle: "bodyBold"
                isHeading: true
            }
            KavloButton {
                id: addFile
                objectName: "inspectorAddFile"
                anchors.right: parent.right
                label: "Add file"
                variant: "secondary"
                size: "small"
                icon: "paperclip"
                isLoading: inspector.supplemental.isUploadingAttachments === true
                isEnabled: inspector.canMutate && inspector.supplemental.isUploadingAttachments !== true
                onAction: {
                    inspector.attachmentImportTaskId = inspector.taskId;
                    picker.open();
                }
            }
        }
        TaskSectionBody {
            width: parent.width
            sectionState: inspector.supplemental.attachmentsState || "empty"
            loadingText: "Loading attachments..."
            emptyText: "No attachments yet."
            errorText: inspector.supplemental.attachmentsError || ""
            Column {
                width: parent.width
                spacing: 4
                Repeater {
                    // Qt 6.4 ships no type description of QAbstractItemModel for the linter.
                    model: inspector.screenModel.attachments
                    delegate: TaskAttachmentRow {
                        width: parent ? parent.width : 0
                        onDownload: inspector.screenModel.downloadAttachment(attachmentID)
                        onOpenLink: inspector.screenModel.openAttachment(attachmentID)
                    }
                }
            }
        }
    }
    Column {
        objectName: "inspectorActivity"
        visible: !inspector.isEditing
        width: parent.width
        spacing: 4
        KavloText {
            text: "Activity"
            textStyle: "bodyBold"
            isHeading: true
        }
        TaskSectionBody {
            width: parent.width
            sectionState: inspector.supplemental.activityState || "empty"
            loadingText: "Loading activity..."
            emptyText: "No activity yet."
            errorText: inspector.supplemental.activityError || ""
            Column {
                width: parent.width
                spacing: 4
                Repeater {
                    // Qt 6.4 ships no type description of QAbstractItemModel for the linter.
                    model: inspector.screenModel.activity
                    delegate: Item {
                        id: card
                        required property string actorName
                        required property string actionText
                        required property string timestampText
                        width: parent ? parent.width : 0
                        height: cardColumn.implicitHeight + 8
                        KavloGlassSurface {
                            anchors.fill: parent
                            role: "elevated"
                            cornerRadius: 18
                        }
                        Column {
                            id: cardColumn
                            x: 8
                            y: 4
                            width: parent.width - 16
                            spacing: 3
                            Item {
                                width: parent.width
                                height: actor.implicitHeight
                                // A spacer of at least 4 before the time, with the line's spacing
                                // of 4 on either side of it.
                                KavloText {
                                    id: actor
                                    objectName: "activityActor"
                                    width: Math.min(implicitWidth, parent.width - stamp.implicitWidth - (4 + 4 + 4))
                                    text: card.actorName
                                    textStyle: "caption1"
                                    elide: Text.ElideRight
                                }
                                KavloText {
                                    id: stamp
                                    objectName: "activityTime"
                                    anchors.right: parent.right
                                    anchors.baseline: actor.baseline
                                    text: card.timestampText
                                    textStyle: "caption2"
                                    color: KavloTheme.textTertiary
                                }
                            }
                            KavloText {
                                width: parent.width
                                text: card.actionText
                                textStyle: "caption1"
                                color: KavloTheme.textSecondary
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
    KavloButton {
        objectName: "openSourceThread"
        visible: !inspector.isEditing && inspector.task.hasSourceConversation === true
        label: "Open source thread"
        variant: "secondary"
        size: "medium"
        accessibilityLabel: "Open source thread"
        Accessible.description: "Jump to the conversation linked to this task."
        onAction: inspector.screenModel.openTaskSource(inspector.taskId)
    }
    Row {
        visible: !inspector.isEditing
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        spacing: 8
        KavloButton {
            id: editButton
            objectName: "inspectorEdit"
            label: "Edit"
            variant: "primary"
            size: "small"
            icon: "pencil"
            isEnabled: inspector.canMutate
            // The keys go into the editor it shows in place, on the title, so what is typed next goes there.
            KavloKeys.landsOn: inlineForm
            onAction: inspector.screenModel.beginInspectorTaskEditor(inspector.taskId)
        }
        KavloButton {
            id: editInSheetButton
            objectName: "inspectorEditInSheet"
            label: "Edit in sheet"
            variant: "secondary"
            size: "small"
            isEnabled: inspector.canMutate
            onAction: inspector.screenModel.presentTaskEditorSheet(inspector.taskId)
        }
    }
    Row {
        visible: !inspector.isEditing
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        spacing: 8
        KavloButton {
            id: advanceButton
            objectName: "inspectorAdvance"
            label: "Advance status"
            variant: "secondary"
            size: "small"
            trailingIcon: "arrow.right"
            isEnabled: inspector.canMutate
            KavloKeys.changesData: true
            // The keys stay on it: a second press advances the task again, as a second click does.
            onAction: inspector.screenModel.advanceTask(inspector.taskId)
        }
        KavloButton {
            objectName: "inspectorDelete"
            visible: inspector.task.canDelete === true
            label: "Delete"
            variant: "destructive"
            size: "small"
            isLoading: inspector.editor.isDeleting === true
            // Once the task is gone the inspector shows the next one here: a second press would delete it.
            KavloKeys.actsOn: inspector.taskId
            onAction: confirmation.open()
        }
    }

    // ---- Edit mode
    TaskEditorForm {
        id: inlineForm
        objectName: "inspectorEditorForm"
        visible: inspector.isEditing
        width: parent.width
        // The inspector scrolls as a whole; the form shows at its full height inside it.
        height: visible ? implicitHeight : 0
        screenModel: inspector.screenModel
    }
    KavloText {
        visible: inspector.isEditing && inspector.editor.hasError === true
        width: parent.width
        text: inspector.editor.errorMessage || ""
        textStyle: "caption1"
        color: KavloTheme.error
        // Appears on its own: a reader hears it as it does.
        announces: true
        wrapMode: Text.Wrap
    }
    // Cancel and Save centred in one row, as the read mode's actions are; Delete, which cannot be
    // undone, on its own below them.
    Row {
        objectName: "inspectorEditActions"
        visible: inspector.isEditing
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        spacing: 8
        KavloButton {
            objectName: "inspectorCancel"
            label: "Cancel"
            variant: "secondary"
            size: "small"
            onAction: inspector.screenModel.cancelTaskEditor()
        }
        KavloButton {
            objectName: "inspectorSave"
            label: "Save"
            variant: "primary"
            size: "small"
            isLoading: inspector.editor.isSaving === true
            isEnabled: inspector.editor.canSave === true
            onAction: inspector.screenModel.saveTaskEditorChanges()
        }
    }
    KavloButton {
        objectName: "inspectorEditDelete"
        visible: inspector.isEditing && inspector.task.canDelete === true
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        label: "Delete"
        variant: "destructive"
        size: "small"
        isLoading: inspector.editor.isDeleting === true
        KavloKeys.actsOn: inspector.taskId
        onAction: confirmation.open()
    }
    // The inline editor's keys, unless a sheet or the search lies over the screen.
    Shortcut {
        enabled: inspector.KavloModal.frontmost && inspector.isEditing
        // The linter of Qt 6.4 has no type description of the key sequences' StandardKey enumeration.
        sequences: [StandardKey.Cancel] // qmllint disable unqualified
        onActivated: inspector.screenModel.cancelTaskEditor()
    }
    Shortcut {
        enabled: inspector.KavloModal.frontmost && inspector.isEditing && inspector.editor.canSave === true
        sequences: ["Return", "Enter"]
        onActivated: inspector.screenModel.saveTaskEditorChanges()
    }

    TaskDeleteConfirmation {
        id: confirmation
        // The task shown when the alert opened.
        property string taskId: ""
        onAboutToShow: taskId = inspector.taskId
        onConfirmed: inspector.screenModel.deleteTask(taskId)
    }
    KavloFilePicker {
        id: picker
        title: "Add files"
        allowsMultipleSelection: true
        onPicked: urls => {
            const target = inspector.attachmentImportTaskId !== "" ? inspector.attachmentImportTaskId : inspector.taskId;
            inspector.attachmentImportTaskId = "";
            inspector.screenModel.importTaskAttachments(urls, target);
        }
        onCancelled: inspector.attachmentImportTaskId = ""
        onFailed: description => {
            inspector.attachmentImportTaskId = "";
            inspector.screenModel.reportAttachmentImportFailure(description);
        }
    }
}
