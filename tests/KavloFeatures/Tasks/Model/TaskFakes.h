/*
 * Lets task tests drive a TasksController one asynchronous step at a time. The repository, upload
 * and staging calls defined here park in HeldCalls queues until the test takes them out and
 * answers them; persistTaskAttachment and the event stream answer at once. TaskFixture connects
 * the controller to a FakeTasksHost, which holds the repository and upload fakes, and
 * FakeTasksScreenContext puts the screen's inputs over such a controller. A test starts a command,
 * lets pending turns run, checks what was recorded, then answers. A call left unanswered keeps its
 * caller suspended, which is why the fixture has settle helpers for loads a test does not care
 * about.
 */
#pragma once
//! Held fakes of the task repository and the upload service, and a plain fake of the model the
//! task side lives in.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/Model/TasksHost.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/support/IdleServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace kavlo::tasktest {

using admintest::Done;
using admintest::failure;
using admintest::HeldCalls;
using admintest::runPendingTurns;

// Where an override records an argument, it does so before waiting, so a test can check the
// request while its answer is still outstanding. Nothing is stored: a created task appears in a
// later tasks() load only if the test puts it in that answer.
class HeldTaskRepository final : public TaskRepository {
public:
    using TaskRepository::taskActivityEntries;

    QCoro::Task<QList<Project>> projects(QUuid workspaceID, std::stop_token = {}) override
    {
        projectRequests.append(workspaceID);
        co_return co_await projectLists.hold()->wait();
    }
    QCoro::Task<Project> createProject(QUuid, ProjectDraft draft) override
    {
        projectDrafts.append(draft);
        co_return co_await savedProjects.hold()->wait();
    }
    // Shares both the draft list and the answer queue with createProject, so the record alone does
    // not tell a creation from an update.
    QCoro::Task<Project> updateProject(QUuid, QUuid, ProjectDraft draft) override
    {
        projectDrafts.append(draft);
        co_return co_await savedProjects.hold()->wait();
    }
    QCoro::Task<> deleteProject(QUuid projectID, QUuid) override
    {
        deletedProjects.append(projectID);
        co_await projectDeletions.hold()->wait();
    }
    // Leaves no record of the request; a test notices it by the call waiting in taskLists.
    QCoro::Task<QList<Task>> tasks(QUuid, std::stop_token = {}) override
    {
        co_return co_await taskLists.hold()->wait();
    }
    QCoro::Task<Task> update(Task task) override
    {
        updates.append(task);
        co_return co_await updated.hold()->wait();
    }
    QCoro::Task<Task> createTask(TaskDraft draft) override
    {
        createDrafts.append(draft);
        co_return co_await created.hold()->wait();
    }
    QCoro::Task<> deleteTask(QUuid taskID, QUuid) override
    {
        deletions.append(taskID);
        co_await deleted.hold()->wait();
    }
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid taskID, QUuid) override
    {
        attachmentRequests.append(taskID);
        co_return co_await attachmentLists.hold()->wait();
    }
    // Not held: it hands back the attachment it was given, unchanged, so a test that has answered
    // an upload need not answer a second call for saving its row.
    QCoro::Task<TaskAttachment> persistTaskAttachment(TaskAttachment attachment, QUuid, QUuid) override
    {
        persisted.append(attachment);
        co_return attachment;
    }
    // Overriding this one signature would hide any other overloads of the name, hence the using
    // declaration at the top of the class.
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid taskID, QUuid, int limit) override
    {
        activityRequests.append({ taskID, limit });
        co_return co_await activityLists.hold()->wait();
    }
    //! No live changes: the stream ends at once.
    AsyncStream<TaskEvent> taskEvents(QUuid, std::optional<QList<Task>> = {}) override { return {}; }

    // The queues hold calls that wait for an answer, one queue per kind of result. The lists after
    // them are plain records in call order that the fake itself does not clear, so counts add up
    // over a whole test.
    HeldCalls<QList<Project>> projectLists;
    HeldCalls<Project> savedProjects;
    HeldCalls<Done> projectDeletions;
    HeldCalls<QList<Task>> taskLists;
    HeldCalls<Task> updated;
    HeldCalls<Task> created;
    HeldCalls<Done> deleted;
    HeldCalls<QList<TaskAttachment>> attachmentLists;
    HeldCalls<QList<TaskActivityEntry>> activityLists;
    QList<QUuid> projectRequests;
    QList<ProjectDraft> projectDrafts;
    QList<QUuid> deletedProjects;
    QList<Task> updates;
    QList<TaskDraft> createDrafts;
    QList<QUuid> deletions;
    QList<QUuid> attachmentRequests;
    QList<std::pair<QUuid, int>> activityRequests;
    QList<TaskAttachment> persisted;
};

