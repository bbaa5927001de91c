/*
 * Exercises WorkspaceAdministration through a fake host and repositories whose calls wait for the
 * test. A test typically starts an operation, turns the event loop with `runPendingTurns` so the
 * started task reaches its repository call, answers or fails that call, and then checks lists,
 * flags, messages and toasts without turning the loop again. Operations that hand their task back
 * to the test, the member refresh and the awaited switch, get to their first wait within the call
 * and need no turns. Several tests change the selected workspace or start a second operation while
 * a call still waits.
 */
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"

#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace WorkspaceAdministrationSuite {

using namespace kavlo;
using namespace kavlo::admintest;
using namespace std::chrono_literals;

namespace {

// One signed-in viewer, Ada, in the workspace Acme with a second member, Bo. The order of the
// fields matters: `host` is declared before `admin`, which is built on it, so it is constructed
// first and destroyed last.
struct AdminFixture {
    explicit AdminFixture(std::optional<WorkspaceRole> role = WorkspaceRole::owner)
    {
        // The selection comes before `signIn`, which adds the membership only when a workspace is
        // selected.
        host.selectedWorkspace = workspaceID;
        host.workspaceList = { workspace(workspaceID, QStringLiteral("Acme")) };
        host.signIn(userID, QStringLiteral("Ada"), role);
        // With std::nullopt for the role the host has no membership for Ada, though the directory
        // still lists her as a member.
        viewer = WorkspaceMember(profile(userID, QStringLiteral("Ada")), role.value_or(WorkspaceRole::member));
        admin.setMemberDirectory({ viewer, other }, {});
    }
    //! Administration reads archived channels and writes nothing through the conversation fake.
    ~AdminFixture()
    {
        // Runs whenever a fixture goes out of scope, also when a failed check returned early from
        // the test; the message names the recorded writes.
        QVERIFY2(host.conversationRepo->writes.isEmpty(), qPrintable(host.conversationRepo->writes.join(u", ")));
    }

    //! Answers a running administration data load with these lists.
    void answerAdminData(QList<WorkspaceMember> members, QList<Conversation> channels, QList<Workspace> archived)
    {
        // The load must have reached its member request by now, so a test that started the load
        // itself turns the event loop first.
        host.workspaceRepo->memberLists.next()->answer(std::move(members));
        // A plain member's load asks for no channels; then nothing waits here and `channels` is
        // left unused.
        if (host.conversationRepo->channelLists.waiting() > 0)
            host.conversationRepo->channelLists.next()->answer(std::move(channels));
        host.workspaceRepo->archivedLists.next()->answer(std::move(archived));
    }

    QUuid workspaceID = QUuid::createUuid();
    QUuid userID = QUuid::createUuid();
    // Only holds the place until the constructor body puts in Ada with the role asked for.
    WorkspaceMember viewer { profile(QUuid::createUuid(), QStringLiteral("placeholder")), WorkspaceRole::member };
    WorkspaceMember other { profile(QUuid::createUuid(), QStringLiteral("Bo")), WorkspaceRole::member };
    FakeAdminHost host;
    WorkspaceAdministration admin { host };
};

Conversation channel(const QUuid &workspaceID, const QString &name)
{
    // Both times are the epoch, so they do not depend on the clock, while the id is new for each
    // call.
    return Conversation(QUuid::createUuid(), workspaceID, name, {}, ConversationKind::channel, false, {}, 0,
        Timestamp::fromMicrosecondsSinceEpoch(0), Timestamp::fromMicrosecondsSinceEpoch(0));
}

} // namespace

