#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Administration/Sheets/AdministrationSheetModel.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/KavloFeatures/Support/FakeClipboard.h"
#include "tests/KavloFeatures/Support/ForwardingConversationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

namespace AdministrationSheetSuite {

using namespace kavlo;
using namespace kavlo::admintest;
using namespace kavlo::sheettest;
using kavlo::test::FakeClipboard;
using namespace Qt::StringLiterals;

namespace {

const QByteArray sheetQml = R"(
import QtQuick
import Kavlo.Sheets
InviteManagementView {
}
)";

// The sheet's context over the fixture's administration alone: the signed-in user and the toasts
// are plain.
class FakeAdministrationContext final : public WorkspaceAdministrationContext {
public:
    using WorkspaceAdministrationContext::WorkspaceAdministrationContext;

    std::optional<QUuid> currentUserID() const override { return userID; }
    void showToast(const ToastState &toast) override { toasts.append(toast); }

    std::optional<QUuid> userID;
    QList<ToastState> toasts;
};

struct AdminSheet {
    explicit AdminSheet(std::optional<WorkspaceRole> role)
    {
        host.selectedWorkspace = workspaceID;
        host.workspaceList = { workspace(workspaceID, QStringLiteral("Acme")) };
        host.signIn(userID, QStringLiteral("Ada"), role);
        const WorkspaceMember viewer(profile(userID, QStringLiteral("Ada")), role.value_or(WorkspaceRole::member));
        admin.setMemberDirectory({ viewer, bo }, {});
        context.userID = userID;
    }

    bool open()
    {
        if (!window.load(sheetQml, { { QStringLiteral("context"), QVariant::fromValue<QObject *>(&context) } }))
            return false;
        view = window.rootItem()->findChild<AdministrationSheetModel *>(QStringLiteral("administrationSheetModel"));
        if (!view)
            return false;
        view->setClipboard(&clipboard);
        return true;
    }

    //! Answers the running administration data load with these lists.
    void answerAdminData(
        QList<WorkspaceMember> members, QList<Conversation> channels = {}, QList<Workspace> archived = {})
    {
        host.workspaceRepo->memberLists.next()->answer(std::move(members));
        if (host.conversationRepo->channelLists.waiting() > 0)
            host.conversationRepo->channelLists.next()->answer(std::move(channels));
        host.workspaceRepo->archivedLists.next()->answer(std::move(archived));
        test::runPendingTurns();
    }

    QUuid workspaceID = QUuid::createUuid();
    QUuid userID = QUuid::createUuid();
    WorkspaceMember bo { profile(QUuid::createUuid(), QStringLiteral("Bo")), WorkspaceRole::member };
    FakeAdminHost host;
    WorkspaceAdministration admin { host };
    FakeAdministrationContext context { WorkspaceAdministrationParts { .administration = &admin } };
    FakeClipboard clipboard;
    QList<ToastState> &toasts = context.toasts;
    SheetWindow window;
    AdministrationSheetModel *view = nullptr;
};

Conversation archivedChannel(const QUuid &workspaceID, const QString &name, qint64 archivedAtSeconds)
{
    return Conversation(QUuid::createUuid(), workspaceID, name, {}, ConversationKind::channel, false, {}, 0,
        Timestamp::fromMicrosecondsSinceEpoch(0), Timestamp::fromMicrosecondsSinceEpoch(archivedAtSeconds * 1'000'000));
}

// The preview backend's conversations, counting the reads of the archived channels.
class CountingConversationRepository final : public test::ForwardingConversationRepository {
public:
    using ForwardingConversationRepository::ForwardingConversationRepository;

    QCoro::Task<QList<Conversation>> archivedChannels(QUuid workspaceID) override
    {
        ++archivedChannelReads;
        return ForwardingConversationRepository::archivedChannels(workspaceID);
    }

    int archivedChannelReads = 0;
};

// The whole model over the preview backend, signed in as the owner of the open workspace (Kavlo
// Studio, with a second owner), with two archived channels and two archived workspaces the viewer
// owns, and the administration sheet open over it with everything it fetched on appearing loaded.
struct ReloadedSheet {
    ReloadedSheet()
    {
        harness.conversations = conversations;
        const QUuid kavlo = test::Seed::kavloWorkspaceID;
        for (const QString &name : { QStringLiteral("old-launch"), QStringLiteral("retro") }) {
            const Conversation channel
                = harness.store->createChannel(kavlo, ChannelDraft(name, QStringLiteral("Done with"), false, {}));
            harness.store->archiveChannel(channel.id(), kavlo);
            archivedChannelIDs.append(channel.id());
        }
        for (const QString &name : { QStringLiteral("Northwind"), QStringLiteral("Southwind") }) {
            const Workspace created = harness.store->createWorkspace(WorkspaceSetupDraft(name, name.toLower()));
            harness.store->archiveWorkspace(created.id());
            archivedWorkspaceIDs.append(created.id());
        }
        // Listed after Kavlo Studio and Orrin IT, so that the start opens Kavlo Studio.
        westwindID = harness.store
                         ->createWorkspace(WorkspaceSetupDraft(QStringLiteral("Westwind"), QStringLiteral("westwind")))
                         .id();
        harness.store->updateMemberRole(kavlo, test::Seed::teodorID, WorkspaceRole::owner);
        model = &harness.make();
        harness.bootstrap();
        sheet.setContext(model->administrationContext());
        sheet.refreshOnAppearance();
        test::runPendingTurns();
    }

