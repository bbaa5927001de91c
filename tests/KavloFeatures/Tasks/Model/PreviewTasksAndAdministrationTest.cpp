/*
 * Runs task handling and workspace administration together on one mock store filled with demo
 * data. A single host object answers both parts, and the fixture feeds it the workspaces,
 * memberships, members, projects and tasks it reads from the repositories. Role questions from the
 * task side travel through the host to the administration object, so that pointer has to be set
 * before they can be answered. Each test then starts an operation, lets the pending jobs finish
 * with settle(), and only afterwards reads the result.
 */
#include "KavloCore/Input/WorkspaceInviteTokenFormatter.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockConversationRepository.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloData/Mock/MockTaskRepository.h"
#include "KavloData/Mock/MockUploadService.h"
#include "KavloData/Mock/MockWorkspaceRepository.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdminHost.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

namespace PreviewTasksAndAdministrationSuite {

using namespace kavlo;
using namespace kavlo::tasktest;
using Seed = kavlo::MockDemoData::Seed;

namespace {

// Both parts on the preview backend, with the demo member signed in and Kavlo Studio open.
class PreviewHost final : public WorkspaceAdminHost, public TasksHost {
public:
    // The repositories are built from `store`, so it has to be initialised before them; the upload
    // service needs only the clock. `clock` is used twice and therefore must not be moved into the
    // first use.
    explicit PreviewHost(std::shared_ptr<ManualClock> clock)
        : store(KavloMockStore::preview(clock))
        , workspaceRepo(std::make_shared<MockWorkspaceRepository>(store))
        , conversations(std::make_shared<MockConversationRepository>(store))
        , taskRepo(std::make_shared<MockTaskRepository>(store))
        , uploads(std::make_shared<MockUploadService>(clock))
    {
    }

    // Shared by both hosts.
    KavloAppPhase appPhase() const override { return KavloAppPhase::ready; }
    // The selection is constant, so an answer always finds the workspace it was asked for still
    // open.
    std::optional<QUuid> selectedWorkspaceID() const override { return Seed::kavloWorkspaceID; }
    std::optional<UserProfile> currentUser() const override { return store->currentUserProfile(); }
    bool supportsTaskMutation() const override { return true; }

    // Administration.
    void setAppPhase(KavloAppPhase) override { }
    QList<Workspace> workspaces() const override { return workspaceList; }
    QList<WorkspaceMembership> memberships() const override { return membershipList; }
    void setWorkspaces(QList<Workspace> value) override { workspaceList = std::move(value); }
    void setMemberships(QList<WorkspaceMembership> value) override { membershipList = std::move(value); }
    std::optional<QString> appURLScheme() const override { return QStringLiteral("com.tovhal.kavlo"); }
    std::shared_ptr<WorkspaceRepository> workspaceRepository() const override { return workspaceRepo; }
    std::shared_ptr<ConversationRepository> conversationRepository() const override { return conversations; }
    std::optional<QString> bootstrapErrorMessage() const override { return std::nullopt; }
    void setBootstrapErrorMessage(std::optional<QString>) override { }
    // This overload may receive nullopt and then clears the last toast. The task overload below
    // writes to the same field but always leaves a toast in it.
    void showToast(std::optional<ToastState> toast) override { lastToast = toast; }
    // Reports success without loading anything: the fixture has already put the workspace data in
    // place.
    QCoro::Task<bool> loadWorkspace(QUuid, bool, bool) override { co_return true; }
    QCoro::Task<void> bootstrap() override { co_return; }
    void markAllConversationRenderStateDirty() override { }

    // Tasks.
    std::optional<WorkspaceRole> viewerRole() const override { return admin ? admin->viewerRole() : std::nullopt; }
    // Asks the administration object each time instead of keeping a second copy of the role.
    // Without that object there is no role and no right to manage projects.
    bool canManageProjects() const override { return admin && admin->canManageProjects(); }
    std::optional<QUuid> selectedConversationID() const override { return std::nullopt; }
    void transitionToTasksScreen() override { }
    void showTasksScreen() override { }
    void announceTaskOpened() override { }
    std::optional<MessageSourceContext> messageSourceContext(const QUuid &) const override { return std::nullopt; }
    std::optional<QString> memberDisplayName(const QUuid &userID) const override
    {
        // Needs `admin` to be set already. An ID missing from the directory gives nullopt, not an
        // empty name.
        const auto found = admin->membersByID().constFind(userID);
        return found != admin->membersByID().cend() ? std::optional<QString>(found->displayName) : std::nullopt;
    }
    std::shared_ptr<TaskRepository> taskRepository() const override { return taskRepo; }
    std::shared_ptr<UploadService> uploadService() const override { return uploads; }
    QCoro::Task<TaskFileStagingResult> stageTaskFiles(QList<QUrl>) override { co_return TaskFileStagingResult(); }
    void deleteStagedTaskFiles(QList<StagedTaskFile>) override { }
    void showToast(ToastState toast) override { lastToast = toast; }
    void captureError(const std::exception_ptr &, const QString &, const QMap<QString, QString> &) override { }