// Each test builds its own fixture, so no administration state passes from one to the next. Slots
// ending in `_data` supply the rows that the slot of the same name fetches.
class WorkspaceAdministrationTest : public QObject {
    Q_OBJECT

private slots:
    void directoryKeepsTheFirstOfADuplicateAndIndexesTheCurrentUser()
    {
        AdminFixture f;
        // Watches the model from before the change, so a signal or index that breaks the item
        // model rules is reported as a test failure during `setMemberDirectory`.
        QAbstractItemModelTester tester(
            f.admin.effectiveWorkspaceMembersModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Same id as Bo but an owner: were this entry kept too, Ada would not be the sole owner
        // that the role checks below rely on.
        const WorkspaceMember twice(profile(f.other.id(), QStringLiteral("Bo again")), WorkspaceRole::owner);
        // The listed profile has an outdated name and a role title, while the host's current
        // profile has the name "Ada" and no title, which shows from which side each field is
        // taken.
        UserProfile listedSelf = profile(f.userID, QStringLiteral("Old name"), QStringLiteral("Founder"));
        f.admin.setMemberDirectory({ WorkspaceMember(listedSelf, WorkspaceRole::owner), f.other, twice }, {});

        // Three entries with two distinct ids give two members.
        QCOMPARE(f.admin.members().size(), 2);
        QCOMPARE(f.admin.membersByID().constFind(f.other.id())->displayName, QStringLiteral("Bo"));
        // The signed-in user's entry carries the current profile and keeps the listed role title and
        // the stored role: a sole owner titled "Founder" stays the one owner the rules protect.
        QCOMPARE(f.admin.members().front().displayName, QStringLiteral("Ada"));
        QCOMPARE(f.admin.members().front().roleTitle, QStringLiteral("Founder"));
        QCOMPARE(f.admin.workspaceMembers().front().role, WorkspaceRole::owner);
        // As the sole owner, Ada is offered no role but the one she has.
        QCOMPARE(f.admin.roleOptions(f.admin.effectiveWorkspaceMembers().front()),
            QList<WorkspaceRole> { WorkspaceRole::owner });
        QVERIFY(!f.admin.canRemoveMember(f.admin.effectiveWorkspaceMembers().front()));
        // Leaving is not held back here even for a sole owner; the refusal can come from the
        // service, as in `failedMutationReportsAndSkipsTheRefresh`.
        QVERIFY(f.admin.canLeaveSelectedWorkspace());
        QCOMPARE(f.admin.effectiveWorkspaceMembersModel()->rowCount(), 2);
        QCOMPARE(f.admin.effectiveWorkspaceMembersModel()->index(1, 0).data(WorkspaceMemberListModel::DisplayNameRole),
            QVariant(QStringLiteral("Bo")));

        // A signed-in user missing from the lists is still in the index.
        f.admin.setMemberDirectory({ f.other }, {});
        QCOMPARE(f.admin.membersByID().constFind(f.userID)->displayName, QStringLiteral("Ada"));
        // The index gains the signed-in user but the member list does not: it has Bo alone.
        QCOMPARE(f.admin.members().size(), 1);
    }

    void memberRefreshForAWorkspaceNoLongerOpenIsDropped()
    {
        AdminFixture f;
        // Runs up to the held member request before it returns; the answer further down resumes
        // it, after the selection has moved to another workspace.
        auto refresh = f.admin.refreshWorkspaceMembers();
        f.host.selectedWorkspace = QUuid::createUuid();
        const WorkspaceMember newcomer(profile(QUuid::createUuid(), QStringLiteral("Cy")), WorkspaceRole::member);
        f.host.workspaceRepo->memberLists.next()->answer({ newcomer });
        QCOMPARE(f.admin.workspaceMembers(), (QList<WorkspaceMember> { f.viewer, f.other }));
        QCOMPARE(f.host.renderInvalidations, 0);

        // The same answer with the selection back in place is applied, and it replaces the list as
        // a whole: two members become the one newcomer.
        f.host.selectedWorkspace = f.workspaceID;
        auto applied = f.admin.refreshWorkspaceMembers();
        f.host.workspaceRepo->memberLists.next()->answer({ newcomer });
        QCOMPARE(f.admin.members().size(), 1);
        QCOMPARE(f.host.renderInvalidations, 1);
    }

    // A refresh that lists the members as they stood applies nothing: no notice, no row, no redraw of
    // the timelines, however many members there are. One that changes a member applies it.
    void aRefreshListingTheMembersAsTheyStoodChangesNothing()
    {
        AdminFixture f;
        // The spies start after the fixture has filled the directory, so that first change is not
        // counted.
        QSignalSpy directory(&f.admin, &WorkspaceAdministration::memberDirectoryChanged);
        QSignalSpy permissions(&f.admin, &WorkspaceAdministration::permissionsChanged);
        QSignalSpy rows(f.admin.effectiveWorkspaceMembersModel(), &QAbstractItemModel::dataChanged);
        // Copies of a QHash share their data until one is changed, so `isSharedWith` below tells
        // an index left alone from one rebuilt with equal contents.
        const QHash<QUuid, UserProfile> index = f.admin.membersByID();

        auto same = f.admin.refreshWorkspaceMembers();
        f.host.workspaceRepo->memberLists.next()->answer({ f.viewer, f.other });
        // Counts cannot be negative, so a sum of zero means that none of the three signals fired.
        QCOMPARE(directory.size() + permissions.size() + rows.size(), 0);
        QCOMPARE(f.host.renderInvalidations, 0);
        QVERIFY(f.admin.membersByID().isSharedWith(index));

        // Same id with another name: one member differs, so one row is reported as changed.
        const WorkspaceMember renamed(profile(f.other.id(), QStringLiteral("Bo Ito")), WorkspaceRole::member);
        auto changed = f.admin.refreshWorkspaceMembers();
        f.host.workspaceRepo->memberLists.next()->answer({ f.viewer, renamed });
        QCOMPARE(directory.size(), 1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(f.host.renderInvalidations, 1);
        QCOMPARE(f.admin.membersByID().constFind(f.other.id())->displayName, QStringLiteral("Bo Ito"));

        // The comparison is with the list applied last, not with the fixture's first directory:
        // repeating the renamed list leaves both counts at one.
        auto again = f.admin.refreshWorkspaceMembers();
        f.host.workspaceRepo->memberLists.next()->answer({ f.viewer, renamed });
        QCOMPARE(directory.size(), 1);
        QCOMPARE(f.host.renderInvalidations, 1);
    }

    void inviteTokenForAMemberIsRefusedWithoutARequest()
    {
        AdminFixture f(WorkspaceRole::member);
        f.admin.refreshWorkspaceInviteToken();
        // Turning the loop gives a task started by mistake the chance to reach the repository;
        // without it the count of zero would prove little.
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->tokens.total(), 0);
        QVERIFY(!f.admin.selectedWorkspaceInviteToken());
        QCOMPARE(f.admin.workspaceInviteTokenErrorMessage(),
            QStringLiteral("Only workspace owners and admins can manage invite access."));
    }

    void inviteTokenAnswers_data()
    {
        QTest::addColumn<QString>("answer"); // "<none>" for an absent token
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("link");
        QTest::newRow("token") << "abcdefghijklmnopqrstuvwx01"
                               << ""
                               << "com.tovhal.kavlo://join?invite=abcdefghijklmnopqrstuvwx01";
        QTest::newRow("absent") << "<none>"
                                << "No invite token is available for this workspace yet."
                                << "";
        QTest::newRow("empty") << ""
                               << "No invite token is available for this workspace yet."
                               << "com.tovhal.kavlo://join?invite=";
    }

    void inviteTokenAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        QFETCH(QString, link);
        // An admin may fetch the token; a plain member is turned away before any request.
        AdminFixture f(WorkspaceRole::admin);
        f.admin.refreshWorkspaceInviteToken();
        // The flag is up as soon as the call returns, before the event loop has been turned.
        QVERIFY(f.admin.isRefreshingWorkspaceInviteToken());
        runPendingTurns();
        f.admin.refreshWorkspaceInviteToken(); // ignored while the first runs
        // Lets a second request, had one been started, show up in the total.
        runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->tokens.total(), 1);
        // The column holds a QString and cannot express absence, so the marker becomes
        // std::nullopt here and other texts go in as present tokens.
        f.host.workspaceRepo->tokens.next()->answer(
            answer == u"<none>" ? std::nullopt : std::optional<QString>(answer));
        QVERIFY(!f.admin.isRefreshingWorkspaceInviteToken());
        QCOMPARE(f.admin.workspaceInviteTokenErrorMessageText(), error);
        QCOMPARE(f.admin.selectedWorkspaceInviteLinkText(), link);
    }

    // A token is fetched first so that the failure has something to lose: it adds a message and a
    // toast but leaves the token in place.
    void failedTokenFetchKeepsThePreviousToken()
    {
        AdminFixture f;
        f.admin.refreshWorkspaceInviteToken();
        runPendingTurns();
        f.host.workspaceRepo->tokens.next()->answer(QStringLiteral("abcdefghijklmnopqrstuvwx01"));
        f.admin.refreshWorkspaceInviteToken();
        runPendingTurns();
        f.host.workspaceRepo->tokens.next()->fail(failure(QStringLiteral("Token service offline.")));
        QCOMPARE(f.admin.selectedWorkspaceInviteToken(), QStringLiteral("abcdefghijklmnopqrstuvwx01"));
        QCOMPARE(f.admin.workspaceInviteTokenErrorMessage(), QStringLiteral("Token service offline."));
        // Failure toasts stay for 8 seconds in these tests, success toasts for 3 to 5.
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Invite link unavailable"), QStringLiteral("Token service offline."),
                QStringLiteral("link.badge.plus"), 8s));
        QVERIFY(!f.admin.isRefreshingWorkspaceInviteToken());
    }

    void tokenAndAdminDataForAWorkspaceLeftMeanwhileAreDropped()
    {
        AdminFixture f;
        // Both requests are in flight when the selection moves on; one then fails and the other
        // succeeds, so both kinds of late answer are covered.
        f.admin.refreshWorkspaceInviteToken();
        f.admin.refreshWorkspaceAdminData();
        runPendingTurns();
        const QUuid next = QUuid::createUuid();
        f.host.selectedWorkspace = next;
        f.admin.resetInviteAccess(); // what the next load does first
        // A late failure has to stay as silent as a late success, or its message and toast would
        // appear over a workspace they do not concern.
        f.host.workspaceRepo->tokens.next()->fail(failure(QStringLiteral("late")));
        // The load still takes all its answers after the switch. The empty member list would cut
        // the directory from two to none if it were applied.
        f.answerAdminData({}, { channel(f.workspaceID, QStringLiteral("old")) }, {});
        QVERIFY(!f.admin.selectedWorkspaceInviteToken());
        QVERIFY(!f.admin.workspaceInviteTokenErrorMessage());
        QVERIFY(!f.admin.workspaceAdminErrorMessage());
        QVERIFY(!f.host.currentToast);
        QVERIFY(f.admin.archivedChannels().isEmpty());
        QCOMPARE(f.admin.workspaceMembers().size(), 2);
        // Both loading flags are down at the end even though neither result was used.
        QVERIFY(!f.admin.isRefreshingWorkspaceInviteToken());
        QVERIFY(!f.admin.isLoadingWorkspaceAdminData());
    }

    // The expected number serves twice: as the count of requests and, since the answer holds one
    // channel, as the count of channels listed afterwards. For a member both are zero.
    void adminDataAsksForArchivedChannelsOnlyForOwnersAndAdmins_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("channelRequests");
        QTest::newRow("owner") << int(WorkspaceRole::owner) << 1;
        QTest::newRow("admin") << int(WorkspaceRole::admin) << 1;
        QTest::newRow("member") << int(WorkspaceRole::member) << 0;
    }

    void adminDataAsksForArchivedChannelsOnlyForOwnersAndAdmins()
    {
        QFETCH(int, role);
        QFETCH(int, channelRequests);
        AdminFixture f { WorkspaceRole(role) };
        // Both list models are watched through the load that fills them.
        QAbstractItemModelTester channels(
            f.admin.archivedChannelsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester workspaces(
            f.admin.archivedWorkspacesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.admin.refreshWorkspaceAdminData();
        QVERIFY(f.admin.isLoadingWorkspaceAdminData());
        runPendingTurns();
        const WorkspaceMember newcomer(profile(QUuid::createUuid(), QStringLiteral("Cy")), WorkspaceRole::admin);
        const Workspace old = workspace(QUuid::createUuid(), QStringLiteral("Old"));
        f.answerAdminData({ f.viewer, newcomer }, { channel(f.workspaceID, QStringLiteral("random")) }, { old });
        QCOMPARE(f.host.conversationRepo->channelRequests.size(), channelRequests);
        QCOMPARE(f.admin.archivedChannels().size(), channelRequests);
        QCOMPARE(f.admin.archivedWorkspaces(), QList<Workspace> { old });
        QCOMPARE(f.admin.members().back().displayName, QStringLiteral("Cy"));
        // Holds in all three rows, a plain member's too: permission to restore goes by the list of
        // archived workspaces, not by the role in the selected one.
        QVERIFY(f.admin.canRestoreWorkspace(old.id()));
        QVERIFY(!f.admin.isLoadingWorkspaceAdminData());
        // The lists arrive as separate answers but cause a single redraw.
        QCOMPARE(f.host.renderInvalidations, 1);
    }

    // The load is all or nothing: two lists arrive, the third fails, and the first two are not
    // applied either.
    void aFailedAdminFetchAppliesNothing()
    {
        AdminFixture f;
        f.admin.refreshWorkspaceAdminData();
        runPendingTurns();
        // One member where the directory has two, so applying this answer early would show in the
        // size checked below.
        f.host.workspaceRepo->memberLists.next()->answer({ f.viewer });
        f.host.conversationRepo->channelLists.next()->answer({ channel(f.workspaceID, QStringLiteral("x")) });
        f.host.workspaceRepo->archivedLists.next()->fail(failure(QStringLiteral("Archive list failed.")));
        QCOMPARE(f.admin.workspaceMembers().size(), 2);
        QVERIFY(f.admin.archivedChannels().isEmpty());
        QCOMPARE(f.admin.workspaceAdminErrorMessage(), QStringLiteral("Archive list failed."));
        // A failed load reports through the error message alone, while a failed leave or token
        // fetch also raises a toast.
        QVERIFY(!f.host.currentToast);
    }

    void refusedMutationsSayWhy_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("viewer");
        QTest::addColumn<QString>("message"); // empty: refused silently
        QTest::newRow("admin makes a member owner")
            << "promote" << int(WorkspaceRole::admin) << "You don't have permission to apply that role change.";
        QTest::newRow("member removes a member")
            << "remove" << int(WorkspaceRole::member) << "You don't have permission to remove this member.";
        // Even an owner is refused when the id is not in the archived list.
        QTest::newRow("restore of a workspace not listed")
            << "restore" << int(WorkspaceRole::owner) << "Only workspace owners can archive or restore this workspace.";
        QTest::newRow("admin archives") << "archive" << int(WorkspaceRole::admin) << "";
        // Matches none of the named operations and so falls to the last branch, which tries to
        // remove a freshly made id that no member has.
        QTest::newRow("unknown member") << "unknown" << int(WorkspaceRole::owner) << "";
    }

    void refusedMutationsSayWhy()
    {
        QFETCH(QString, operation);
        QFETCH(int, viewer);
        QFETCH(QString, message);
        AdminFixture f { WorkspaceRole(viewer) };
        if (operation == u"promote")
            f.admin.updateWorkspaceMemberRole(f.other.id(), WorkspaceRole::owner);
        else if (operation == u"remove")
            f.admin.removeWorkspaceMember(f.other.id());
        else if (operation == u"restore")
            f.admin.restoreWorkspace(QUuid::createUuid());
        else if (operation == u"archive")
            f.admin.archiveSelectedWorkspace();
        else
            f.admin.removeWorkspaceMember(QUuid::createUuid());
        // A task started by mistake would reach the repository here and show in the checks that
        // follow.
        runPendingTurns();
        QCOMPARE(f.admin.workspaceAdminErrorMessageText(), message);
        QVERIFY(!f.admin.isMutatingWorkspaceAdmin());
        QVERIFY(f.host.workspaceRepo->roleUpdates.isEmpty());
        QVERIFY(f.host.workspaceRepo->removals.isEmpty());
        QCOMPARE(f.host.workspaceRepo->archived.total() + f.host.workspaceRepo->restored.total(), 0);
    }

    void roleChangeRefreshesAdminDataOrEverything_data()
    {
        QTest::addColumn<bool>("ownRole");
        QTest::newRow("another member") << false;
        QTest::newRow("the signed-in user") << true;
    }

    // Changing another member's role reloads the administration data; changing one's own
    // bootstraps the model again and asks for no member list. In both cases the toast waits until
    // that reload is done.
    void roleChangeRefreshesAdminDataOrEverything()
    {
        QFETCH(bool, ownRole);
        AdminFixture f;
        // With a second owner present Ada can give up her own owner role; as the sole owner she
        // would be offered nothing else.
        const WorkspaceMember secondOwner(profile(QUuid::createUuid(), QStringLiteral("Di")), WorkspaceRole::owner);
        f.admin.setMemberDirectory({ f.viewer, secondOwner, f.other }, {});
        const QUuid target = ownRole ? f.userID : f.other.id();
        f.admin.updateWorkspaceMemberRole(target, WorkspaceRole::admin);
        QVERIFY(f.admin.isMutatingWorkspaceAdmin());
        // A second mutation while one runs is ignored without a message.
        f.admin.removeWorkspaceMember(f.other.id());
        runPendingTurns();
        // The one recorded update shows that the loop has run far enough, so the missing removal
        // was ignored and not merely late.
        QCOMPARE(f.host.workspaceRepo->roleUpdates.size(), 1);
        QVERIFY(f.host.workspaceRepo->removals.isEmpty());
        QVERIFY(!f.admin.workspaceAdminErrorMessage());

        // The returned member is Bo with his old role in both rows, so the new role seen further
        // down comes from the list loaded afterwards, not from this answer.
        f.host.workspaceRepo->updatedMembers.next()->answer(f.other);
        if (ownRole) {
            QCOMPARE(f.host.bootstraps, 1);
            QCOMPARE(f.host.workspaceRepo->memberRequests.size(), 0);
            QVERIFY(!f.host.currentToast);
            f.host.bootstrapAnswers.next()->answer(Done {});
        } else {
            QCOMPARE(f.host.bootstraps, 0);
            QCOMPARE(f.host.workspaceRepo->memberRequests.size(), 1);
            f.answerAdminData(
                { f.viewer, secondOwner, WorkspaceMember(f.other.profile, WorkspaceRole::admin) }, {}, {});
            QCOMPARE(f.admin.workspaceMembers().back().role, WorkspaceRole::admin);
        }
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Member role updated"),
                QStringLiteral("Role changes are now live for this workspace."),
                QStringLiteral("person.crop.circle.badge.checkmark"), 3s));
        QVERIFY(!f.admin.isMutatingWorkspaceAdmin());
    }

    // Two reloads follow a removal, the administration data and then the members, and the toast
    // waits for both.
    void removalNamesTheRemovedMemberAndRefreshesTheLists()
    {
        AdminFixture f;
        f.admin.removeWorkspaceMember(f.other.id());
        runPendingTurns();
        f.host.workspaceRepo->removed.next()->answer(Done {});
        f.answerAdminData({ f.viewer }, {}, {});
        QVERIFY(!f.host.currentToast);
        QCOMPARE(f.host.workspaceRepo->memberLists.waiting(), 1); // the member refresh follows
        f.host.workspaceRepo->memberLists.next()->answer({ f.viewer });
        // Bo is gone from the list by now, yet the toast names him, so his name cannot be looked
        // up in the reloaded directory.
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Member removed"), QStringLiteral("Bo no longer has workspace access."),
                QStringLiteral("person.crop.circle.badge.xmark"), 4s));
        QVERIFY(!f.admin.isMutatingWorkspaceAdmin());
    }

    // The leave passes the local checks and is refused by the service. No bootstrap follows, and
    // the service's text becomes both the error message and the detail of the toast.
    void failedMutationReportsAndSkipsTheRefresh()
    {
        AdminFixture f;
        f.admin.leaveSelectedWorkspace();
        runPendingTurns();
        f.host.workspaceRepo->left.next()->fail(failure(QStringLiteral("Owners cannot leave.")));
        QCOMPARE(f.host.bootstraps, 0);
        QCOMPARE(f.admin.workspaceAdminErrorMessage(), QStringLiteral("Owners cannot leave."));
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Unable to leave workspace"), QStringLiteral("Owners cannot leave."),
                QStringLiteral("rectangle.portrait.and.arrow.right"), 8s));
        QVERIFY(!f.admin.isMutatingWorkspaceAdmin());
    }

    void archiveAndRestoreNameTheReturnedWorkspaceAfterTheBootstrap()
    {
        AdminFixture f;
        f.admin.archiveSelectedWorkspace();
        runPendingTurns();
        // The answer carries another name than the "Acme" in the host's list, which shows that the
        // toast uses the returned workspace.
        f.host.workspaceRepo->archived.next()->answer(workspace(f.workspaceID, QStringLiteral("Acme (renamed)")));
        QCOMPARE(f.host.bootstraps, 1);
        // The service has answered but the bootstrap has not, and success is announced only after
        // both.
        QVERIFY(!f.host.currentToast);
        f.host.bootstrapAnswers.next()->answer(Done {});
        QCOMPARE(f.host.currentToast->detail, QStringLiteral("Acme (renamed) is now hidden from active workspaces."));
        QCOMPARE(f.host.currentToast->dismissBehavior, ToastDismissBehavior::after(5s));

        // Restoring needs the workspace in the archived list, not a selected workspace.
        const Workspace old = workspace(QUuid::createUuid(), QStringLiteral("Old"));
        // Loaded while a workspace is still selected; the selection is cleared once the list has
        // the entry to restore.
        f.admin.refreshWorkspaceAdminData();
        runPendingTurns();
        f.answerAdminData({ f.viewer }, {}, { old });
        f.host.selectedWorkspace.reset();
        f.admin.restoreWorkspace(old.id());
        runPendingTurns();
        f.host.workspaceRepo->restored.next()->answer(workspace(old.id(), QStringLiteral("Old again")));
        // The bootstrap after the archive has been answered already, so `next()` gives the one the
        // restore started.
        f.host.bootstrapAnswers.next()->answer(Done {});
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Workspace restored"), QStringLiteral("Old again is active again."),
                QStringLiteral("arrow.uturn.backward.circle"), 5s));
    }

    void switchLoadsOnlyAnotherWorkspaceInTheReadyPhase()
    {
        AdminFixture f;
        bool result = false;
        // The lambda is a coroutine whose captures live in the closure and not in the coroutine
        // frame, so the closure is kept in a named local while its task may run. `result` starts
        // as false, so true can only come from the call.
        auto same = [&]() -> QCoro::Task<void> { result = co_await f.admin.switchWorkspaceSelection(f.workspaceID); };
        auto sameTask = same();
        // The workspace already open counts as a success without a load, so the task has finished
        // before any event loop turn.
        QVERIFY(result);
        QVERIFY(f.host.loads.isEmpty());

        const QUuid other = QUuid::createUuid();
        auto failing = [&]() -> QCoro::Task<void> { result = co_await f.admin.switchWorkspaceSelection(other); };
        auto failingTask = failing();
        QCOMPARE(f.host.loads.size(), 1);
        QVERIFY(f.host.loads.front().commit);
        QVERIFY(!f.host.loads.front().defer);
        // `result` is still true from the first switch, so the false below proves that the failed
        // load was reported; the old selection stays.
        f.host.loadAnswers.next()->answer(false);
        QVERIFY(!result);
        QCOMPARE(f.host.selectedWorkspace, f.workspaceID);

        // In the failed phase a switch starts no load: the count stays at the one made before.
        f.host.phase = KavloAppPhase::failed;
        f.admin.switchWorkspace(other);
        runPendingTurns();
        QCOMPARE(f.host.loads.size(), 1);
    }

    void resetClearsTheSheetState()
    {
        AdminFixture f;
        f.admin.refreshWorkspaceAdminData();
        runPendingTurns();
        // Fills both lists first, so that finding them empty later is the work of the reset.
        f.answerAdminData({ f.viewer }, { channel(f.workspaceID, QStringLiteral("c")) },
            { workspace(QUuid::createUuid(), QStringLiteral("w")) });
        // No turns and no answer follow, so the mutation is still open when the reset comes, and
        // the reset itself has to take the flag down.
        f.admin.leaveSelectedWorkspace();
        QVERIFY(f.admin.isMutatingWorkspaceAdmin());
        f.admin.resetWorkspaceAdminState();
        QVERIFY(f.admin.archivedChannels().isEmpty());
        QVERIFY(f.admin.archivedWorkspaces().isEmpty());
        QVERIFY(!f.admin.isMutatingWorkspaceAdmin());
    }
};

KAVLO_TEST(WorkspaceAdministrationTest)

} // namespace WorkspaceAdministrationSuite
#include "WorkspaceAdministrationTest.moc"
