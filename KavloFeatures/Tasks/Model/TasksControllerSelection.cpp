// The selected task, its attachments and activity, and attachment uploads.

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Tasks/Model/TaskRules.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/Model/TasksHost.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace kavlo {

using namespace std::chrono_literals;

namespace {

// The largest file a task takes: 32 MiB.
constexpr qint64 maximumAttachmentByteSize = 33'554'432;

//! A staged file over the limit, by its declared size or by the copy on disk, is never uploaded.
bool exceedsAttachmentLimit(const StagedTaskFile &file)
{
    // The declared size is tested first, so the disk is asked only when that size passes. A file
    // of exactly 33,554,432 bytes is accepted and one byte more is refused. A copy missing from
    // disk has size 0 here and fails later, when it is opened for reading.
    return file.byteSize > maximumAttachmentByteSize
        || QFileInfo(file.stagingFileURL.toLocalFile()).size() > maximumAttachmentByteSize;
}

// Thrown while a staged copy is read, inside the upload loop's try block, so it ends the batch
// like a failed upload. Its text carries the file's own name, not the staging path.
class StagedFileReadError final : public KavloError {
public:
    explicit StagedFileReadError(const QString &fileName)
        : KavloError(QStringLiteral("The file \u201C%1\u201D could not be read.").arg(fileName))
    {
    }
};

// Returns the whole file in memory or throws; a partial read is never returned as if it were
// complete.
QByteArray readStagedFile(const StagedTaskFile &file)
{
    QFile staged(file.stagingFileURL.toLocalFile());
    if (!staged.open(QIODevice::ReadOnly))
        throw StagedFileReadError(file.fileName);
    // Mapping lets the system page the file in; the bytes are copied once for the upload.
    if (const uchar *mapped = staged.map(0, staged.size()))
        return QByteArray(reinterpret_cast<const char *>(mapped), qsizetype(staged.size()));
    // Fallback for a file that cannot be mapped. readAll has no failure result of its own, so the
    // error state is checked afterwards.
    QByteArray data = staged.readAll();
    if (staged.error() != QFileDevice::NoError)
        throw StagedFileReadError(file.fileName);
    return data;
}

} // namespace

// ---- Selection

bool TasksController::isUploadingSelectedTaskAttachments() const
{
    // The flag is derived on each call from the selection and the running imports, not stored. A
    // task without an entry yields an empty set, and looking it up adds nothing to the map.
    return m_selectedTaskID && !m_attachmentImportsByTaskID.value(*m_selectedTaskID).isEmpty();
}

// Any change to the selection or to the import map has to run through here, since either can flip
// the derived upload flag. The signal goes out after the change is complete, and only if the
// answer differs: a second import for a selected task that is already uploading goes from true to
// true and stays silent.
template <typename Change> void TasksController::updatingUploadFlag(Change change)
{
    const bool before = isUploadingSelectedTaskAttachments();
    change();
    if (isUploadingSelectedTaskAttachments() != before)
        emit selectedTaskSupplementalStateChanged();
}

// The counter is raised before it is used and is shared by all tasks, so two imports into the same
// task can be told apart. The caller keeps 0 to mean that no import was registered.
quint64 TasksController::beginAttachmentImport(const QUuid &taskID)
{
    const quint64 importID = ++m_lastAttachmentImportID;
    updatingUploadFlag([&] { m_attachmentImportsByTaskID[taskID].insert(importID); });
    return importID;
}

// Removes one import, so the flag stays up while another import for the same task runs. Ending an
// import that is no longer registered does nothing, which is needed because clearing the
// supplemental data may have emptied the map first. Empty sets are erased, leaving entries just
// for tasks with running imports.
void TasksController::endAttachmentImport(const QUuid &taskID, quint64 importID)
{
    updatingUploadFlag([&] {
        const auto imports = m_attachmentImportsByTaskID.find(taskID);
        if (imports == m_attachmentImportsByTaskID.end())
            return;
        imports->remove(importID);
        if (imports->isEmpty())
            m_attachmentImportsByTaskID.erase(imports);
    });
}

// The new selection is stored before any signal, so a handler already reads the new id. The order
// is upload flag, then selection signal, then the reload of attachments and activity. Setting the
// same id again does nothing, not even a reload.
void TasksController::setSelectedTaskID(std::optional<QUuid> taskID)
{
    if (m_selectedTaskID == taskID)
        return;
    const std::optional<QUuid> previous = m_selectedTaskID;
    updatingUploadFlag([&] { m_selectedTaskID = taskID; });
    emit selectedTaskIDChanged();
    handleSelectedTaskIDChange(previous, taskID);
}

// Existing rows are cleared at once, so the previous task's attachments and activity do not stand
// under the new task while its own are loading.
void TasksController::handleSelectedTaskIDChange(
    const std::optional<QUuid> &previousTaskID, const std::optional<QUuid> &nextTaskID)
{
    if (previousTaskID != nextTaskID)
        refreshSelectedTaskSupplementalData(true);
}

// Selecting the task that is already selected acts as a reload. The old selection is noted first,
// to tell that case from a real change once the new id has been set.
void TasksController::selectTask(const QUuid &taskID)
{
    if (m_host.appPhase() != KavloAppPhase::ready)
        return;
    const std::optional<QUuid> previous = m_selectedTaskID;
    // An inspector editor open on another task is cancelled before the selection moves. One that
    // creates a task, or already edits this one, stays open.
    if (m_isInspectorTaskEditorPresented && m_taskEditorContext && !m_taskEditorContext->isCreate()
        && m_taskEditorContext->editedID() != taskID)
        cancelTaskEditor();
    m_host.transitionToTasksScreen();
    setSelectedTaskID(taskID);
    // setSelectedTaskID returns early for an unchanged id, so the reload is asked for here. For a
    // changed id it has already started the reload, and a second one would be wasted.
    if (previous == taskID)
        refreshSelectedTaskSupplementalData(true);
}

// The generation catches a newer refresh or a clearing, even for the same task. The task and
// workspace checks catch a selection that has moved on before a new refresh has raised the
// generation.
bool TasksController::isSelectedTaskSupplementalRequestCurrent(
    int generation, const QUuid &taskID, const QUuid &workspaceID) const
{
    return generation == m_supplementalGeneration && m_selectedTaskID == taskID
        && m_host.selectedWorkspaceID() == workspaceID;
}

// Loads attachments first and activity second, in one job. Each call takes a new generation, and
// the job compares it after every wait: if request 5 is still waiting when request 6 starts, the
// answer to 5 is dropped. Passing false keeps the present rows on show until the new ones arrive.
void TasksController::refreshSelectedTaskSupplementalData(bool clearExisting)
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    if (!workspaceID || !m_selectedTaskID || m_tasks.indexOfID(*m_selectedTaskID) < 0) {
        // The generation rises even though nothing is loaded; otherwise a request still under way
        // could fill the state that is cleared here.
        ++m_supplementalGeneration;
        clearSelectedTaskSupplementalData();
        return;
    }
    const int generation = ++m_supplementalGeneration;
    const QUuid taskID = *m_selectedTaskID;
    if (clearExisting) {
        setSelectedTaskAttachments({});
        setSelectedTaskActivityEntries({});
    }
    // Both flags go up together although the loads run in turn, so the activity section shows as
    // loading while it waits for the attachments.
    setSupplementalFlags(true, true);
    setAttachmentsErrorMessage(std::nullopt);
    setActivityErrorMessage(std::nullopt);

    // The job can outlive the controller, so it holds a guarded pointer and checks it again after
    // each wait. The shared pointer keeps the repository alive for the whole job.
    QPointer<TasksController> self(this);
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    m_jobs.start(
        [self, repository, generation, taskID, workspaceID = *workspaceID](std::stop_token) -> QCoro::Task<void> {
            // A request overtaken before its job ran is never sent.
            if (!self || !self->isSelectedTaskSupplementalRequestCurrent(generation, taskID, workspaceID))
                co_return;
            std::optional<QList<TaskAttachment>> attachments;
            // The failure is kept and handled below the try block, so one check for an overtaken
            // request covers success and failure alike.
            std::exception_ptr failure;
            try {
                attachments = co_await repository->taskAttachments(taskID, workspaceID);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || !self->isSelectedTaskSupplementalRequestCurrent(generation, taskID, workspaceID))
                co_return; // overtaken: the newer request, or the clearing, owns the state now
            if (failure) {
                self->setAttachmentsErrorMessage(failureDescription(failure));
            } else {
                self->setSelectedTaskAttachments(std::move(*attachments));
                self->setAttachmentsErrorMessage(std::nullopt);
            }
            // Lowers just the attachment flag and passes the activity flag through as it stands.
            self->setSupplementalFlags(false, self->m_isLoadingActivity);

            std::optional<QList<TaskActivityEntry>> entries;
            // A failed attachment load does not stop the activity load. The earlier failure has to
            // be reset, or it would be reported again as an activity error.
            failure = nullptr;
            try {
                entries = co_await repository->taskActivityEntries(taskID, workspaceID, taskActivityLimit);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self || !self->isSelectedTaskSupplementalRequestCurrent(generation, taskID, workspaceID))
                co_return;
            if (failure) {
                self->setActivityErrorMessage(failureDescription(failure));
            } else {
                self->setSelectedTaskActivityEntries(std::move(*entries));
                self->setActivityErrorMessage(std::nullopt);
            }
            self->setSupplementalFlags(self->m_isLoadingAttachments, false);
        });
}