class HeldUploadService final : public test::IdleUploadService {
public:
    // The name and bytes are recorded before the wait, so they can be checked while the upload is
    // still running. The answer carries no data: the returned attachment is built from the draft,
    // so a 5-byte draft gives a size of 5.
    QCoro::Task<TaskAttachment> uploadTaskAttachment(
        TaskAttachmentUploadDraft draft, QUuid workspaceID, QUuid taskID, QUuid) override
    {
        uploadedNames.append(draft.fileName);
        uploadedBytes.append(draft.data);
        // The attachment, with its random id, is made only after this wait. A test cannot know the
        // id beforehand and has to read it from what the controller does with the result.
        co_await uploads.hold()->wait();
        co_return TaskAttachment(QUuid::createUuid(), workspaceID, taskID, AttachmentKind::document, draft.fileName,
            draft.caption, draft.data.size(), QStringLiteral("task-attachments"), QStringLiteral("path"));
    }

    HeldCalls<Done> uploads;
    QStringList uploadedNames;
    QList<QByteArray> uploadedBytes;
};

class FakeTasksHost final : public TasksHost {
public:
    KavloAppPhase appPhase() const override { return phase; }
    std::optional<QUuid> selectedWorkspaceID() const override { return selectedWorkspace; }
    std::optional<UserProfile> currentUser() const override { return user; }
    bool supportsTaskMutation() const override { return taskMutation; }
    std::optional<WorkspaceRole> viewerRole() const override { return role; }
    // Computed from the other fields rather than set directly. The defaults (ready, mutation on,
    // owner) still give false until selectedWorkspace is set, and a plain member gets false even
    // then.
    bool canManageProjects() const override
    {
        return phase == KavloAppPhase::ready && taskMutation && selectedWorkspace
            && (role == WorkspaceRole::owner || role == WorkspaceRole::admin);
    }
    std::optional<QUuid> selectedConversationID() const override { return selectedConversation; }
    // Unlike showTasksScreen, this also leaves the open conversation and is counted, so a test can
    // tell the two routes to the tasks screen apart.
    void transitionToTasksScreen() override
    {
        ++transitions;
        selectedConversation.reset();
        onTasksScreen = true;
    }
    void showTasksScreen() override { onTasksScreen = true; }
    void announceTaskOpened() override { ++tasksOpened; }
    // Searches only loadedMessages, first match first; a message the test has not put there counts
    // as not loaded.
    std::optional<MessageSourceContext> messageSourceContext(const QUuid &messageID) const override
    {
        for (const MessageSourceContext &context : loadedMessages) {
            if (context.message.id() == messageID)
                return context;
        }
        return std::nullopt;
    }
    std::optional<QString> memberDisplayName(const QUuid &userID) const override
    {
        const auto found = memberNames.constFind(userID);
        return found != memberNames.cend() ? std::optional<QString>(*found) : std::nullopt;
    }
    std::shared_ptr<TaskRepository> taskRepository() const override { return repository; }
    std::shared_ptr<UploadService> uploadService() const override { return uploads; }
    // Each call adds its URLs as one list of its own, so two stagings give two entries however
    // many files they hold.
    QCoro::Task<TaskFileStagingResult> stageTaskFiles(QList<QUrl> urls) override
    {
        stagingRequests.append(urls);
        co_return co_await stagings.hold()->wait();
    }
    // Here the files of all calls run together into one flat list: deleting two files and then one
    // leaves three entries, with no trace of the call boundaries.
    void deleteStagedTaskFiles(QList<StagedTaskFile> files) override { deletedStagedFiles.append(files); }
    // The toasts list keeps the history, while currentToast holds just the latest one.
    void showToast(ToastState toast) override
    {
        toasts.append(toast);
        currentToast = toast;
    }
    // The exception itself is dropped; tests can check the context and the properties.
    void captureError(
        const std::exception_ptr &, const QString &context, const QMap<QString, QString> &properties) override
    {
        captures.append({ context, properties });
    }

    KavloAppPhase phase = KavloAppPhase::ready;
    std::optional<QUuid> selectedWorkspace;
    std::optional<UserProfile> user;
    bool taskMutation = true;
    std::optional<WorkspaceRole> role = WorkspaceRole::owner;
    std::optional<QUuid> selectedConversation;
    int transitions = 0;
    bool onTasksScreen = false;
    int tasksOpened = 0;
    QList<MessageSourceContext> loadedMessages;
    QHash<QUuid, QString> memberNames;
    // Kept under the fake's own type so that tests reach its queues and records, while the getter
    // hands out the same object as the plain interface.
    std::shared_ptr<HeldTaskRepository> repository = std::make_shared<HeldTaskRepository>();
    std::shared_ptr<HeldUploadService> uploads = std::make_shared<HeldUploadService>();
    QList<QList<QUrl>> stagingRequests;
    HeldCalls<TaskFileStagingResult> stagings;
    QList<StagedTaskFile> deletedStagedFiles;
    QList<ToastState> toasts;
    std::optional<ToastState> currentToast;
    QList<std::pair<QString, QMap<QString, QString>>> captures;
};