    [[nodiscard]] const WorkspaceAdministration &admin() const { return *model->workspaceAdministration(); }
    [[nodiscard]] bool isManager() const
    {
        const std::optional<WorkspaceRole> role = admin().viewerRole();
        return role == WorkspaceRole::owner || role == WorkspaceRole::admin;
    }
    //! The reads of each piece of the sheet's data so far.
    [[nodiscard]] QList<int> reads() const
    {
        return { harness.workspaces->inviteTokenReads, conversations->archivedChannelReads,
            harness.workspaces->archivedWorkspaceReads };
    }
    //! The ids of the rows the sheet lists.
    static QSet<QString> rowIDs(const QVariantList &rows)
    {
        QSet<QString> ids;
        for (const QVariant &row : rows)
            ids.insert(row.toMap().value(QStringLiteral("id")).toString());
        return ids;
    }
    template <typename T> static QSet<QString> idsOf(const QList<T> &values)
    {
        QSet<QString> ids;
        for (const T &value : values)
            ids.insert(value.id().toString(QUuid::WithoutBraces));
        return ids;
    }

    //! Checks that the sheet shows what the backend holds for the open workspace now: the invite
    //! access (for a manager), the members and both archived lists.
    void verifyShowsTheBackendsData() const
    {
        const QUuid workspaceID = model->selectedWorkspaceID().value();
        const bool manager = isManager();
        const std::optional<QString> token
            = manager ? harness.store->inviteToken(workspaceID) : std::optional<QString>();
        QCOMPARE(admin().selectedWorkspaceInviteToken(), token);
        QCOMPARE(sheet.canCopyInviteToken(), manager);
        QCOMPARE(sheet.canCopyInviteLink(), manager);
        QCOMPARE(sheet.memberRows().size(), harness.store->workspaceMembers(workspaceID).size());
        const QSet<QString> channels = manager ? idsOf(harness.store->archivedChannels(workspaceID)) : QSet<QString>();
        QCOMPARE(rowIDs(sheet.archivedChannelRows()), channels);
        const QSet<QString> workspaces = idsOf(harness.store->archivedWorkspacesManageableByCurrentUser());
        QVERIFY(!workspaces.isEmpty());
        QCOMPARE(rowIDs(sheet.archivedWorkspaceRows()), workspaces);
        QVERIFY(!admin().workspaceAdminErrorMessage());
        QVERIFY(!admin().workspaceInviteTokenErrorMessage());
    }