    // Must stay declared above the repositories: members are initialised in declaration order, and
    // each repository takes this pointer.
    std::shared_ptr<KavloMockStore> store;
    std::shared_ptr<MockWorkspaceRepository> workspaceRepo;
    std::shared_ptr<MockConversationRepository> conversations;
    std::shared_ptr<MockTaskRepository> taskRepo;
    std::shared_ptr<MockUploadService> uploads;
    QList<Workspace> workspaceList;
    QList<WorkspaceMembership> membershipList;
    std::optional<ToastState> lastToast;
    // Not owned. The administration object needs the host for its own construction, so the host
    // can only learn about it afterwards.
    WorkspaceAdministration *admin = nullptr;
};

// Ties host, administration and tasks controller together and loads the demo workspace into them.
// The members depend on each other from top to bottom.
struct PreviewFixture {
    PreviewFixture()
    {
        // Comes first, so that role questions raised while the lists below are installed already
        // get an answer.
        host.admin = &admin;
        const QUuid user = host.store->currentUserID();
        host.setWorkspaces(test::syncWait(host.workspaceRepo->workspaces(user)));
        host.setMemberships(test::syncWait(host.workspaceRepo->memberships(user)));
        admin.setMemberDirectory(test::syncWait(host.workspaceRepo->workspaceMembers(Seed::kavloWorkspaceID)), {});
        tasks.installProjects(test::syncWait(host.taskRepo->projects(Seed::kavloWorkspaceID)));
        tasks.installTasks(test::syncWait(host.taskRepo->tasks(Seed::kavloWorkspaceID)));
    }

    //! Runs started jobs until the preview backend has answered them all.
    static void settle() { runPendingTurns(50); }

    // Declaration order matters here: the host takes the clock, and both parts take the host.
    // Destruction runs the other way round, so the host outlives the two objects that use it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PreviewHost host { clock };
    WorkspaceAdministration admin { host };
    TasksController tasks { host, *clock };
};

} // namespace

class PreviewTasksAndAdministrationTest : public QObject {
    Q_OBJECT

private slots:
    void demoWorkspaceFiguresMatchTheDemoData()
    {
        PreviewFixture f;
        f.settle();
        QCOMPARE(f.admin.viewerRole(), WorkspaceRole::owner);
        QVERIFY(f.admin.canManageProjects());
        QCOMPARE(f.tasks.projects().size(), 2);
        // Four tasks: in progress due in two days, to do in four, review in one, one done.
        QCOMPARE(f.tasks.tasks().size(), 4);
        // Four tasks less the one that is done.
        QCOMPARE(f.tasks.openTaskCount(), 3);
        QCOMPARE(f.tasks.upcomingTasks().size(), 3);
        // The tasks due in one and in two days count; the one due in four does not, though it is
        // among the three upcoming ones.
        QCOMPARE(f.tasks.dueSoonTaskCount(), 2); // the one due exactly two calendar days ahead counts
        // The test never picks a task: installing the list has to select one by itself.
        QVERIFY(f.tasks.selectedTaskID());
        QVERIFY(!f.tasks.isLoadingSelectedTaskAttachments());
        QVERIFY(!f.tasks.isLoadingSelectedTaskActivity());
    }

    void ownerSeesAnInviteLinkThatOpensToTheSameToken()
    {
        PreviewFixture f;
        f.admin.refreshWorkspaceInviteToken();
        f.settle();
        QVERIFY(f.admin.selectedWorkspaceInviteToken());
        const QUrl link(f.admin.selectedWorkspaceInviteLinkText());
        // Both sides are normalised, so this compares the tokens and not how link and token are
        // written. The scheme has to match the one appURLScheme() returns.
        QCOMPARE(WorkspaceInviteTokenFormatter::normalizeIncomingJoinURL(link, QStringLiteral("com.tovhal.kavlo"), {}),
            WorkspaceInviteTokenFormatter::normalizeJoinInput(*f.admin.selectedWorkspaceInviteToken()));

        f.admin.refreshWorkspaceAdminData();
        f.settle();
        // Checked before the count, so a failed load is reported as an error and not as a wrong
        // number of members.
        QVERIFY(!f.admin.workspaceAdminErrorMessage());
        QCOMPARE(f.admin.effectiveWorkspaceMembers().size(), 3);
    }

    void aNewTaskSavedOnThePreviewBackendJoinsTheCounts()
    {
        PreviewFixture f;
        f.settle();
        f.tasks.presentNewTaskEditorSheet();
        f.settle();
        // Starts from the draft the editor prepared and changes two fields, so the rest keeps its
        // prefilled values.
        TaskEditorDraft draft = f.tasks.taskEditorDraft();
        draft.title = QStringLiteral("Write the release notes");
        // Taken from the fixture's manual clock, the same one the controller uses, so the due date
        // does not depend on the real time.
        draft.dueDate = f.clock->now();
        f.tasks.setTaskEditorDraft(draft);
        f.tasks.saveTaskEditorChanges();
        f.settle();
        QVERIFY2(!f.tasks.taskEditorErrorMessage(), qPrintable(f.tasks.taskEditorErrorMessageText()));
        QCOMPARE(f.tasks.tasks().size(), 5);
        // Due now: after the task that was due yesterday, before the ones due later.
        QCOMPARE(f.tasks.tasks().at(1).title, QStringLiteral("Write the release notes"));
        // Both figures grow by one from the demo values, 3 to 4 open and 2 to 3 due soon: a task
        // due right now counts as due soon.
        QCOMPARE(f.tasks.openTaskCount(), 4);
        QCOMPARE(f.tasks.dueSoonTaskCount(), 3);
        // Saving also selects the new task, which is what the advance below acts on.
        QCOMPARE(f.tasks.selectedTask()->title, QStringLiteral("Write the release notes"));

        f.tasks.advanceSelectedTask();
        f.settle();
        QCOMPARE(f.tasks.selectedTask()->status, TaskStatus::inProgress);
        // The host keeps only the newest toast, so this one belongs to the advance and not to the
        // earlier save.
        QCOMPARE(f.host.lastToast->title, QStringLiteral("Task updated"));
    }
};

KAVLO_TEST(PreviewTasksAndAdministrationTest)

} // namespace PreviewTasksAndAdministrationSuite
#include "PreviewTasksAndAdministrationTest.moc"
