import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
import Kavlo.Tasks
import Kavlo.Model

// The body of the task editor, shared by the editor sheet and the inspector's inline editor: title,
// details, project, assignee, status, priority, due date, subtasks and, for a stored task, its
// attachments. Every field writes straight into the model's one draft; saving and cancelling belong
// to the container. It takes all the height it is given and scrolls inside it. Given the focus, it
// hands it to the title field.
FocusScope {
    id: form

    required property TasksScreenModel screenModel
    readonly property var editor: screenModel ? screenModel.editor : ({})
    readonly property var supplemental: screenModel ? screenModel.supplemental : ({})
    //! The subtask Add made last ("" before any), and the title of its line once shown, where Add's
    //! keys go on to.
    property string addedSubtask: ""
    readonly property Item addedSubtaskTitle: {
        for (let i = 0; i < subtaskRows.count; ++i) {
            const row = subtaskRows.itemAt(i);
            if (row && row.subtaskID === form.addedSubtask)
                return row.titleField;
        }
        return null;
    }


    implicitWidth: 480
    implicitHeight: content.implicitHeight + 8

    Flickable {
        id: scroller
        objectName: "taskEditorScroll"
        // Reaching out to the left by a focus ring's width, so that the ring of a control at the
        // leading edge is not clipped; the fields themselves stay at the form's edge.
        readonly property real ringRoom: KavloTokens.focusRingGap + KavloTokens.focusRingWidth
        anchors.fill: parent
        anchors.leftMargin: -ringRoom
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 8
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KavloScrollBar {}

        Column {
            id: content
            x: scroller.ringRoom
            y: 4
            width: scroller.width - scroller.ringRoom - 12
            spacing: 16

            KavloTextField {
                id: titleField
                objectName: "taskEditorTitle"
                focus: true
                width: parent.width
                placeholder: "Title"
                icon: "checklist"
                surfaceStyle: "solid"
                text: form.editor.title || ""
                onTextChanged: {
                    if (form.screenModel && text !== (form.editor.title || ""))
                        form.screenModel.setDraftTitle(text);
                }
            }

            Column {
                width: parent.width
                spacing: 4
                TaskFieldLabel {
                    label: "Details"
                }
                Item {
                    width: parent.width
                    height: Math.max(96, details.implicitHeight)
                    TaskFieldBackground {
                        anchors.fill: parent
                        focused: details.activeFocus
                        hovered: details.hovered
                    }
                    TextArea {
                        id: details
                        objectName: "taskEditorDetails"
                        anchors.fill: parent
                        padding: 8
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font: KavloTokens.font("body")
                        color: KavloTheme.textPrimary
                        selectionColor: KavloTheme.selectionBackground
                        selectedTextColor: KavloTheme.selectionForeground
                        background: null
                        text: form.editor.detail || ""
                        Accessible.name: "Details"
                        Accessible.multiLine: true
                        // Return types a new line here, rather than saving the task.
                        KavloKeys.keepsReturn: true
                        Accessible.ignored: !visible
                        onTextChanged: {
                            if (form.screenModel && text !== (form.editor.detail || ""))
                                form.screenModel.setDraftDetail(text);
                        }
                    }
                    KavloFocusRing {
                        target: details
                        cornerRadius: 12
                    }
                }
            }

            // Project beside assignee and status beside priority when both fit side by side; one
            // column otherwise. The choice compares the pickers' own widths, never the laid-out ones.
            Grid {
                id: metadata
                objectName: "taskEditorMetadata"
                readonly property real pairWidth: 2 * Math.max(projectPicker.preferredWidth, assigneePicker.preferredWidth,
                    statusPicker.preferredWidth, priorityPicker.preferredWidth) + 16
                readonly property bool twoColumns: content.width >= pairWidth
                width: parent.width
                columns: twoColumns ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16
                readonly property real fieldWidth: twoColumns ? (width - 16) / 2 : width

                TaskPicker {
                    id: projectPicker
                    width: metadata.fieldWidth
                    label: "Project"
                    rows: form.editor.projectRows || []
                    currentRow: form.editor.projectIndex || 0
                    onChosen: row => form.screenModel.chooseDraftProject(row)
                }
                TaskPicker {
                    id: assigneePicker
                    width: metadata.fieldWidth
                    label: "Assignee"
                    rows: form.editor.assigneeRows || []
                    currentRow: form.editor.assigneeIndex || 0
                    onChosen: row => form.screenModel.chooseDraftAssignee(row)
                }
                TaskPicker {
                    id: statusPicker
                    width: metadata.fieldWidth
                    label: "Status"
                    rows: form.editor.statusRows || []
                    currentRow: form.editor.statusIndex || 0
                    onChosen: row => form.screenModel.chooseDraftStatus(row)
                }
                TaskPicker {
                    id: priorityPicker
                    width: metadata.fieldWidth
                    label: "Priority"
                    rows: form.editor.priorityRows || []
                    currentRow: form.editor.priorityIndex || 0
                    onChosen: row => form.screenModel.chooseDraftPriority(row)
                }
            }

            TaskDueDateField {
                id: dueDate
                width: parent.width
                screenModel: form.screenModel
            }

            // Subtasks.
            Column {
                width: parent.width
                spacing: 8
                bottomPadding: 4

                Item {
                    width: parent.width
                    height: addSubtask.implicitHeight
                    KavloText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Subtasks"
                        textStyle: "bodyBold"
                        isHeading: true
                    }
                    KavloButton {
                        id: addSubtask
                        objectName: "addSubtask"
                        anchors.right: parent.right
                        label: "Add"
                        variant: "secondary"
                        size: "small"
                        icon: "plus"
                        // The keys go into the title of the line it added, so what is typed next
                        // names that subtask (a Space left on Add would add another line).
                        KavloKeys.changesData: true
                        KavloKeys.landsOn: form.addedSubtaskTitle
                        onAction: form.addedSubtask = form.screenModel.addSubtask()
                    }
                }
                KavloText {
                    visible: subtaskRows.count === 0
                    text: "No subtasks yet."
                    textStyle: "caption1"
                    color: KavloTheme.textSecondary
                }
                Column {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        id: subtaskRows
                        // Qt 6.4 ships no type description of QAbstractItemModel for the linter.
                        model: form.screenModel.editorSubtasks
                        delegate: Row {
                            id: subtaskRow
                            required property string subtaskID
                            required property string title
                            required property bool isDone
                            required property int index
                            //! Which subtask its controls act on, for a reader meeting several alike:
                            //! its title, where it has one, and its place among them.
                            readonly property string spokenItem: (subtaskRow.title.trim() !== "" ? subtaskRow.title.trim() + ", " : "")
                                + (subtaskRow.index + 1) + " of " + subtaskRows.count
                            objectName: "taskEditorSubtask"
                            width: parent ? parent.width : 0
                            spacing: 8
                            readonly property Item titleField: subtaskTitle
                            KavloButton {
                                id: toggle
                                anchors.verticalCenter: parent.verticalCenter
                                variant: "icon"
                                size: "small"
                                icon: subtaskRow.isDone ? "checkmark.circle.fill" : "circle"
                                accessibilityLabel: "Toggle subtask " + subtaskRow.spokenItem
                                isCheckable: true
                                isChecked: subtaskRow.isDone
                                onAction: form.screenModel.toggleSubtask(subtaskRow.subtaskID)
                            }
                            Item {
                                width: subtaskRow.width - toggle.width - remove.width - 16
                                height: 34
                                TaskFieldBackground {
                                    anchors.fill: parent
                                    focused: subtaskTitle.activeFocus
                                    hovered: subtaskTitle.hovered
                                }
                                TextField {
                                    id: subtaskTitle
                                    objectName: "editorSubtaskTitle"
                                    // Return does nothing here: Add gives a new line's title the keys,
                                    // and a second Return of that slip would save the task.
                                    KavloKeys.keepsReturn: true
                                    anchors.fill: parent
                                    leftPadding: 8
                                    rightPadding: 8
                                    background: null
                                    placeholderText: "Subtask title"
                                    Accessible.name: "Subtask title, " + (subtaskRow.index + 1) + " of " + subtaskRows.count
                                    // Not announced while the form is hidden (the inspector's, beside a sheet's).
                                    Accessible.ignored: !subtaskTitle.visible
                                    placeholderTextColor: KavloTheme.textTertiary
                                    font: KavloTokens.font("body")
                                    color: KavloTheme.textPrimary
                                    text: subtaskRow.title
                                    onTextEdited: form.screenModel.setSubtaskTitle(subtaskRow.subtaskID, text)
                                }
                                KavloFocusRing {
                                    target: subtaskTitle
                                    cornerRadius: 12
                                }
                            }
                            KavloButton {
                                id: remove
                                anchors.verticalCenter: parent.verticalCenter
                                variant: "icon"
                                size: "small"
                                icon: "trash"
                                KavloKeys.takesAway: true
                                accessibilityLabel: "Delete subtask " + subtaskRow.spokenItem
                                onAction: form.screenModel.deleteSubtask(subtaskRow.subtaskID)
                            }
                        }
                    }
                }
            }

            // The stored task's attachments (not for a new task).
            Column {
                objectName: "taskEditorAttachments"
                visible: form.editor.showsAttachments === true
                width: parent.width
                spacing: 4
                bottomPadding: 4

                Item {
                    width: parent.width
                    height: editorAddFile.implicitHeight
                    KavloText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Attachments"
                        textStyle: "bodyBold"
                        isHeading: true
                    }
                    KavloButton {
                        id: editorAddFile
                        objectName: "editorAddFile"
                        anchors.right: parent.right
                        label: "Add file"
                        variant: "secondary"
                        size: "small"
                        icon: "paperclip"
                        isLoading: form.supplemental.isUploadingAttachments === true
                        isEnabled: form.supplemental.isUploadingAttachments !== true
                        onAction: editorPicker.open()
                    }
                }
                TaskSectionBody {
                    width: parent.width
                    sectionState: form.supplemental.attachmentsState || "empty"
                    loadingText: "Loading attachments..."
                    emptyText: "No attachments yet."
                    errorText: form.supplemental.attachmentsError || ""
                    Column {
                        width: parent.width
                        spacing: 4
                        Repeater {
                            // Qt 6.4 ships no type description of QAbstractItemModel for the linter.
                            model: form.screenModel.attachments
                            delegate: TaskAttachmentRow {
                                width: parent ? parent.width : 0
                                hint: "Download this attachment."
                                showsMenu: false
                                onDownload: form.screenModel.downloadAttachment(attachmentID)
                            }
                        }
                    }
                }
            }
        }
    }

    KavloFilePicker {
        id: editorPicker
        title: "Add files"
        allowsMultipleSelection: true
        onPicked: urls => form.screenModel.importEditorAttachments(urls)
        onFailed: description => form.screenModel.reportAttachmentImportFailure(description)
    }
}