// Does not raise the generation itself, so a caller that must also stop a running request raises
// it first, as the refresh does.
void TasksController::clearSelectedTaskSupplementalData()
{
    setSelectedTaskAttachments({});
    setSelectedTaskActivityEntries({});
    setSupplementalFlags(false, false);
    setAttachmentsErrorMessage(std::nullopt);
    setActivityErrorMessage(std::nullopt);
    // Nothing is selected to show uploading; imports still running end without raising it again.
    updatingUploadFlag([&] { m_attachmentImportsByTaskID.clear(); });
}

// Rebuilds the rendered rows with the list, one row per attachment in the same order, so the two
// cannot drift apart.
void TasksController::setSelectedTaskAttachments(QList<TaskAttachment> attachments)
{
    m_selectedTaskAttachments = std::move(attachments);
    QList<TaskRenderedAttachment> rows;
    rows.reserve(m_selectedTaskAttachments.size());
    for (const TaskAttachment &attachment : std::as_const(m_selectedTaskAttachments))
        rows.append(TaskRules::renderedAttachment(attachment));
    m_attachmentRows.replaceAll(std::move(rows));
}

// The entries are stored before the rebuild, which is handed none of them.
void TasksController::setSelectedTaskActivityEntries(QList<TaskActivityEntry> entries)
{
    m_selectedTaskActivityEntries = std::move(entries);
    rebuildActivityRows();
}

