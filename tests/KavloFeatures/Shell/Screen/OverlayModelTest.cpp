// The overlay layer follows what it shows of the application model, and nothing else.

#include "KavloFeatures/Shell/Screen/OverlayModel.h"

#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Shell/View/ShellContext.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace OverlayModelSuite {

using namespace kavlo;

namespace {

// The data table stores these as int, which spares the enum a metatype declaration; the test casts
// the number back for its switch.
enum class Change { toast, notificationsPresented, searchPresented, searchResults };

// Members are built in the order they are declared: the harness must exist before it makes the
// model, to which only a reference is kept. The overlay comes last and so is destroyed first,
// while the harness still stands. The model is bootstrapped before the overlay gets its context.
struct OverlayFixture {
    OverlayFixture()
        : model(harness.make())
    {
        harness.bootstrap();
        overlay.setContext(model.shellContext());
    }

    test::ModelHarness harness;
    KavloAppModel &model;
    OverlayModel overlay;
};

} // namespace

class OverlayModelTest : public QObject {
    Q_OBJECT

private slots:
    void aChangeTheOverlayShowsRefreshesIt_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("toast") << int(Change::toast);
        QTest::newRow("notifications presented") << int(Change::notificationsPresented);
        QTest::newRow("search presented") << int(Change::searchPresented);
        QTest::newRow("search results") << int(Change::searchResults);
    }

    void aChangeTheOverlayShowsRefreshesIt()
    {
        QFETCH(int, change);
        OverlayFixture f;
        QCOMPARE(f.model.appPhase(), KavloAppPhase::ready);
        // Set up after the fixture is complete, so signals from the bootstrap and from setContext
        // are not counted.
        QSignalSpy refreshed(&f.overlay, &OverlayModel::stateChanged);
        switch (Change(change)) {
        case Change::toast:
            // Each case first checks that the state is still off, so what is read afterwards can
            // only come from the change made in between.
            QVERIFY(!f.overlay.hasToast());
            f.model.toasts()->setToast(ToastState::persistent(
                QStringLiteral("Saved"), QStringLiteral("All good"), QStringLiteral("checkmark")));
            QVERIFY(f.overlay.hasToast());
            QCOMPARE(f.overlay.toast().value(QStringLiteral("title")).toString(), QStringLiteral("Saved"));
            break;
        case Change::notificationsPresented:
            QVERIFY(!f.overlay.isNotificationsPresented());
            f.model.setIsNotificationsPresented(true);
            QVERIFY(f.overlay.isNotificationsPresented());
            break;
        case Change::searchPresented:
            QVERIFY(!f.overlay.isSearchPresented());
            f.model.workspaceSearch()->setIsSearchPresented(true);
            QVERIFY(f.overlay.isSearchPresented());
            break;
        case Change::searchResults:
            // Opening the panel searches at once (the recent results), then a query no message
            // matches, after the typing pause.
            f.overlay.performToolbarAction(QStringLiteral("presentSearch"));
            // There must be results first; otherwise the later count of 0 would prove nothing.
            QTRY_VERIFY(f.model.workspaceSearch()->searchResults()->rowCount() > 0);
            QCOMPARE(f.overlay.searchResultCount(), f.model.workspaceSearch()->searchResults()->rowCount());
            f.overlay.setSearchQuery(QStringLiteral("qqqq-no-such-words"));
            // The pause runs on the harness's clock, so it is moved forward by hand instead of
            // being waited for. The results still arrive through the event loop, hence the
            // retrying comparison.
            f.harness.clock->advance(WorkspaceSearch::debounceDelay);
            QTRY_COMPARE(f.model.workspaceSearch()->searchResults()->rowCount(), 0);
            QCOMPARE(f.overlay.searchResultCount(), 0);
            break;
        }
        // At least one refresh is required, not an exact number, since opening the panel and
        // searching may cause several.
        QVERIFY(!refreshed.isEmpty());
    }

    // The popover's rows are a list model of the unread notifications: a notification that arrives
    // is one row inserted, one read is one row removed, and nothing rebuilds the others. A change of
    // anything else (a toast) reads the direct-message candidates, every member, not again.
    void unreadNotificationsChangeRowByRow()
    {
        OverlayFixture f;
        QAbstractItemModel *rows = f.overlay.unreadNotificationRows();
        // Checks the model's own consistency on each change it signals, such as row counts that do
        // not fit an insertion, and reports a breach as a test failure.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int before = rows->rowCount();
        // The fixture must start with unread notifications, as the test is about the other rows
        // staying untouched.
        QVERIFY(before > 0);
        QCOMPARE(f.overlay.unreadNotificationCount(), before);
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
        QSignalSpy insertions(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy candidates(&f.overlay, &OverlayModel::directMessageCandidatesChanged);

        const QUuid workspaceID = *f.model.selectedWorkspaceID();
        // The task id is new, so no other notification leads there, and marking this destination
        // as read later removes just the one row.
        const SearchResultDestination destination = SearchResultDestination::task(QUuid::createUuid());
        // Dated an hour past the harness's clock, which makes it the newest; the check of row 0
        // below expects it at the top.
        const NotificationItem arrived(QUuid::createUuid(), workspaceID, QStringLiteral("Ada assigned you"),
            QStringLiteral("Ship the beta"), NotificationType::taskAssigned, true,
            f.harness.clock->now() + std::chrono::hours(1), destination);
        f.model.workspaceNotifications()->apply(NotificationEvent::notificationUpserted(arrived));
        QCOMPARE(insertions.size(), 1);
        QCOMPARE(rows->rowCount(), before + 1);
        // The role's number is looked up by its name, so the test does not depend on how the roles
        // are numbered.
        QCOMPARE(rows->index(0, 0).data(rows->roleNames().key("title")).toString(), arrived.title);
        QCOMPARE(f.overlay.unreadNotificationCount(), before + 1);

        f.model.workspaceNotifications()->markReadLocally(destination, workspaceID);
        QCOMPARE(removals.size(), 1);
        QCOMPARE(rows->rowCount(), before);
        // Covers both the arrival and the reading. A model that rebuilt itself would end with the
        // right row counts too, so only the absence of a reset shows that the rows changed one by
        // one.
        QCOMPARE(resets.size(), 0);

        f.model.toasts()->setToast(
            ToastState::persistent(QStringLiteral("Saved"), QStringLiteral("All good"), QStringLiteral("checkmark")));
        // The spy has listened since before the arrival, so the arriving notification, the reading
        // and the toast must all have left the candidates alone. The next check shows that there
        // are candidates to begin with.
        QCOMPARE(candidates.size(), 0);
        QVERIFY(!f.overlay.directMessageCandidates().isEmpty());
    }

    // The overlay once refreshed on every notice of the model; it shows neither the composer's draft
    // nor the selected task.
    void aChangeTheOverlayDoesNotShowLeavesItAlone_data()
    {
        QTest::addColumn<QByteArray>("notice");
        QTest::newRow("composer draft") << QByteArray("composerTextChanged()");
        QTest::newRow("selected task") << QByteArray("selectedTaskIDChanged()");
    }

    void aChangeTheOverlayDoesNotShowLeavesItAlone()
    {
        QFETCH(QByteArray, notice);
        OverlayFixture f;
        const QList<Conversation> &conversations = f.model.chat().conversations()->conversations();
        QVERIFY(!conversations.isEmpty());
        // Done before the spies exist, so the refresh this selection may cause is not counted.
        f.model.selectConversation(conversations.constFirst().id());
        // The composer's notice comes from the application model, the task's from the tasks
        // controller. The same prefix picks the action below, so a new row in the table needs a
        // branch in both places.
        QObject *const source = notice.startsWith("composer") ? static_cast<QObject *>(&f.model)
                                                              : static_cast<QObject *>(f.model.tasksController());
        // A spy given a signature as text expects the code that the SIGNAL macro would put in
        // front, so the name becomes "2composerTextChanged()". A misspelt signature leaves the spy
        // invalid, which the next line catches.
        QSignalSpy announced(source, QByteArray(QByteArray::number(QSIGNAL_CODE) + notice).constData());
        QVERIFY(announced.isValid());
        // Listens to the context the overlay was given and not to the overlay itself.
        QSignalSpy refreshed(f.model.shellContext(), &ShellContext::changed);
        if (notice.startsWith("composer")) {
            f.model.chatComposer()->setComposerText(QStringLiteral("A draft"));
        } else {
            QVERIFY(!f.model.tasksController()->tasks().isEmpty());
            f.model.tasksController()->selectTask(f.model.tasksController()->tasks().constLast().id());
        }
        // Proves that the draft or the selection really changed; without it, a silent action would
        // pass as one that leaves the overlay alone.
        QVERIFY(!announced.isEmpty());
        // A change it shows, after it, is the barrier: exactly that one refreshes.
        f.model.setIsNotificationsPresented(true);
        // Had the draft or the task refreshed it as well, the count would be 2 here.
        QCOMPARE(refreshed.count(), 1);
    }
};

KAVLO_TEST(OverlayModelTest)

} // namespace OverlayModelSuite
#include "OverlayModelTest.moc"
