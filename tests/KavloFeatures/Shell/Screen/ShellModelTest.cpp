#include "KavloFeatures/Shell/Screen/ShellModel.h"

#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloFeatures/Dashboard/Screen/DashboardScreenModel.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ShellModelSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

using Kind = SidebarListRow::Kind;

//! The sidebar's rows of one kind, in order.
QList<SidebarListRow> rowsOfKind(const SidebarRows &rows, Kind kind)
{
    QList<SidebarListRow> out;
    for (const SidebarListRow &row : rows.rows()) {
        if (row.kind == kind)
            out.append(row);
    }
    return out;
}

QStringList titles(const QList<SidebarListRow> &rows)
{
    QStringList out;
    for (const SidebarListRow &row : rows)
        out.append(row.title);
    return out;
}

//! The row of the sidebar that shows `conversationID`; -1 for none.
int rowOf(const SidebarRows &rows, const QUuid &conversationID)
{
    for (qsizetype row = 0; row < rows.rows().size(); ++row) {
        if (rows.rows().at(row).conversationID == conversationID)
            return int(row);
    }
    return -1;
}

SidebarListRow row(const char *id, const char *title, qint64 badge, bool selected = false)
{
    SidebarListRow row
        = SidebarListRow::conversation(Kind::channel, QUuid::fromString(QLatin1String(id)), QString::fromLatin1(title));
    row.badge = badge;
    row.isSelected = selected;
    return row;
}

// Every value the shell shows, rows included, for comparing two shells.
QVariantMap snapshot(ShellModel &shell)
{
    QVariantMap values;
    const QMetaObject &meta = ShellModel::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.metaType().flags() & QMetaType::PointerToQObject)
            continue;
        values.insert(QString::fromLatin1(property.name()), property.read(&shell));
    }
    QVariantList list;
    for (const SidebarListRow &row : shell.sidebarRows()->rows())
        list.append(QVariantList { int(row.kind), row.conversationID, row.title, row.subtitle, row.hasSubtitle,
            row.badge, row.isSelected, row.isEnabled });
    values.insert(QStringLiteral("sidebarRows"), list);
    values.insert(QStringLiteral("currentRow"), shell.sidebarRows()->currentRow());
    return values;
}

// One model operation of a shell test: what it does, starting from a bootstrapped model.
using ModelOperation = std::function<void(KavloAppModel &)>;

} // namespace

} // namespace ShellModelSuite

Q_DECLARE_METATYPE(ShellModelSuite::ModelOperation)

namespace ShellModelSuite {

class ShellModelTest final : public QObject {
    Q_OBJECT

private slots:
    // The sidebar's "Due" counter and the dashboard's tile are the task side's count, on the
    // model's clock: a week on, by the model's time, more of the workspace's tasks are due.
    void theDueCountersFollowTheModelsClock()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        const auto counters = [&model] {
            ShellModel shell;
            shell.setContext(model.shellContext());
            DashboardScreenModel dashboard;
            dashboard.setContext(model.dashboardScreenContext());
            QString tile;
            for (const QVariant &metric : dashboard.snapshot().value(QStringLiteral("metrics")).toList()) {
                if (metric.toMap().value(QStringLiteral("title")) == QStringLiteral("Due Soon"))
                    tile = metric.toMap().value(QStringLiteral("value")).toString();
            }
            return QStringList { shell.sidebar().value(QStringLiteral("dueSoonTaskCount")).toString(), tile };
        };
        const TasksController &tasks = *model.tasksController();
        const int before = tasks.dueSoonTaskCount();
        QCOMPARE(counters(), QStringList(2, QString::number(before)));

        harness.clock->advance(std::chrono::days(7));
        const int after = tasks.dueSoonTaskCount();
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        QCOMPARE(counters(), QStringList(2, QString::number(after)));
    }

