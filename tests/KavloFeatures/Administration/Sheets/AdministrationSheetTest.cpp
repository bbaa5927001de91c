#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Administration/Sheets/AdministrationSheetModel.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/KavloFeatures/Support/FakeClipboard.h"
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