// A signed-in owner with one open workspace, its tasks and projects installed, on virtual time.
struct TaskFixture {
    // Runs after all members are built, so the controller is constructed while the host still has
    // neither a workspace nor a user.
    TaskFixture()
    {
        host.selectedWorkspace = workspaceID;
        host.user = admintest::profile(userID, QStringLiteral("Ada"));
    }
    //! No task test uploads a chat message's file or asks for a link through the storage fake.
    ~TaskFixture() { QVERIFY2(host.uploads->writes.isEmpty(), qPrintable(host.uploads->writes.join(u", "))); }

    // Tasks made here share the fixture's workspace and project, get a fresh id, and have no
    // creator unless one is passed.
    [[nodiscard]] Task makeTask(const QString &title, std::optional<Timestamp> due = std::nullopt,
        TaskStatus status = TaskStatus::todo, std::optional<QUuid> createdBy = std::nullopt) const
    {
        return Task(QUuid::createUuid(), workspaceID, projectID, createdBy, title, {}, status, TaskPriority::medium,
            std::nullopt, due, 0, Timestamp::fromMicrosecondsSinceEpoch(1'000), std::nullopt, std::nullopt, {});
    }
    [[nodiscard]] Project makeProject(const QString &name, QUuid id = QUuid::createUuid()) const
    {
        return Project(id, workspaceID, name, {}, QStringLiteral("ocean"));
    }
    //! Lets the started jobs run, then answers the selected task's two loads with empty lists.
    void settleSupplementalLoad()
    {
        // The loads reach their queues only once the started jobs have run; without this the loop
        // could find nothing waiting and end too early.
        runPendingTurns();
        // Answers one call per pass, attachments first, and then looks at both queues again, so a
        // load that joins during an answer is settled too.
        while (host.repository->attachmentLists.waiting() > 0 || host.repository->activityLists.waiting() > 0) {
            if (auto held = host.repository->attachmentLists.next())
                held->answer({});
            else if (auto activity = host.repository->activityLists.next())
                activity->answer({});
        }
    }
    //! Answers the catalog reloads an editor opening starts with the current projects.
    void settleCatalogReloads()
    {
        runPendingTurns();
        // Answering with the controller's own list keeps the catalog as it was, so the reload does
        // not disturb what the test set up.
        while (auto held = host.repository->projectLists.next())
            held->answer(controller.projects());
    }

    QUuid workspaceID = QUuid::createUuid();
    QUuid userID = QUuid::createUuid();
    QUuid projectID = QUuid::createUuid();
    // The clock and the host must stay declared before the controller, which is constructed from
    // them; members are also destroyed in reverse order, so the controller goes first.
    ManualClock clock;
    FakeTasksHost host;
    TasksController controller { host, clock, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc() };
};

//! Files written into a temporary folder, as staging leaves them.
class StagedFiles final {
public:
    // The size comes from the bytes passed in, not from the disk. Adding the same name twice
    // overwrites the first file, because both share one path.
    StagedTaskFile add(const QString &name, const QByteArray &content)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return StagedTaskFile { name, std::nullopt, QString(), content.size(), AttachmentKind::document,
            QUrl::fromLocalFile(path) };
    }

private:
    // Removes the folder when this object is destroyed, so it has to outlive any use of the URLs
    // it handed out.
    QTemporaryDir m_folder;
};

// The tasks screens' context over a task side: what it reads are plain fields, and each command is
// recorded.
class FakeTasksScreenContext final : public TasksScreenContext {
public:
    // The controller is passed on by address and not owned here. The time is fixed at
    // construction, so now() changes only when a test assigns fixedNow.
    FakeTasksScreenContext(TasksController &tasks, Timestamp now)
        : TasksScreenContext(TasksScreenParts { &tasks })
        , fixedNow(now)
    {
    }

    std::optional<Workspace> selectedWorkspace() const override { return workspace; }
    std::optional<QString> taskLiveUpdatesPauseDetail() const override { return pauseDetail; }
    bool supportsTaskMutation() const override { return mutation; }
    bool canManageProjects() const override { return manageProjects; }
    QList<UserProfile> members() const override { return memberList; }
    // Built anew on each call, so a change to memberList shows at once.
    MembersByID membersByID() const override
    {
        MembersByID byID;
        for (const UserProfile &member : memberList)
            byID.insert(member.id(), member);
        return byID;
    }
    Timestamp now() const override { return fixedNow; }
    void retryTaskLiveUpdates() override { ++retries; }
    void openTaskSource(const QUuid &taskID) override { openedSources.append(taskID); }
    void showToast(const ToastState &toast) override { toasts.append(toast); }
    void downloadAttachment(const TaskAttachment &attachment) override { downloads.append(attachment.id()); }
    void openAttachment(const TaskAttachment &attachment) override { opens.append(attachment.id()); }

    Timestamp fixedNow;
    std::optional<Workspace> workspace;
    std::optional<QString> pauseDetail;
    bool mutation = true;
    bool manageProjects = true;
    QList<UserProfile> memberList;
    int retries = 0;
    QList<QUuid> openedSources;
    QList<ToastState> toasts;
    QList<QUuid> downloads;
    QList<QUuid> opens;
};

} // namespace kavlo::tasktest