// Takes both flags so that a change to either or both sends a single signal.
void TasksController::setSupplementalFlags(bool loadingAttachments, bool loadingActivity)
{
    if (m_isLoadingAttachments == loadingAttachments && m_isLoadingActivity == loadingActivity)
        return;
    m_isLoadingAttachments = loadingAttachments;
    m_isLoadingActivity = loadingActivity;
    emit selectedTaskSupplementalStateChanged();
}

// Shares its signal with the loading and upload flags, so a listener rereads the whole group on
// any of them.
void TasksController::setAttachmentsErrorMessage(std::optional<QString> message)
{
    updateProperty(
        *this, m_attachmentsErrorMessage, std::move(message), &TasksController::selectedTaskSupplementalStateChanged);
}

// Kept apart from the attachments message, so that one load can fail without hiding the result of
// the other.
void TasksController::setActivityErrorMessage(std::optional<QString> message)
{
    updateProperty(
        *this, m_activityErrorMessage, std::move(message), &TasksController::selectedTaskSupplementalStateChanged);
}

// ---- Attachment uploads

void TasksController::importSelectedTaskAttachments(const QList<QUrl> &urls)
{
    // The id is fixed at this moment, so the files go to this task even if the selection moves
    // while they upload.
    if (m_selectedTaskID)
        importTaskAttachments(urls, *m_selectedTaskID);
}