    test::ModelHarness harness;
    std::shared_ptr<CountingConversationRepository> conversations
        = std::make_shared<CountingConversationRepository>(harness.conversations);
    QList<QUuid> archivedChannelIDs;
    QList<QUuid> archivedWorkspaceIDs;
    QUuid westwindID; // active, owned by the viewer
    KavloAppModel *model = nullptr;
    AdministrationSheetModel sheet;
};

//! The ways the open workspace is loaded again while the administration sheet shows.
enum class Reload {
    accessRecovery, // the chat engine lost access to a conversation
    channelArchived,
    channelRestored,
    workspaceRestored, // another workspace restored: a bootstrap keeps the open one
    ownRoleChanged, // the viewer's own role: a bootstrap
    failedReload, // the access recovery's reload fails: nothing is installed
    overlappingReloads, // two access recoveries: the first load's answer comes while the second runs
    otherWorkspaceOpened, // the switch loads another workspace, where the viewer is a member
    ownedWorkspaceOpened, // the switch loads another workspace the viewer owns; the token comes late
};

//! Runs `reload` on the fixture and lets it end.
void runReload(ReloadedSheet &f, Reload reload)
{
    const auto awaitToast = [&](const QString &title) {
        QTRY_VERIFY(f.model->toasts()->toast() && f.model->toasts()->toast()->title == title);
    };
    const QString kavloChannel = test::Seed::engineeringConversationID.toString(QUuid::WithoutBraces);
    switch (reload) {
    case Reload::accessRecovery:
        f.model->chat().handleConversationAccessDenied(test::Seed::engineeringConversationID, true);
        break;
    case Reload::channelArchived:
        f.sheet.archiveChannel(kavloChannel);
        awaitToast(QStringLiteral("Channel archived"));
        break;
    case Reload::channelRestored:
        f.sheet.restoreChannel(f.archivedChannelIDs.first().toString(QUuid::WithoutBraces));
        awaitToast(QStringLiteral("Channel restored"));
        break;
    case Reload::workspaceRestored:
        f.sheet.restoreWorkspace(f.archivedWorkspaceIDs.first().toString(QUuid::WithoutBraces));
        awaitToast(QStringLiteral("Workspace restored"));
        break;
    case Reload::ownRoleChanged:
        f.sheet.chooseRole(test::Seed::tovhalID.toString(QUuid::WithoutBraces), QStringLiteral("admin"));
        awaitToast(QStringLiteral("Member role updated"));
        QCOMPARE(f.admin().viewerRole(), WorkspaceRole::admin);
        break;
    case Reload::failedReload: {
        f.harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        f.model->chat().handleConversationAccessDenied(test::Seed::engineeringConversationID, false);
        test::runPendingTurns();
        const auto snapshotMembers = f.harness.workspaces->holds.next(QStringLiteral("workspaceMembers"));
        QVERIFY(snapshotMembers);
        f.harness.workspaces->holds.held.clear();
        snapshotMembers->fail(failure(QStringLiteral("The network went away.")));
        awaitToast(QStringLiteral("Workspace reload failed"));
        break;
    }
    case Reload::overlappingReloads: {
        test::HeldCalls<> &holds = f.harness.workspaces->holds;
        holds.held.insert(QStringLiteral("workspaceMembers"));
        f.model->chat().handleConversationAccessDenied(test::Seed::engineeringConversationID, false);
        f.model->chat().handleConversationAccessDenied(test::Seed::designConversationID, false);
        test::runPendingTurns();
        QCOMPARE(holds.waiting(), 2);
        holds.held.clear();
        // The first load's snapshot arrives, overtaken: it is dropped and the second one still runs.
        holds.next(QStringLiteral("workspaceMembers"))->answer(test::Done {});
        test::runPendingTurns();
        QCOMPARE(f.reads(), (QList<int> { 1, 1, 1 }));
        holds.next(QStringLiteral("workspaceMembers"))->answer(test::Done {});
        break;
    }
    case Reload::otherWorkspaceOpened:
        f.model->workspaceAdministration()->switchWorkspace(test::Seed::orrinWorkspaceID);
        QTRY_COMPARE(f.model->selectedWorkspaceID(), std::optional(test::Seed::orrinWorkspaceID));
        break;
    case Reload::ownedWorkspaceOpened: {
        // Each token read answers only once the switch has ended, as a slow backend's would.
        test::HeldCalls<> &holds = f.harness.workspaces->holds;
        holds.held.insert(QStringLiteral("inviteToken"));
        f.model->workspaceAdministration()->switchWorkspace(f.westwindID);
        QTRY_COMPARE(f.model->selectedWorkspaceID(), std::optional(f.westwindID));
        test::runPendingTurns();
        holds.held.clear();
        while (const auto held = holds.next(QStringLiteral("inviteToken"))) {
            held->answer(test::Done {});
            test::runPendingTurns();
        }
        break;
    }
    }
    test::runPendingTurns();
}

} // namespace

class AdministrationSheetTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void sectionsFollowTheViewersRole_data()
    {
        QTest::addColumn<int>("role"); // -1: no membership
        QTest::addColumn<bool>("managesInvites");
        QTest::addColumn<bool>("archivesWorkspace");
        QTest::addColumn<bool>("asksForToken");
        QTest::newRow("owner") << int(WorkspaceRole::owner) << true << true << true;
        QTest::newRow("admin") << int(WorkspaceRole::admin) << true << false << true;
        QTest::newRow("member") << int(WorkspaceRole::member) << false << false << false;
        QTest::newRow("no membership") << -1 << false << false << false;
    }

    void sectionsFollowTheViewersRole()
    {
        QFETCH(int, role);
        QFETCH(bool, managesInvites);
        QFETCH(bool, archivesWorkspace);
        QFETCH(bool, asksForToken);
        AdminSheet f(role < 0 ? std::nullopt : std::optional(WorkspaceRole(role)));
        QVERIFY(f.open());

        // Appearing refreshes the administration data, and asks for the token only for managers.
        QCOMPARE(f.host.workspaceRepo->memberRequests.size(), 1);
        QCOMPARE(f.host.workspaceRepo->tokens.waiting(), asksForToken ? 1 : 0);
        QCOMPARE(isShown(f.window.item(QStringLiteral("inviteLinkField"))), managesInvites);
        QCOMPARE(isShown(f.window.item(QStringLiteral("inviteOwnersOnly"))), !managesInvites);
        QCOMPARE(isShown(f.window.item(QStringLiteral("channelsOwnersOnly"))), !managesInvites);
        QCOMPARE(isShown(f.window.item(QStringLiteral("archiveWorkspaceButton"))), archivesWorkspace);
        QCOMPARE(isShown(f.window.item(QStringLiteral("archiveOwnersOnly"))), !archivesWorkspace);
        // Everyone with a membership may leave.
        QCOMPARE(isShown(f.window.item(QStringLiteral("leaveWorkspaceButton"))), role >= 0);
        QCOMPARE(f.view->workspaceTitle(), QStringLiteral("Acme"));
    }

    void aLoadedTokenWithoutErrorIsNotAskedForAgain()
    {
        AdminSheet f(WorkspaceRole::owner);
        f.admin.refreshWorkspaceInviteToken();
        test::runPendingTurns();
        f.host.workspaceRepo->tokens.next()->answer(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        test::runPendingTurns();
        QVERIFY(f.open());
        QCOMPARE(f.host.workspaceRepo->memberRequests.size(), 1);
        QCOMPARE(f.host.workspaceRepo->tokens.waiting(), 0);
    }

    void copyWritesTheTrimmedValueAndAFailedWriteKeepsTheOldContent()
    {
        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        f.host.workspaceRepo->tokens.next()->answer(QStringLiteral("  abcdefghijklmnopqrstuvwxyz \n"));
        test::runPendingTurns();
        QVERIFY(f.view->canCopyInviteToken());
        QVERIFY(f.view->canCopyInviteLink());

        f.clipboard.content = QStringLiteral("what the user had");
        f.clipboard.refuses = true;
        f.window.click(QStringLiteral("copyInviteTokenButton"));
        QCOMPARE(f.clipboard.writes, 1);
        QCOMPARE(f.clipboard.content, QStringLiteral("what the user had"));
        QCOMPARE(f.toasts.size(), 1);
        QCOMPARE(f.toasts.last().title, QStringLiteral("Copy failed"));
        QCOMPARE(f.toasts.last().detail, QStringLiteral("Invite tokens are not available on this platform yet."));

        f.clipboard.refuses = false;
        f.window.click(QStringLiteral("copyInviteTokenButton"));
        QCOMPARE(f.clipboard.content, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(f.toasts.last().title, QStringLiteral("Invite token copied"));
        f.window.click(QStringLiteral("copyInviteLinkButton"));
        QCOMPARE(f.clipboard.content, f.admin.selectedWorkspaceInviteLink().value().trimmed());
        QVERIFY(f.clipboard.content.contains(QStringLiteral("abcdefghijklmnopqrstuvwxyz")));
        QCOMPARE(f.toasts.last().title, QStringLiteral("Invite link copied"));
    }

    void aBlankTokenDisablesItsCopy()
    {
        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        f.host.workspaceRepo->tokens.next()->answer(QStringLiteral("   "));
        test::runPendingTurns();
        QVERIFY(!f.view->canCopyInviteToken());
        f.view->copyInviteToken();
        QCOMPARE(f.clipboard.writes, 0);
        QVERIFY(f.toasts.isEmpty());
    }

    void theRolePickerAsksOnlyForAnotherRole()
    {
        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        const QString bo = f.bo.id().toString(QUuid::WithoutBraces);
        f.view->chooseRole(bo, QStringLiteral("member"));
        test::runPendingTurns();
        QVERIFY(f.host.workspaceRepo->roleUpdates.isEmpty());
        f.view->chooseRole(bo, QStringLiteral("admin"));
        test::runPendingTurns();
        QCOMPARE(f.host.workspaceRepo->roleUpdates.size(), 1);
        QCOMPARE(f.host.workspaceRepo->roleUpdates.first().second, WorkspaceRole::admin);
        // The viewer's own row: a sole owner has no picker, and is marked "You".
        const QVariantMap own = f.view->memberRows().first().toMap();
        QVERIFY(!own.value(QStringLiteral("isPicker")).toBool());
        QVERIFY(own.value(QStringLiteral("isYou")).toBool());
        QVERIFY(f.view->memberRows().at(1).toMap().value(QStringLiteral("isPicker")).toBool());
        QCOMPARE(f.view->membersSubtitle(), QStringLiteral("2 people currently have workspace access."));
    }

    // Each member keeps the row drawn for them while they stay in the list, moved with them as the list
    // comes back in another order (a role change sorts it again): a row built anew would drop the keys
    // its role picker holds, and a reader would hear the picker once more. A member gone takes their
    // row along; one who joins gets a row of their own.
    void eachMemberKeepsTheirRowAsTheListChanges()
    {
        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        const WorkspaceMember ada(profile(f.userID, QStringLiteral("Ada")), WorkspaceRole::owner);
        const WorkspaceMember cy(profile(QUuid::createUuid(), QStringLiteral("Cy")), WorkspaceRole::member);
        const WorkspaceMember di(profile(QUuid::createUuid(), QStringLiteral("Di")), WorkspaceRole::admin);
        const WorkspaceMember eve(profile(QUuid::createUuid(), QStringLiteral("Eve")), WorkspaceRole::member);
        // The shown rows, top to bottom, each with the name it shows.
        const auto rows = [&] {
            QList<QQuickItem *> shown;
            for (QQuickItem *row : findItems(f.window.rootItem(), QStringLiteral("memberRow"))) {
                if (isShown(row))
                    shown.append(row);
            }
            std::sort(shown.begin(), shown.end(),
                [](const QQuickItem *a, const QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
            QList<std::pair<QString, QQuickItem *>> named;
            for (QQuickItem *row : shown)
                named.append({ findItem(row, QStringLiteral("memberName"))->property("text").toString(), row });
            return named;
        };
        const auto names = [&] {
            QStringList shown;
            for (const auto &[name, row] : rows())
                shown.append(name);
            return shown;
        };

        f.admin.setMemberDirectory({ ada, f.bo, cy, di }, {});
        QTRY_COMPARE(names(), (QStringList { u"Ada"_s, u"Bo"_s, u"Cy"_s, u"Di"_s }));
        QHash<QString, QPointer<QQuickItem>> before;
        for (const auto &[name, row] : rows())
            before.insert(name, row);

        f.admin.setMemberDirectory({ di, ada, eve, cy }, {});
        QTRY_COMPARE(names(), (QStringList { u"Di"_s, u"Ada"_s, u"Eve"_s, u"Cy"_s }));
        for (const auto &[name, row] : rows()) {
            const QQuickItem *drawn = row;
            if (name == u"Eve")
                QVERIFY(std::none_of(before.cbegin(), before.cend(), [&](const auto &kept) { return kept == drawn; }));
            else
                QVERIFY2(before.value(name) == drawn, qPrintable(name));
        }
        QTRY_VERIFY(!before.value(u"Bo"_s) || !isShown(before.value(u"Bo"_s)));
    }

    void archivedChannelsAreListedMostRecentFirst()
    {
        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        const QList<Conversation> archived = { archivedChannel(f.workspaceID, QStringLiteral("ten"), 36'000),
            Conversation(QUuid::createUuid(), f.workspaceID, QStringLiteral("undated"), {}, ConversationKind::channel,
                false, {}, 0, Timestamp::fromMicrosecondsSinceEpoch(0)),
            archivedChannel(f.workspaceID, QStringLiteral("eleven"), 39'600) };
        f.answerAdminData({ f.bo }, archived);
        QStringList titles;
        for (const QVariant &row : f.view->archivedChannelRows())
            titles.append(row.toMap().value(QStringLiteral("title")).toString());
        QCOMPARE(
            titles, (QStringList { QStringLiteral("#eleven"), QStringLiteral("#ten"), QStringLiteral("#undated") }));
        QCOMPARE(f.view->archivedChannelRows().first().toMap().value(QStringLiteral("detail")).toString(),
            QStringLiteral("No details provided."));
        // Each row's texts keep the flexible space of at least 8, with the row's spacing of 12 on
        // either side of it, before the row's button.
        test::runPendingTurns();
        const QList<QQuickItem *> rows = findItems(f.window.rootItem(), QStringLiteral("lifecycleRow"));
        QVERIFY(!rows.isEmpty());
        for (QQuickItem *row : rows) {
            QQuickItem *texts = findItem(row, QStringLiteral("lifecycleTexts"));
            QQuickItem *button = findItem(row, QStringLiteral("lifecycleAction"));
            QVERIFY(texts && button);
            QVERIFY2(
                texts->mapToScene(QPointF(texts->width(), 0)).x() + 32 <= button->mapToScene(QPointF(0, 0)).x() + 0.5,
                qPrintable(row->property("title").toString()));
        }
    }

    // After archiving the selected workspace, the bootstrap may keep the same workspace selected; the
    // workspace load has emptied the archived lists, so the open sheet asks for its data again.
    void aWorkspaceActionKeepingTheSelectionReloadsTheAdministrationData()
    {
        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        f.answerAdminData({ f.bo });
        QCOMPARE(f.host.workspaceRepo->memberRequests.size(), 1);
        // The bootstrap's load of the same workspace, as the model runs it: cleared as it starts and
        // as the workspace is installed.
        f.host.onBootstrap = [&f] {
            const int load = f.admin.workspaceLoadStarted();
            f.admin.resetWorkspaceAdminState();
            f.admin.workspaceLoadEnded(load);
        };

        // Below the fold of the smallest window: pressed as the keyboard would.
        QVERIFY(QMetaObject::invokeMethod(f.window.item(QStringLiteral("archiveWorkspaceButton")), "trigger"));
        test::runPendingTurns();
        QVERIFY(f.admin.isMutatingWorkspaceAdmin());
        f.host.workspaceRepo->archived.next()->answer(workspace(f.workspaceID, QStringLiteral("Acme")));
        test::runPendingTurns();
        QCOMPARE(f.host.bootstraps, 1);
        f.host.bootstrapAnswers.next()->answer(Done {});
        test::runPendingTurns();
        QVERIFY(!f.admin.isMutatingWorkspaceAdmin());
        QCOMPARE(f.host.workspaceRepo->memberRequests.size(), 2);
    }

    // A channel archived or restored from the open sheet reloads the workspace, which clears the
    // invite token: the sheet fetches it again while it shows, once per reload, so the link, the
    // token and their Copy buttons stay.
    void theInviteAccessStaysThroughAChannelArchiveAndRestore()
    {
        test::ModelHarness harness;
        harness.workspaces->holds.held.insert(QStringLiteral("inviteToken"));
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        const WorkspaceAdministration &admin = *model.workspaceAdministration();
        AdministrationSheetModel sheet;
        sheet.setContext(model.administrationContext());
        sheet.refreshOnAppearance();
        test::runPendingTurns();
        // Lets every token fetch asked for so far through; how many there were.
        const auto answerTokenFetches = [&] {
            int answered = 0;
            while (const auto held = harness.workspaces->holds.next(QStringLiteral("inviteToken"))) {
                held->answer(Done {});
                test::runPendingTurns();
                ++answered;
            }
            return answered;
        };
        QCOMPARE(answerTokenFetches(), 1);
        QVERIFY(sheet.canCopyInviteLink());
        QVERIFY(sheet.canCopyInviteToken());
        const std::optional<QString> token = admin.selectedWorkspaceInviteToken();
        const std::optional<QString> link = admin.selectedWorkspaceInviteLink();
        QVERIFY(token && link);

        const QUuid channel = test::Seed::engineeringConversationID;
        for (const bool archiving : { true, false }) {
            const QString done = archiving ? QStringLiteral("Channel archived") : QStringLiteral("Channel restored");
            if (archiving)
                sheet.archiveChannel(channel.toString(QUuid::WithoutBraces));
            else
                sheet.restoreChannel(channel.toString(QUuid::WithoutBraces));
            // The change ends with its toast, after the reloads.
            QTRY_VERIFY(model.toasts()->toast() && model.toasts()->toast()->title == done);
            test::runPendingTurns();
            QCOMPARE(answerTokenFetches(), 1);
            QCOMPARE(admin.selectedWorkspaceInviteToken(), token);
            QCOMPARE(admin.selectedWorkspaceInviteLink(), link);
            QVERIFY(!admin.workspaceInviteTokenErrorMessage());
            QVERIFY(sheet.canCopyInviteLink());
            QVERIFY(sheet.canCopyInviteToken());
        }
        QCOMPARE(answerTokenFetches(), 0);
    }

    // Every load of the workspace the sheet shows clears what the sheet fetched as it appeared (a
    // load clears the invite token as it starts, and installing it empties the archived lists): the
    // open sheet fetches each piece again once the load has ended, once per load, whoever started
    // it. What an action reloads itself (a channel archive reloads the administration data) is not
    // fetched a second time; a load that fails cleared only the token.
    void whatTheSheetFetchedStaysThroughEveryReload_data()
    {
        QTest::addColumn<int>("reload"); // a Reload
        QTest::addColumn<int>("tokenReads");
        QTest::addColumn<int>("channelReads");
        QTest::addColumn<int>("workspaceReads");
        QTest::newRow("access recovery") << int(Reload::accessRecovery) << 1 << 1 << 1;
        QTest::newRow("channel archived") << int(Reload::channelArchived) << 1 << 1 << 1;
        QTest::newRow("channel restored") << int(Reload::channelRestored) << 1 << 1 << 1;
        QTest::newRow("workspace restored") << int(Reload::workspaceRestored) << 1 << 1 << 1;
        QTest::newRow("own role changed") << int(Reload::ownRoleChanged) << 1 << 1 << 1;
        QTest::newRow("failed reload") << int(Reload::failedReload) << 1 << 0 << 0;
        QTest::newRow("overlapping reloads") << int(Reload::overlappingReloads) << 1 << 1 << 1;
        // A member there: no token and no archived channels are asked for.
        QTest::newRow("another workspace opened") << int(Reload::otherWorkspaceOpened) << 0 << 0 << 1;
        QTest::newRow("an owned workspace opened") << int(Reload::ownedWorkspaceOpened) << 1 << 1 << 1;
    }

    void whatTheSheetFetchedStaysThroughEveryReload()
    {
        QFETCH(int, reload);
        QFETCH(int, tokenReads);
        QFETCH(int, channelReads);
        QFETCH(int, workspaceReads);
        ReloadedSheet f;
        QCOMPARE(f.model->appPhase(), KavloAppPhase::ready);
        QCOMPARE(f.reads(), (QList<int> { 1, 1, 1 }));
        f.verifyShowsTheBackendsData();
        QVERIFY(!f.sheet.archivedChannelRows().isEmpty());

        runReload(f, Reload(reload));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.model->appPhase(), KavloAppPhase::ready);
        QCOMPARE(f.reads(), (QList<int> { 1 + tokenReads, 1 + channelReads, 1 + workspaceReads }));
        f.verifyShowsTheBackendsData();
        // Nothing more is fetched on later turns.
        test::runPendingTurns();
        QCOMPARE(f.reads(), (QList<int> { 1 + tokenReads, 1 + channelReads, 1 + workspaceReads }));
    }

    // A fetch again after a reload that fails or finds nothing says so on the sheet's error lines and
    // is not asked again, however many turns go by; the next reload clears the lines and fetches
    // once more.
    void aRefetchThatFailsOrFindsNothingIsNotRepeated_data()
    {
        // What the backend answers for the token: none given is the store's own token.
        using TokenAnswer = std::optional<std::optional<QString>>;
        QTest::addColumn<QString>("failing"); // "inviteToken", "workspaceMembers" or "" (none)
        QTest::addColumn<TokenAnswer>("tokenAnswer");
        QTest::addColumn<QString>("tokenError");
        QTest::addColumn<QString>("adminError");
        const QString none = QStringLiteral("No invite token is available for this workspace yet.");
        const QString away = QStringLiteral("The network went away.");
        QTest::newRow("token fetch fails") << QStringLiteral("inviteToken") << TokenAnswer() << away << QString();
        QTest::newRow("no token") << QString() << TokenAnswer(std::optional<QString>()) << none << QString();
        QTest::newRow("empty token") << QString() << TokenAnswer(QString()) << none << QString();
        QTest::newRow("administration data fetch fails")
            << QStringLiteral("workspaceMembers") << TokenAnswer() << QString() << away;
    }

    void aRefetchThatFailsOrFindsNothingIsNotRepeated()
    {
        QFETCH(QString, failing);
        using TokenAnswer = std::optional<std::optional<QString>>;
        QFETCH(TokenAnswer, tokenAnswer);
        QFETCH(QString, tokenError);
        QFETCH(QString, adminError);
        ReloadedSheet f;
        f.harness.workspaces->inviteTokenAnswer = tokenAnswer;
        test::HeldCalls<> &holds = f.harness.workspaces->holds;
        const QUuid channel = test::Seed::engineeringConversationID;
        for (int reload = 1; reload <= 2; ++reload) {
            holds.held = failing.isEmpty() ? QSet<QString>() : QSet<QString> { failing };
            const int membersReadBefore = holds.count(QStringLiteral("workspaceMembers"));
            f.model->chat().handleConversationAccessDenied(channel, false);
            test::runPendingTurns();
            if (failing == u"workspaceMembers") {
                // The reload's own read of the members first, then the sheet's.
                holds.next(failing)->answer(test::Done {});
                test::runPendingTurns();
            }
            if (!failing.isEmpty()) {
                const auto held = holds.next(failing);
                QVERIFY(held);
                held->fail(failure(QStringLiteral("The network went away.")));
            }
            for (int turns = 0; turns < 3; ++turns)
                test::runPendingTurns();
            QCOMPARE(f.admin().workspaceInviteTokenErrorMessage().value_or(QString()), tokenError);
            QCOMPARE(f.admin().workspaceAdminErrorMessage().value_or(QString()), adminError);
            QCOMPARE(f.reads(),
                (QList<int> {
                    1 + reload, 1 + (adminError.isEmpty() ? reload : 0), 1 + (adminError.isEmpty() ? reload : 0) }));
            if (failing == u"workspaceMembers")
                QCOMPARE(holds.count(failing) - membersReadBefore, 2);
            QCOMPARE(holds.waiting(), 0);
        }
    }

    void screenshots()
    {
        AdminSheet owner(WorkspaceRole::owner);
        QVERIFY(owner.open());
        owner.host.workspaceRepo->tokens.next()->answer(QStringLiteral("k2v9x4mq7tz1p8r3w6y0b5n2"));
        owner.answerAdminData(
            { WorkspaceMember(profile(owner.userID, QStringLiteral("Ada")), WorkspaceRole::owner), owner.bo },
            { archivedChannel(owner.workspaceID, QStringLiteral("old-launch"), 36'000) },
            { workspace(QUuid::createUuid(), QStringLiteral("Northwind")) });
        owner.window.grab(QStringLiteral("administration-owner"));
        // The channel and workspace lifecycle sections, scrolled into view.
        QQuickItem *scroll = owner.window.item(QStringLiteral("administrationScroll"));
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        owner.window.grab(QStringLiteral("administration-owner-lifecycle"));

        AdminSheet member(WorkspaceRole::member);
        QVERIFY(member.open());
        member.answerAdminData(
            { member.bo, WorkspaceMember(profile(member.userID, QStringLiteral("Ada")), WorkspaceRole::member) });
        member.window.grab(QStringLiteral("administration-member"));
    }
};

KAVLO_TEST(AdministrationSheetTest)

namespace {

// The bytes of a small picture in `format`.
QByteArray picture(const char *format)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(220, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The texts a row shows, for the checks below: the visible text items under `item`, by object name.
QString shownText(QQuickItem *row, const QString &name)
{
    QQuickItem *item = findItem(row, name);
    return item && item->isVisible() ? item->property("text").toString() : QStringLiteral("(hidden)");
}

} // namespace

// The member row of the administration sheet drawn from a table of members (a photo, no photo or
// bytes that are no picture; empty and long names and addresses; the viewer's own row; a picker or a
// fixed role; Remove or not), through the sheet's own model, in light and dark. Each field the row
// shows is checked on screen, and the pictures are written for review.
class MemberRowGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void memberRowShowsEachField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QByteArray>("photo"); // empty: none
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("isViewer");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<bool>("remove");

        const QString longName = QStringLiteral("Maximiliane Alexandra von Hohenstein-Wittgenstein ").repeated(3);
        const QString longEmail = QString(120, u'm') + QStringLiteral("@example.com");
        QTest::newRow("photo, member") << QStringLiteral("Bo Lind") << QStringLiteral("@bo")
                                       << QStringLiteral("bo@example.com") << picture("PNG")
                                       << int(WorkspaceRole::member) << false
                                       << QStringLiteral("@bo \u2022 bo@example.com") << true << true;
        QTest::newRow("no photo, admin") << QStringLiteral("Cy") << QStringLiteral("@cy") << QString() << QByteArray()
                                         << int(WorkspaceRole::admin) << false << QStringLiteral("@cy") << true << true;
        QTest::newRow("bytes that are no picture")
            << QStringLiteral("Di") << QStringLiteral("@di") << QStringLiteral("  ") << QByteArray("not a picture")
            << int(WorkspaceRole::member) << false << QStringLiteral("@di") << true << true;
        QTest::newRow("empty name and handle")
            << QString() << QString() << QStringLiteral("anon@example.com") << QByteArray()
            << int(WorkspaceRole::member) << false << QStringLiteral(" \u2022 anon@example.com") << true << true;
        QTest::newRow("long name and address, photo")
            << longName << QStringLiteral("@max") << longEmail << picture("JPEG") << int(WorkspaceRole::member) << false
            << QStringLiteral("@max \u2022 ") + longEmail << true << true;
        // The viewer, the workspace's sole owner: a fixed "Owner" and no Remove on their own row (drawn
        // from the signed-in user's own profile, which has no photo here).
        QTest::newRow("the viewer, sole owner")
            << QStringLiteral("Ada") << QStringLiteral("@ada") << QStringLiteral("ada@example.com") << QByteArray()
            << int(WorkspaceRole::owner) << true << QStringLiteral("@ada \u2022 ada@example.com") << false << false;
    }
    void memberRowShowsEachField()
    {
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QFETCH(QString, email);
        QFETCH(QByteArray, photo);
        QFETCH(int, role);
        QFETCH(bool, isViewer);
        QFETCH(QString, secondary);
        QFETCH(bool, picker);
        QFETCH(bool, remove);

        AdminSheet f(WorkspaceRole::owner);
        QVERIFY(f.open());
        const QUuid id = isViewer ? f.userID : QUuid::createUuid();
        const UserProfile shown(id, name, handle, email, QString(), QStringLiteral("person"),
            photo.isEmpty() ? std::nullopt : std::optional(photo), QString(), true);
        QList<WorkspaceMember> members { WorkspaceMember(shown, WorkspaceRole(role)) };
        if (!isViewer)
            members.prepend(WorkspaceMember(profile(f.userID, QStringLiteral("Ada")), WorkspaceRole::owner));
        f.answerAdminData(members);
        f.host.workspaceRepo->tokens.next()->answer(QStringLiteral("k2v9x4mq7tz1p8r3w6y0b5n2"));
        test::runPendingTurns();

        const QList<QQuickItem *> rows = findItems(f.window.rootItem(), QStringLiteral("memberRow"));
        QCOMPARE(rows.size(), members.size());
        QQuickItem *row = rows.last();

        // The photo when the bytes are a picture, else the member's symbol on glass.
        const bool showsPhoto = !QImage::fromData(photo).isNull();
        QCOMPARE(isShown(findItem(row, QStringLiteral("avatarPicture"))), showsPhoto);
        QCOMPARE(isShown(findItem(row, QStringLiteral("avatarFallback"))), !showsPhoto);
        QCOMPARE(shownText(row, QStringLiteral("memberName")), name);
        QCOMPARE(isShown(findItem(row, QStringLiteral("youPill"))), isViewer);
        QCOMPARE(shownText(row, QStringLiteral("memberSecondary")), secondary);
        QCOMPARE(findItem(row, QStringLiteral("memberSecondary"))->property("lineCount").toInt(), 1);
        QCOMPARE(isShown(findItem(row, QStringLiteral("rolePicker"))), picker);
        QCOMPARE(isShown(findItem(row, QStringLiteral("rolePill"))), !picker);
        QCOMPARE(isShown(findItem(row, QStringLiteral("removeMemberButton"))), remove);

        // The texts keep clear of the role control and Remove by the flexible space of at least 8
        // and the row's spacing of 12 on either side of it; the row holds all it shows.
        QQuickItem *nameText = findItem(row, QStringLiteral("memberName"));
        QQuickItem *secondaryText = findItem(row, QStringLiteral("memberSecondary"));
        const QRectF nameRect = nameText->mapRectToScene(QRectF(0, 0, nameText->width(), nameText->height()));
        const QRectF secondaryRect
            = secondaryText->mapRectToScene(QRectF(0, 0, secondaryText->width(), secondaryText->height()));
        const QRectF rowRect = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        for (const QString &control :
            { QStringLiteral("rolePicker"), QStringLiteral("rolePill"), QStringLiteral("removeMemberButton") }) {
            QQuickItem *item = findItem(row, control);
            if (!isShown(item))
                continue;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(nameRect.right() + 32 <= rect.left() + 0.5, qPrintable(control));
            QVERIFY2(secondaryRect.right() + 32 <= rect.left() + 0.5, qPrintable(control));
        }
        if (!name.isEmpty())
            QVERIFY(rowRect.contains(nameRect));
        // Assistive technology reads the row as one element with what it shows.
        const QString accessibleName = row->property("accessibleSummary").toString();
        QVERIFY2(accessibleName.startsWith(name + (isViewer ? QStringLiteral(", You") : QString())),
            qPrintable(accessibleName));

        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        f.window.grab(QStringLiteral("gallery-member-row-") + tag);
    }
};

KAVLO_TEST(MemberRowGalleryTest)

} // namespace AdministrationSheetSuite
#include "AdministrationSheetTest.moc"