    // A destination chosen away from the screens (a notification, a search result, a push route) is
    // announced once it is shown, after the selection it made, so the window puts the keys on the
    // item it opened: also another task of the tasks screen already shown. The screens' own moves
    // (the sidebar's) announce nothing, nor does a route whose workspace could not be opened.
    void aDestinationOpenedFromElsewhereIsAnnouncedOnceShown_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("announced");
        QTest::newRow("a conversation") << QStringLiteral("conversation") << 1;
        QTest::newRow("another task of the tasks screen") << QStringLiteral("task") << 1;
        QTest::newRow("the dashboard") << QStringLiteral("dashboard") << 1;
        QTest::newRow("the settings") << QStringLiteral("settings") << 1;
        QTest::newRow("the sidebar's dashboard") << QStringLiteral("sidebar") << 0;
        QTest::newRow("a workspace not open to the user") << QStringLiteral("closed workspace") << 0;
    }
    void aDestinationOpenedFromElsewhereIsAnnouncedOnceShown()
    {
        QFETCH(QString, destination);
        QFETCH(int, announced);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        TasksController &tasks = *model.tasksController();
        tasks.selectTask(tasks.tasks().constFirst().id());
        ShellModel shell;
        shell.setContext(model.shellContext());
        QStringList order;
        connect(&shell, &ShellModel::selectionChanged, this, [&] { order.append(QStringLiteral("selection")); });
        connect(&tasks, &TasksController::selectedTaskIDChanged, this, [&] { order.append(QStringLiteral("task")); });
        connect(&shell, &ShellModel::destinationOpened, this, [&] { order.append(QStringLiteral("opened")); });

        if (destination == QLatin1String("sidebar")) {
            shell.navigateToDashboard();
        } else {
            const std::map<QString, SearchResultDestination> targets {
                { QStringLiteral("conversation"),
                    SearchResultDestination::conversation(Seed::engineeringConversationID) },
                { QStringLiteral("task"), SearchResultDestination::task(tasks.tasks().constLast().id()) },
                { QStringLiteral("dashboard"), SearchResultDestination::dashboard() },
                { QStringLiteral("settings"), SearchResultDestination::settings() },
                { QStringLiteral("closed workspace"), SearchResultDestination::task(tasks.tasks().constLast().id()) },
            };
            const QUuid workspace
                = destination == QLatin1String("closed workspace") ? QUuid::createUuid() : Seed::kavloWorkspaceID;
            QCOMPARE(syncWait(model.navigate(targets.at(destination), workspace)), announced == 1);
        }
        runPendingTurns();
        QCOMPARE(order.count(QStringLiteral("opened")), announced);
        if (announced) {
            // After what it showed.
            QCOMPARE(order.size(), 2);
            QCOMPARE(order.constLast(), QStringLiteral("opened"));
        }
    }

    void followsTheModelIntoTheWorkspace()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        ShellModel shell;
        QAbstractItemModelTester rowsTester(shell.sidebarRows());
        shell.setContext(model.shellContext());
        QCOMPARE(shell.appPhase(), QStringLiteral("bootstrapping"));
        QCOMPARE(shell.rootContent(), QStringLiteral("workspaceShell"));
        QCOMPARE(shell.menuEnabled().value(QStringLiteral("showDashboard")), QVariant(false));

        harness.bootstrap();
        QCOMPARE(shell.appPhase(), QStringLiteral("ready"));
        QCOMPARE(shell.rootContent(), QStringLiteral("workspaceShell"));
        const QVariantMap sidebar = shell.sidebar();
        QCOMPARE(sidebar.value(QStringLiteral("workspaceName")).toString(), QStringLiteral("Kavlo Studio"));
        QCOMPARE(sidebar.value(QStringLiteral("showsWorkspacePicker")), QVariant(true));
        QCOMPARE(shell.workspaceItems().size(), model.workspaces().size());
        QCOMPARE(shell.workspaceItems().value(shell.workspacePickerIndex()).toMap().value(QStringLiteral("id")),
            QVariant(Seed::kavloWorkspaceID.toString(QUuid::WithoutBraces)));

        // Counters and rows come from the model's conversations and tasks.
        qint64 unread = 0;
        QStringList channels;
        qsizetype directMessages = 0;
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            unread += conversation.unreadCount;
            if (conversation.kind == ConversationKind::channel)
                channels.append(conversation.name);
            else
                ++directMessages;
        }
        QVERIFY(!channels.isEmpty());
        QVERIFY(directMessages > 0);
        QCOMPARE(sidebar.value(QStringLiteral("unreadConversationCount")).toString(), QString::number(unread));
        QCOMPARE(titles(rowsOfKind(*shell.sidebarRows(), Kind::channel)), channels);
        QCOMPARE(rowsOfKind(*shell.sidebarRows(), Kind::directMessage).size(), directMessages);
        // Direct messages are titled by the other participant, never by the fallback.
        for (const QString &title : titles(rowsOfKind(*shell.sidebarRows(), Kind::directMessage)))
            QVERIFY2(!title.isEmpty() && title != QStringLiteral("Direct message"), qPrintable(title));
        // The three groups in order, each with its fixed rows: the page shown (the dashboard) is the
        // current row.
        QStringList kinds;
        for (const SidebarListRow &row : shell.sidebarRows()->rows()) {
            const QString name = row.section() + QLatin1Char(':') + row.objectName().section(QLatin1Char('-'), 0, 0);
            if (kinds.isEmpty() || kinds.constLast() != name)
                kinds.append(name);
        }
        QCOMPARE(kinds,
            (QStringList { QStringLiteral("Overview:dashboardRow"), QStringLiteral("Overview:tasksRow"),
                QStringLiteral("Channels:newChannelRow"), QStringLiteral("Channels:conversationRow"),
                QStringLiteral("Direct Messages:newDirectMessageRow"),
                QStringLiteral("Direct Messages:conversationRow"), QStringLiteral("Direct Messages:settingsRow") }));
        QCOMPARE(shell.sidebarRows()->currentRow(), 0);
        QVERIFY(shell.sidebarRows()->rows().at(0).isSelected);
        qsizetype open = 0;
        for (const Task &task : model.tasksController()->tasks())
            open += task.status == TaskStatus::done ? 0 : 1;
        QCOMPARE(sidebar.value(QStringLiteral("tasksSubtitle")).toString(),
            QString::number(open) + QStringLiteral(" open items"));

        // The demo member owns this workspace: every command is open to them.
        QCOMPARE(sidebar.value(QStringLiteral("newChannelSubtitle")).toString(), QStringLiteral("Create a channel"));
        for (const QVariant &enabled : shell.menuEnabled())
            QCOMPARE(enabled, QVariant(true));
    }

    // Bindings listen to the group they read: a change must reach its own group's signal, and only
    // that group's, or the window shows stale values (or re-evaluates everything on every change).
    void eachChangeIsAnnouncedByItsOwnGroup()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        ShellModel shell;
        shell.setContext(model.shellContext());
        QSignalSpy phase(&shell, &ShellModel::appPhaseChanged);
        QSignalSpy root(&shell, &ShellModel::rootContentChanged);
        QSignalSpy sidebar(&shell, &ShellModel::sidebarChanged);
        QSignalSpy density(&shell, &ShellModel::densityChanged);
        QSignalSpy selection(&shell, &ShellModel::selectionChanged);
        QSignalSpy any(&shell, &ShellModel::stateChanged);
        harness.bootstrap();
        QVERIFY(phase.count() > 0);
        QVERIFY(sidebar.count() > 0);
        QVERIFY(any.count() > 0);
        QCOMPARE(root.count(), 0); // the shell both before and after
        const QList<QSignalSpy *> spies { &phase, &root, &sidebar, &density, &selection, &any };
        for (QSignalSpy *spy : spies)
            spy->clear();

        model.setCompactSidebarEnabled(!model.compactSidebarEnabled());
        QCOMPARE(density.count(), 1);
        QCOMPARE(shell.compactSidebarEnabled(), model.compactSidebarEnabled());
        QCOMPARE(any.count(), 1);
        QCOMPARE(phase.count() + root.count() + sidebar.count() + selection.count(), 0);

        shell.navigateToTasks();
        QCOMPARE(selection.count(), 1);
        QCOMPARE(shell.selection(), QStringLiteral("tasks"));
        QCOMPARE(density.count(), 1);
    }

    // Each model signal recomputes only the values that read what it announces; after each operation
    // the values still equal those of a shell that recomputes everything from the same model, and
    // exactly the groups whose values moved are announced.
    void eachSignalRecomputesWhatReadsIt_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<ModelOperation>("prepare");
        QTest::addColumn<ModelOperation>("operation");
        QTest::addColumn<QStringList>("announced");

        const ModelOperation nothing = [](KavloAppModel &) {};
        const ModelOperation signOut = [](KavloAppModel &model) {
            model.signOut();
            runPendingTurns();
        };
        QTest::newRow("compact sidebar") << false << nothing << ModelOperation([](KavloAppModel &model) {
            model.setCompactSidebarEnabled(true);
        }) << QStringList { QStringLiteral("density") };
        QTest::newRow("tasks screen") << false << nothing
                                      << ModelOperation([](KavloAppModel &model) { model.navigateToTasks(); })
                                      << QStringList { QStringLiteral("selection") };
        // Opening an unread conversation marks it read: the conversation list announces that, and the
        // unread counter follows.
        QTest::newRow("unread conversation") << false << nothing << ModelOperation([](KavloAppModel &model) {
            QUuid unread;
            for (const Conversation &conversation : model.chat().conversations()->conversations()) {
                if (conversation.unreadCount > 0)
                    unread = conversation.id();
            }
            QVERIFY(!unread.isNull());
            model.selectConversation(unread);
            runPendingTurns();
        }) << QStringList { QStringLiteral("selection"), QStringLiteral("sidebar") };
        QTest::newRow("another workspace") << false << nothing << ModelOperation([](KavloAppModel &model) {
            model.workspaceAdministration()->switchWorkspace(Seed::orrinWorkspaceID);
            runPendingTurns();
        })
                                           << QStringList { QStringLiteral("sidebar"), QStringLiteral("menuEnabled"),
                                                  QStringLiteral("workspaceItems") };
        QTest::newRow("sign out") << true << nothing << signOut
                                  << QStringList { QStringLiteral("rootContent"), QStringLiteral("appPhase"),
                                         QStringLiteral("failureGate"), QStringLiteral("sidebar"),
                                         QStringLiteral("menuEnabled"), QStringLiteral("workspaceItems") };
        QTest::newRow("typed e-mail") << true << signOut << ModelOperation([](KavloAppModel &model) {
            model.authenticationForm()->setAuthEmail(QStringLiteral("tovhal@kavlo.app"));
        }) << QStringList { QStringLiteral("authenticationGate"), QStringLiteral("authenticationFields") };
        QTest::newRow("preview data") << true << signOut << ModelOperation([](KavloAppModel &model) {
            model.usePreviewFallback();
            runPendingTurns();
        })
                                      << QStringList { QStringLiteral("rootContent"), QStringLiteral("appPhase"),
                                             QStringLiteral("authenticationGate"), QStringLiteral("failureGate"),
                                             QStringLiteral("sidebar"), QStringLiteral("menuEnabled"),
                                             QStringLiteral("workspaceItems") };
    }

    void eachSignalRecomputesWhatReadsIt()
    {
        QFETCH(bool, live);
        QFETCH(ModelOperation, prepare);
        QFETCH(ModelOperation, operation);
        QFETCH(QStringList, announced);
        ModelHarness harness;
        KavloAppModel &model
            = live ? harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true)) : harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        ShellModel shell;
        shell.setContext(model.shellContext());
        prepare(model);

        // One spy for each group's notification ("sidebarChanged" announces "sidebar").
        std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
        const QMetaObject &meta = ShellModel::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            const QString name = QString::fromLatin1(method.name());
            if (method.methodType() != QMetaMethod::Signal || name == QStringLiteral("stateChanged")
                || name == QStringLiteral("modelChanged"))
                continue;
            spies.emplace_back(
                name.chopped(7), std::make_unique<QSignalSpy>(&shell, QByteArray("2" + method.methodSignature())));
        }
        operation(model);
        if (QTest::currentTestFailed())
            return;

        QStringList heard;
        for (const auto &[group, spy] : spies) {
            if (!spy->isEmpty())
                heard.append(group);
        }
        heard.sort();
        announced.sort();
        QCOMPARE(heard, announced);

        ShellModel full;
        full.setContext(model.shellContext());
        QCOMPARE(snapshot(shell), snapshot(full));
    }

    void selectingAConversationMarksOneRow()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        ShellModel shell;
        shell.setContext(model.shellContext());
        harness.bootstrap();
        SidebarRows &rows = *shell.sidebarRows();
        QAbstractItemModelTester tester(&rows);
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);

        const QUuid second = rowsOfKind(rows, Kind::channel).at(1).conversationID;
        const int secondRow = rowOf(rows, second);
        shell.selectConversation(second.toString(QUuid::WithoutBraces));
        runPendingTurns();
        QCOMPARE(shell.selection(), QStringLiteral("conversation"));
        QCOMPARE(rowOf(rows, second), secondRow);
        QVERIFY(rows.rows().at(secondRow).isSelected);
        QCOMPARE(rows.currentRow(), secondRow);
        QCOMPARE(resets.count(), 0);
        // The selected row changes, and the dashboard's row it leaves; no other row is touched.
        QVERIFY(!changes.isEmpty());
        QSet<int> touched;
        for (const QList<QVariant> &change : std::as_const(changes)) {
            const auto from = change.at(0).value<QModelIndex>();
            const auto to = change.at(1).value<QModelIndex>();
            QCOMPARE(from.row(), to.row());
            touched.insert(from.row());
        }
        QCOMPARE(touched, (QSet<int> { 0, secondRow }));

        shell.selectConversation(QStringLiteral("not-a-uuid"));
        runPendingTurns();
        QVERIFY(rows.rows().at(secondRow).isSelected);
    }

    // Opening a conversation marks it read: its badge and the sidebar's unread total drop at
    // once, for a direct message as for a channel (whether or not a notification points at it).
    void openingAConversationClearsItsBadgeAtOnce_data()
    {
        QTest::addColumn<QUuid>("conversationID");
        QTest::addColumn<bool>("isChannel");
        QTest::newRow("channel") << Seed::designConversationID << true;
        QTest::newRow("direct message") << Seed::lennaDMID << false;
    }
    void openingAConversationClearsItsBadgeAtOnce()
    {
        QFETCH(QUuid, conversationID);
        QFETCH(bool, isChannel);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        ShellModel shell;
        shell.setContext(model.shellContext());
        harness.bootstrap();
        runPendingTurns();
        const Kind kind = isChannel ? Kind::channel : Kind::directMessage;
        const auto badgeOf = [&] {
            for (const SidebarListRow &row : rowsOfKind(*shell.sidebarRows(), kind)) {
                if (row.conversationID == conversationID)
                    return row.badge;
            }
            return qint64(-2);
        };
        const auto unreadTotal
            = [&] { return shell.sidebar().value(QStringLiteral("unreadConversationCount")).toString().toLongLong(); };
        const qint64 badge = badgeOf();
        QVERIFY(badge > 0);
        const qint64 total = unreadTotal();

        shell.selectConversation(conversationID.toString(QUuid::WithoutBraces));
        QCOMPARE(badgeOf(), qint64(-1));
        QCOMPARE(unreadTotal(), total - badge);
        runPendingTurns();
        QCOMPARE(badgeOf(), qint64(-1));
        QCOMPARE(unreadTotal(), total - badge);
    }

    void workspacePickerSwitchesThroughTheModel()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        ShellModel shell;
        shell.setContext(model.shellContext());
        harness.bootstrap();

        shell.switchWorkspace(Seed::orrinWorkspaceID.toString(QUuid::WithoutBraces));
        QCOMPARE(model.selectedWorkspaceID(), std::optional(Seed::kavloWorkspaceID)); // the model commits it
        runPendingTurns();
        QCOMPARE(model.selectedWorkspaceID(), std::optional(Seed::orrinWorkspaceID));
        QCOMPARE(shell.sidebar().value(QStringLiteral("workspaceName")).toString(), QStringLiteral("Orrin IT"));
        QCOMPARE(shell.workspaceItems().value(shell.workspacePickerIndex()).toMap().value(QStringLiteral("name")),
            QVariant(QStringLiteral("Orrin IT")));

        // A plain member there: "New channel" is shown disabled and its menu command is off.
        QCOMPARE(shell.sidebar().value(QStringLiteral("canCreateChannels")), QVariant(false));
        QCOMPARE(
            shell.sidebar().value(QStringLiteral("newChannelSubtitle")).toString(), QStringLiteral("Owner/admin only"));
        QCOMPARE(shell.menuEnabled().value(QStringLiteral("newChannel")), QVariant(false));
        QCOMPARE(shell.menuEnabled().value(QStringLiteral("newDirectMessage")), QVariant(true));
        shell.presentNewChannelComposer();
        shell.performMenuCommand(QStringLiteral("newChannel"));
        QVERIFY(!model.chatSheets()->presentedChatComposerSheet);
        shell.presentNewDirectMessageComposer();
        QVERIFY(model.chatSheets()->presentedChatComposerSheet);
    }

    void actionsOutsideReadyChangeNothing()
    {
        ModelHarness harness;
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
        ShellModel shell;
        shell.setContext(model.shellContext());
        harness.bootstrap();
        QCOMPARE(shell.rootContent(), QStringLiteral("authenticationGate"));

        shell.switchWorkspace(Seed::orrinWorkspaceID.toString(QUuid::WithoutBraces));
        shell.navigateToSettings();
        for (const MenuCommandInfo &info : MenuCommandRules::commands())
            shell.performMenuCommand(info.id);
        runPendingTurns();
        QCOMPARE(model.selectedWorkspaceID(), std::nullopt);
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
        QVERIFY(!model.workspaceSearch()->isSearchPresented());
        QVERIFY(!model.chatSheets()->presentedChatComposerSheet);
        for (const QVariant &enabled : shell.menuEnabled())
            QCOMPARE(enabled, QVariant(false));
    }

    void authenticationFieldsWriteTheModel()
    {
        ModelHarness harness;
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(false));
        ShellModel shell;
        shell.setContext(model.shellContext());
        harness.bootstrap();

        QCOMPARE(shell.authenticationGate().value(QStringLiteral("primaryEnabled")), QVariant(false));
        shell.setAuthEmail(QStringLiteral("  tovhal@kavlo.app "));
        shell.setAuthPassword(QStringLiteral("secret"));
        QCOMPARE(model.authenticationForm()->authEmail(), QStringLiteral("  tovhal@kavlo.app "));
        QCOMPARE(shell.authEmail(), model.authenticationForm()->authEmail());
        QCOMPARE(shell.authenticationGate().value(QStringLiteral("primaryEnabled")), QVariant(true));

        // Sign-up needs the confirmation too, so the same submit does nothing there.
        shell.chooseAuthenticationMode(QStringLiteral("signUp"));
        QCOMPARE(shell.authenticationMode(), QStringLiteral("signUp"));
        QCOMPARE(shell.authenticationGate().value(QStringLiteral("primaryEnabled")), QVariant(false));
        harness.auth->holds.held.insert(QStringLiteral("signUp"));
        shell.submitAuthentication();
        runPendingTurns();
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signUp")), 0);

        shell.chooseAuthenticationMode(QStringLiteral("bogus"));
        QCOMPARE(shell.authenticationMode(), QStringLiteral("signUp"));
        shell.chooseAuthenticationMode(QStringLiteral("signIn"));
        harness.auth->holds.held.insert(QStringLiteral("signIn"));
        shell.submitAuthentication();
        runPendingTurns();
        QCOMPARE(harness.auth->holds.count(QStringLiteral("signIn")), 1);
        QCOMPARE(shell.authenticationGate().value(QStringLiteral("primaryLoading")), QVariant(true));
    }

    void oneChangedConversationUpdatesOneRow()
    {
        SidebarRows rows;
        QAbstractItemModelTester tester(&rows);
        const QList<SidebarListRow> first {
            row("{00000000-0000-0000-0000-000000000001}", "general", -1),
            row("{00000000-0000-0000-0000-000000000002}", "design", 2),
            row("{00000000-0000-0000-0000-000000000003}", "ops", -1),
        };
        rows.replace(first);
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&rows, &QAbstractItemModel::rowsInserted);

        QList<SidebarListRow> bumped = first;
        bumped[1].badge = 3;
        rows.replace(bumped);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changes.first().at(2).value<QList<int>>(), QList<int> { SidebarRows::BadgeRole });
        QCOMPARE(rows.data(rows.index(1), SidebarRows::BadgeRole), QVariant(qint64(3)));

        rows.replace(bumped);
        QCOMPARE(changes.count(), 1);

        // A new conversation is one row inserted; the rows shown stay.
        bumped.append(row("{00000000-0000-0000-0000-000000000004}", "random", -1));
        rows.replace(bumped);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(rows.count(), 4);
    }

    // A teammate's message in the conversation at the bottom of its group moves that one row to the
    // group's top (its count changing), whatever the group's length; a batch that touches k
    // conversations moves and redraws at most k rows. The list of conversations is sorted once per
    // batch. No row is reset, inserted or removed.
    void aMessageMovesItsConversationsRowAlone_data()
    {
        QTest::addColumn<int>("touched");
        QTest::newRow("one message") << 1;
        QTest::newRow("a batch over three conversations") << 3;
    }
    void aMessageMovesItsConversationsRowAlone()
    {
        QFETCH(int, touched);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        for (int channel = 0; channel < 24; ++channel) {
            harness.store->createChannel(
                Seed::kavloWorkspaceID, ChannelDraft(QStringLiteral("channel-%1").arg(channel), QString(), false, {}));
            harness.clock->advance(std::chrono::minutes(1));
        }
        ShellModel shell;
        shell.setContext(model.shellContext());
        harness.bootstrap();
        runPendingTurns();
        SidebarRows &rows = *shell.sidebarRows();
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<SidebarListRow> channelsBefore = rowsOfKind(rows, Kind::channel);
        QVERIFY(channelsBefore.size() > 24);
        // The oldest channels, each written to by a teammate in turn: the last one written to ends on
        // top.
        QList<QUuid> written;
        for (int i = 0; i < touched; ++i)
            written.prepend(channelsBefore.at(channelsBefore.size() - 1 - i).conversationID);
        std::reverse(written.begin(), written.end());
        QList<QPersistentModelIndex> writtenRows;
        for (const QUuid &id : std::as_const(written))
            writtenRows.append(rows.index(rowOf(rows, id)));

        QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy sorted(model.chat().conversations(), &QAbstractItemModel::layoutChanged);
        QList<ConversationEvent> batch;
        for (qsizetype i = 0; i < written.size(); ++i) {
            harness.clock->advance(std::chrono::seconds(1));
            batch.append(ConversationEvent::messageCreated(Message(QUuid::createUuid(), written.at(i), Seed::lennaID,
                QStringLiteral("Here %1").arg(i), harness.clock->now(), 0, false, {}, {})));
        }
        model.chat().applyConversationEvents(batch);
        runPendingTurns();

        QCOMPARE(reset.count() + inserted.count() + removed.count(), 0);
        QCOMPARE(sorted.count(), 1);
        QVERIFY2(moved.count() <= touched, qPrintable(QString::number(moved.count())));
        QVERIFY(moved.count() > 0);
        QCOMPARE(changed.count(), touched);
        const QList<SidebarListRow> channelsAfter = rowsOfKind(rows, Kind::channel);
        for (qsizetype i = 0; i < written.size(); ++i) {
            const SidebarListRow &after = channelsAfter.at(written.size() - 1 - i);
            QCOMPARE(after.conversationID, written.at(i));
            const qint64 badgeBefore = channelsBefore.at(channelsBefore.size() - 1 - i).badge;
            QCOMPARE(after.badge, std::max<qint64>(badgeBefore, 0) + 1);
            QCOMPARE(writtenRows.at(i).row(), rowOf(rows, written.at(i)));
        }
        // The rows of every other channel keep their order.
        QList<QUuid> othersBefore;
        QList<QUuid> othersAfter;
        for (const SidebarListRow &row : channelsBefore) {
            if (!written.contains(row.conversationID))
                othersBefore.append(row.conversationID);
        }
        for (const SidebarListRow &row : channelsAfter) {
            if (!written.contains(row.conversationID))
                othersAfter.append(row.conversationID);
        }
        QCOMPARE(othersAfter, othersBefore);
    }
};

KAVLO_TEST(ShellModelTest)

} // namespace ShellModelSuite
#include "ShellModelTest.moc"