// Stages the files, sets aside those over the limit, uploads and records the rest one by one, then
// reloads the task and reports the outcome. The work goes to the task's own workspace, and the
// user may select another task or workspace meanwhile, so the later steps check again what is
// selected before they touch shown state.
void TasksController::importTaskAttachments(const QList<QUrl> &urls, const QUuid &taskID)
{
    if (m_host.appPhase() != KavloAppPhase::ready)
        return;
    const std::optional<Task> target = task(taskID);
    if (!target)
        return;
    const std::optional<UserProfile> uploader = m_host.currentUser();
    if (!uploader || urls.isEmpty())
        return;
    const QUuid workspaceID = target->workspaceID();
    const bool wasSelected = m_selectedTaskID == taskID;
    // 0: this import raises no flag (its task was not the selected one when it started).
    quint64 importID = 0;
    // Registered before the job starts, so the upload flag also covers the staging step.
    if (wasSelected) {
        importID = beginAttachmentImport(taskID);
        setAttachmentsErrorMessage(std::nullopt);
    }
    QPointer<TasksController> self(this);
    const std::shared_ptr<UploadService> uploads = m_host.uploadService();
    const std::shared_ptr<TaskRepository> repository = m_host.taskRepository();
    m_jobs.start([self, uploads, repository, urls, taskID, workspaceID, uploaderID = uploader->id(), importID](
                     std::stop_token) -> QCoro::Task<void> {
        if (!self)
            co_return;
        TaskFileStagingResult staging = co_await self->m_host.stageTaskFiles(urls);
        if (!self)
            co_return;
        // Staging refuses files over the limit; a copy that still is (or grew since) is counted
        // with the files that failed to import, and its staged copy is deleted with the others.
        QList<StagedTaskFile> oversized;
        // Walking backwards lets takeAt remove an entry without shifting those still to be
        // visited, and prepending keeps the pick order. With A small and B and C too large, C is
        // taken at index 2, then B at index 1, which leaves A staged and B, C in the oversized
        // list.
        for (qsizetype index = staging.staged.size() - 1; index >= 0; --index) {
            if (exceedsAttachmentLimit(staging.staged.at(index))) {
                oversized.prepend(staging.staged.takeAt(index));
                staging.failedFileNames.append(oversized.front().fileName);
            }
        }
        if (!oversized.isEmpty())
            self->m_host.deleteStagedTaskFiles(oversized);
        // Counted after the size check, so the summary lists an oversized file among the failures
        // and not among the uploads.
        const int staged = int(staging.staged.size());
        const int failedToStage = int(staging.failedFileNames.size());
        if (staged == 0) {
            if (const std::optional<QString> detail = TaskRules::attachmentImportFailureDetail(staging.failedFileNames))
                self->m_host.showToast(ToastState::after(
                    QStringLiteral("Attachment import failed"), *detail, QStringLiteral("paperclip"), 6s));
        } else {
            std::exception_ptr failure;
            bool stored = false;
            try {
                // Files go one after another, each read just before its own upload, so the bytes
                // of one file at a time are held here. The first failure ends the loop: files
                // recorded before it stay recorded, and later ones are not tried.
                for (const StagedTaskFile &file : staging.staged) {
                    const TaskAttachmentUploadDraft draft { file.fileName, file.mimeType, file.caption,
                        readStagedFile(file) };
                    TaskAttachment uploaded
                        = co_await uploads->uploadTaskAttachment(draft, workspaceID, taskID, uploaderID);
                    co_await repository->persistTaskAttachment(uploaded, taskID, workspaceID);
                }
                stored = true;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            // If another workspace is open by now, a finished upload is neither reloaded nor
            // announced.
            if (stored && self->m_host.selectedWorkspaceID() == workspaceID) {
                try {
                    const QList<Task> reloaded = co_await repository->tasks(workspaceID);
                    if (!self)
                        co_return;
                    for (const Task &task : reloaded) {
                        if (task.id() == taskID)
                            self->upsertTaskLocally(task); // dropped when another workspace opened meanwhile
                    }
                    // The rows already shown stay in place during this reload, since the same task
                    // is still selected.
                    if (self->m_selectedTaskID == taskID)
                        self->refreshSelectedTaskSupplementalData(false);
                } catch (...) {
                    // Every file is stored: reporting an upload failure would invite a second upload
                    // of the same files. The list catches up with the next reload or task event.
                    qCWarning(lcStore, "[KavloTasks] Task list reload after an attachment upload failed");
                }
                if (!self)
                    co_return;
                self->m_host.showToast(ToastState::after(QStringLiteral("Task attachments updated"),
                    TaskRules::attachmentUploadSummary(staged, failedToStage), QStringLiteral("paperclip"), 6s));
            } else if (failure) {
                // The message is placed in the attachment section only if the task is still
                // selected; the toast and the captured error do not depend on the selection.
                const QString message = failureDescription(failure);
                if (self->m_selectedTaskID == taskID)
                    self->setAttachmentsErrorMessage(message);
                self->m_host.captureError(failure, QStringLiteral("task_attachment_upload_failed"),
                    { { QStringLiteral("workspace_id"), lowercaseUUIDString(workspaceID) },
                        { QStringLiteral("task_id"), lowercaseUUIDString(taskID) },
                        { QStringLiteral("attempted_uploads"), QString::number(staged) } });
                self->m_host.showToast(ToastState::after(
                    QStringLiteral("Task attachment upload failed"), message, QStringLiteral("paperclip"), 8s));
            }
            // The copies are read only in the upload loop, so they can go once it has ended,
            // whether it stored every file or stopped at a failure.
            self->m_host.deleteStagedTaskFiles(staging.staged);
        }
        // Ended by task id and import id, not by selection, so it removes the right entry even if
        // another task is selected by now.
        if (importID != 0)
            self->endAttachmentImport(taskID, importID);
    });
}

} // namespace kavlo
