/*
 * Checks how the app model moves between screens, above all the request that opens the chat a task
 * was made from, which may sit in a workspace that is not open. The tests build a SourceHarness,
 * whose two wrappers go over the repositories before the model is made: one adds tasks to a
 * workspace's list, the other can hold a conversation call open. A source task has to be stored
 * before the bootstrap() that loads it; then the request is opened and runPendingTurns() carries
 * it to its end or to a held call. Selection, focus target, toast and selected workspace together
 * tell a finished request from one that was cut off.
 */
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloFeatures/Dashboard/Model/DashboardScreenContext.h"
#include "tests/KavloFeatures/Support/ForwardingTaskRepository.h"
#include "tests/KavloFeatures/Support/HeldConversationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace ModelNavigationSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// The preview tasks, plus tasks the test adds to a workspace's list.
class ListedTaskRepository final : public ForwardingTaskRepository {
public:
    using ForwardingTaskRepository::ForwardingTaskRepository;

    // Keyed by the workspace whose list shows the tasks, which need not be the one that stores
    // them. It may be filled after the model is made, as it is looked up anew on each read.
    QHash<QUuid, QList<Task>> extra;

    QCoro::Task<QList<Task>> tasks(QUuid workspaceID, std::stop_token stopToken = {}) override
    {
        // The stop token is handed on, so a caller that stops this list also asks the read beneath
        // it to stop.
        QCoro::Task<QList<Task>> reading = m_inner->tasks(workspaceID, std::move(stopToken));
        QList<Task> listed = co_await std::move(reading);
        // Looked up after the inner list is in, so a task added while that read is out is listed
        // too. A workspace without added tasks gets an empty list here and keeps the inner result
        // unchanged.
        listed.append(extra.value(workspaceID));
        co_return QList<Task>(listed);
    }
    //! The store's stream knows nothing of the added tasks: they are not its to tell of as gone.
    AsyncStream<TaskEvent> taskEvents(QUuid workspaceID, std::optional<QList<Task>> knownTasks = std::nullopt) override
    {
        // No known tasks and an empty list of them stay two different things for the inner stream:
        // without a list nothing is filtered, and a list that loses its last entry here is still
        // passed on as a list.
        if (knownTasks) {
            const QList<Task> added = extra.value(workspaceID);
            // Matched by id, so a copy whose title or status has changed since is dropped as well.
            // With A, B and X known and X added by the test, the inner stream is told of A and B.
            knownTasks->removeIf([&](const Task &task) {
                return std::any_of(
                    added.cbegin(), added.cend(), [&](const Task &extraTask) { return extraTask.id() == task.id(); });
            });
        }
        return m_inner->taskEvents(workspaceID, std::move(knownTasks));
    }
};

// The helpers below and the model go through the wrappers, as these take the place of the
// harness's own repositories. The typed pointers stay beside them so that tests can reach `extra`
// and `holds`.
struct SourceHarness : ModelHarness {
    std::shared_ptr<ListedTaskRepository> listed;
    std::shared_ptr<HeldConversationRepository> heldConversations;

    SourceHarness()
    {
        // Wrap first, replace second: the wrapper needs the repository that `tasks` held until now
        // as its inner one. The same order holds for the conversations.
        listed = std::make_shared<ListedTaskRepository>(tasks);
        tasks = listed;
        heldConversations = std::make_shared<HeldConversationRepository>(conversations);
        conversations = heldConversations;
    }

    //! A task made from a message: stored in `taskWorkspace`, listed in Kavlo Studio's tasks.
    QUuid addSourceTask(const QUuid &taskWorkspace, const QUuid &conversationID, std::optional<QUuid> messageID)
    {
        // A task needs a project of its own workspace, and first() needs a list that is not empty,
        // so `taskWorkspace` must have at least one project.
        const Project anyProject = syncWait(tasks->projects(taskWorkspace)).first();
        Task task = syncWait(
            tasks->createTask(TaskDraft(taskWorkspace, anyProject.id(), QStringLiteral("From chat"), QString(),
                std::nullopt, std::nullopt, TaskPriority::medium, TaskStatus::todo, {}, conversationID, messageID)));
        // A task stored in the open workspace is in its list already and would appear twice. One
        // stored elsewhere is added to that list but keeps its own workspace ID, so opening its
        // source has to leave the open workspace.
        if (taskWorkspace != Seed::kavloWorkspaceID)
            listed->extra[Seed::kavloWorkspaceID].append(task);
        return task.id();
    }

    // Takes the last entry of the page the repository returns. The conversation must have a
    // message, since last() may not be called on an empty list.
    QUuid firstMessage(const QUuid &conversationID)
    {
        return syncWait(conversations->messagesPage(conversationID, std::nullopt, 30)).messages.last().id();
    }
};

} // namespace

// Each slot makes its own harness and model, so no selection, toast or hold is carried from one
// test into the next.
class ModelNavigationTest : public QObject {
    Q_OBJECT

private slots:
    // The design conversation is selected and the task comes from the engineering one, so a
    // request that ran on after the move would show itself in the selection.
    void topLevelMovesEndASourceRequest()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const QUuid taskID
            = harness.addSourceTask(Seed::kavloWorkspaceID, Seed::engineeringConversationID, std::nullopt);
        // The task was stored after the first load, so the workspace is loaded a second time for
        // its list to hold the task.
        harness.bootstrap();
        model.selectConversation(Seed::designConversationID);
        model.taskSourceOpener()->open(taskID);
        model.navigateToTasks(); // before the request got its first turn
        runPendingTurns();
        // The request ran out its turns without moving the selection, focusing or falling back.
        QCOMPARE(model.selection(), SidebarSelection::tasks());
        QCOMPARE(model.pendingChatDeepLinkFocusTarget(), std::nullopt);
        // The task names no message. A request that reached its end would show the fallback toast
        // for that, so the absence of a toast tells that it stopped on the way.
        QCOMPARE(model.toasts()->toast(), std::nullopt);
    }

    // Two guards in turn: before bootstrap() even a valid conversation leaves the selection on the
    // dashboard, and afterwards an ID the workspace does not list does the same.
    void navigationOutsideTheReadyPhaseDoesNothing()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        model.navigateToTasks();
        model.selectConversation(Seed::designConversationID);
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
        harness.bootstrap();
        model.selectConversation(QUuid::createUuid()); // not a conversation of the workspace
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
    }

    // Task, conversation and message all belong to the open workspace, so this is the plain path,
    // with no workspace switch between the request and the focus.
    void aSourceMessageInTheOpenWorkspaceIsFocused()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        const QUuid messageID = harness.firstMessage(Seed::designConversationID);
        const QUuid taskID = harness.addSourceTask(Seed::kavloWorkspaceID, Seed::designConversationID, messageID);
        harness.bootstrap();
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::conversation(Seed::designConversationID));
        QCOMPARE(model.pendingChatDeepLinkFocusTarget(),
            std::optional(ChatDeepLinkFocusTarget::timeline(Seed::designConversationID, messageID)));
        QCOMPARE(model.toasts()->toast(), std::nullopt);

        // A finished request holds back no later one for the same task.
        model.navigateToDashboard();
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::conversation(Seed::designConversationID));
    }

    // Both rows cross into the other workspace. They differ in how the request ends there: on a
    // focused message, or on the toast for a task that names none.
    void aSourceRequestSurvivesTheInstallItsNavigationCauses_data()
    {
        QTest::addColumn<bool>("withMessage");
        QTest::newRow("message") << true;
        QTest::newRow("no message: fallback toast") << false;
    }

    // The request itself brings about the switch of workspace, and the install that follows must
    // not count as a move that ends it. The focus target has to outlast the install, and without a
    // message the fallback toast has to come after it.
    void aSourceRequestSurvivesTheInstallItsNavigationCauses()
    {
        QFETCH(bool, withMessage);
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        const std::optional<QUuid> messageID
            = withMessage ? std::optional(harness.firstMessage(Seed::orrinGeneralID)) : std::nullopt;
        const QUuid taskID = harness.addSourceTask(Seed::orrinWorkspaceID, Seed::orrinGeneralID, messageID);
        harness.bootstrap();
        // The starting point matters: with the first workspace open here, the other one being
        // selected below is the request's work.
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::kavloWorkspaceID));
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::orrinWorkspaceID));
        QCOMPARE(model.selection(), SidebarSelection::conversation(Seed::orrinGeneralID));
        if (withMessage) {
            QCOMPARE(model.pendingChatDeepLinkFocusTarget(),
                std::optional(ChatDeepLinkFocusTarget::timeline(Seed::orrinGeneralID, *messageID)));
            QCOMPARE(model.toasts()->toast(), std::nullopt);
        } else {
            // A missing toast is compared as an empty ToastState, so the test fails with a
            // readable title instead of reading an empty optional.
            QCOMPARE(
                model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Source message unavailable"));
            QCOMPARE(model.pendingChatDeepLinkFocusTarget(), std::nullopt);
        }
    }

    // A freshly made ID matches no stored message. The conversation opens all the same, and the
    // toast stands in for the focus target, which must not be left pending on a message that will
    // not appear.
    void aMissingSourceMessageShowsTheFallback()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        const QUuid taskID
            = harness.addSourceTask(Seed::kavloWorkspaceID, Seed::designConversationID, QUuid::createUuid());
        harness.bootstrap();
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::conversation(Seed::designConversationID));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).detail,
            QStringLiteral("Opened the conversation, but the exact source message could not be found."));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).dismissBehavior, ToastDismissBehavior::after(6s));
        QCOMPARE(model.pendingChatDeepLinkFocusTarget(), std::nullopt);
    }

    // The load of the other workspace is stopped at its members read and then made to fail, which
    // gives a moment to see the focus target set and then a moment to see it withdrawn.
    void aFailedLoadOfTheTasksWorkspaceClearsTheTarget()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        const QUuid messageID = harness.firstMessage(Seed::orrinGeneralID);
        const QUuid taskID = harness.addSourceTask(Seed::orrinWorkspaceID, Seed::orrinGeneralID, messageID);
        harness.bootstrap();
        // The hold is set after bootstrap(), or the first workspace's own load would be caught by
        // it and the model would not get ready.
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        QVERIFY(model.pendingChatDeepLinkFocusTarget().has_value()); // set while navigating
        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->fail(KavloError(QStringLiteral("Gone.")));
        runPendingTurns();
        // The target names a conversation of the workspace that failed to open. Left in place, it
        // would wait on a chat that the workspace still open does not have.
        QCOMPARE(model.pendingChatDeepLinkFocusTarget(), std::nullopt);
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::kavloWorkspaceID));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, QStringLiteral("Workspace reload failed"));
    }

    // The user moves on while the source's workspace still loads: the load's reads stop, and
    // neither the workspace nor the conversation it was going to open replaces what they chose.
    void aMoveWhileTheSourcesWorkspaceLoadsStopsTheLoad_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("dashboard") << QStringLiteral("dashboard");
        QTest::newRow("a conversation") << QStringLiteral("conversation");
        QTest::newRow("another task's source") << QStringLiteral("source");
    }

    void aMoveWhileTheSourcesWorkspaceLoadsStopsTheLoad()
    {
        QFETCH(QString, move);
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        const QUuid messageID = harness.firstMessage(Seed::orrinGeneralID);
        const QUuid taskID = harness.addSourceTask(Seed::orrinWorkspaceID, Seed::orrinGeneralID, messageID);
        // This task names no message, so its own request ends in the fallback toast. That is why
        // the last checks rule out one toast title and do not ask for no toast at all.
        const QUuid localTaskID
            = harness.addSourceTask(Seed::kavloWorkspaceID, Seed::engineeringConversationID, std::nullopt);
        harness.bootstrap();
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        const std::shared_ptr<HeldAnswer<Done>> members
            = harness.workspaces->holds.next(QStringLiteral("workspaceMembers"));
        // Without a held read the load would not be under way, and the move below would interrupt
        // nothing.
        QVERIFY(members);

        // The dashboard is also what a fresh bootstrap() selects, so in that row the check is that
        // the stopped load does not replace it. The other two rows expect a conversation of the
        // open workspace.
        SidebarSelection expected = SidebarSelection::dashboard();
        if (move == QLatin1String("dashboard")) {
            model.navigateToDashboard();
        } else if (move == QLatin1String("conversation")) {
            model.selectConversation(Seed::designConversationID);
            expected = SidebarSelection::conversation(Seed::designConversationID);
        } else {
            model.taskSourceOpener()->open(localTaskID);
            expected = SidebarSelection::conversation(Seed::engineeringConversationID);
        }
        runPendingTurns();

        // The held read was stopped, not left to answer into a load nobody waits for.
        QVERIFY(members->isOpen());
        QCOMPARE(model.selectedWorkspaceID(), std::optional<QUuid>(Seed::kavloWorkspaceID));
        QCOMPARE(model.selection(), expected);
        QCOMPARE(model.pendingChatDeepLinkFocusTarget(), std::nullopt);
        const QString toast = model.toasts()->toast().value_or(ToastState {}).title;
        // A load stopped by the user's own move is not a failure, so it must not be reported as
        // one, neither here nor in the bootstrap error below.
        QVERIFY2(toast != QLatin1String("Workspace reload failed"), qPrintable(toast));
        QCOMPARE(model.bootstrapErrorMessage(), std::nullopt);
    }

    // A request that is cut off while its lookup of the source message is out cancels the lookup:
    // what the lookup brings back afterwards is merged nowhere, least of all into the chat data of
    // a workspace that does not list the message's conversation.
    void aRequestCutOffCancelsItsLookup_data()
    {
        // The rows differ in when the cut comes: three while the other workspace is still loading,
        // the last one after it has opened.
        QTest::addColumn<QString>("end");
        QTest::newRow("a move while the workspace loads") << QStringLiteral("dashboard");
        QTest::newRow("another task's source while the workspace loads") << QStringLiteral("source");
        QTest::newRow("the workspace fails to load") << QStringLiteral("failedLoad");
        QTest::newRow("a switch of workspace once it is open") << QStringLiteral("switch");
    }

    void aRequestCutOffCancelsItsLookup()
    {
        QFETCH(QString, end);
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        const QUuid messageID = harness.firstMessage(Seed::orrinGeneralID);
        const QUuid taskID = harness.addSourceTask(Seed::orrinWorkspaceID, Seed::orrinGeneralID, messageID);
        // Unlike in the test before, the local task has a message. The request that cuts the first
        // one off then ends in a focus target of its own, which the last checks can tell from the
        // cancelled one.
        const QUuid localMessageID = harness.firstMessage(Seed::engineeringConversationID);
        const QUuid localTaskID
            = harness.addSourceTask(Seed::kavloWorkspaceID, Seed::engineeringConversationID, localMessageID);
        harness.bootstrap();
        // In the "switch" row the members read is not held, so the other workspace opens while the
        // lookup is still out. In the other rows the load waits at that read and the first
        // workspace stays selected.
        const bool whileLoading = end != QLatin1String("switch");
        if (whileLoading)
            harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        harness.heldConversations->holds.held.insert(QStringLiteral("sourceLookupMessage"));
        model.taskSourceOpener()->open(taskID);
        runPendingTurns();
        const std::shared_ptr<HeldAnswer<Done>> lookup
            = harness.heldConversations->holds.next(QStringLiteral("sourceLookupMessage"));
        // In the rows that hold the members read, a lookup here shows that the request asks for
        // the message without waiting for the workspace to finish loading.
        QVERIFY(lookup);
        QCOMPARE(
            model.selectedWorkspaceID(), std::optional(whileLoading ? Seed::kavloWorkspaceID : Seed::orrinWorkspaceID));

        if (end == QLatin1String("dashboard")) {
            model.navigateToDashboard();
        } else if (end == QLatin1String("source")) {
            model.taskSourceOpener()->open(localTaskID);
        } else if (end == QLatin1String("failedLoad")) {
            harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))
                ->fail(KavloError(QStringLiteral("Gone.")));
        } else {
            model.workspaceAdministration()->switchWorkspace(Seed::kavloWorkspaceID);
        }
        runPendingTurns();
        // The rows meet again here: the first workspace was either not left or has been switched
        // back to. The conversation is not in its chat data, so a message merged from now on would
        // land in the wrong workspace.
        QCOMPARE(model.selectedWorkspaceID(), std::optional(Seed::kavloWorkspaceID));
        QVERIFY(!model.chat().conversations()->find(Seed::orrinGeneralID));

        // The backend answers the lookup late.
        lookup->answer({});
        runPendingTurns();
        // There may be no timeline at all for the conversation. That passes just as well as a
        // timeline without the message.
        const MessageTimeline *merged = model.chat().messages(Seed::orrinGeneralID);
        QVERIFY2(!merged || !merged->find(messageID), "the cancelled lookup merged the message into the chat data");
        // Only the request that cut it off, if any, focuses a message.
        QCOMPARE(model.pendingChatDeepLinkFocusTarget(),
            end == QLatin1String("source")
                ? std::optional(ChatDeepLinkFocusTarget::timeline(Seed::engineeringConversationID, localMessageID))
                : std::nullopt);
        // A cancelled lookup has found nothing, but that does not mean the message is gone, so the
        // toast for a missing message must stay away.
        QVERIFY(model.toasts()->toast().value_or(ToastState {}).title != QLatin1String("Source message unavailable"));
    }

    // The generation follows real changes of the selected task: setting the ID that is already
    // selected leaves it as it was, clearing the selection raises it by one. The email field
    // behaves alike and signals once for two equal values.
    void followUpsRunOnEveryAssignment()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        const QUuid selected = *model.tasksController()->selectedTaskID(); // the install selected the first task
        const int generation = model.tasksController()->selectedTaskSupplementalLoadGeneration();
        model.tasksController()->setSelectedTaskID(selected);
        QCOMPARE(model.tasksController()->selectedTaskSupplementalLoadGeneration(), generation);
        model.tasksController()->setSelectedTaskID(std::nullopt);
        QCOMPARE(model.tasksController()->selectedTaskSupplementalLoadGeneration(), generation + 1);

        QSignalSpy emails(model.authenticationForm(), &AuthenticationForm::authEmailChanged);
        model.authenticationForm()->setAuthEmail(QStringLiteral("a@b.c"));
        model.authenticationForm()->setAuthEmail(QStringLiteral("a@b.c"));
        QCOMPARE(emails.count(), 1);
    }

    void everyPartPropertyReadsThroughTheMetaObject()
    {
        // What the screens bind to must be readable without knowing the C++ type, and tell them
        // when it changes: the parts the model hands out, and the parts they expose in turn.
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QList<QObject *> objects { model.authenticationForm(), model.profileDraftForm(), model.workspaceSearch(),
            model.tasksController(), model.workspaceSetup(), model.workspaceAdministration(), model.chatComposer(),
            model.chatSheets(), model.chatDownloads(), model.chatArchive(), model.chatTimeline(),
            model.workspaceNotifications() };
        // The list grows while it is walked, so the size is read again on each turn and the parts
        // found on the way are visited too. Going by index matters, since append() may move the
        // storage and break iterators. The contains() check below ends the walk even where parts
        // point at each other.
        for (int at = 0; at < objects.size(); ++at) {
            QObject *object = objects.at(at);
            QVERIFY(object);
            const QMetaObject *meta = object->metaObject();
            // Starts at the properties the class itself declares and leaves out inherited ones,
            // such as QObject's objectName.
            for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
                const QMetaProperty property = meta->property(index);
                const QVariant value = property.read(object);
                QVERIFY2(value.isValid(), property.name());
                // A constant property needs no signal, because a binding to it has nothing to
                // follow. Any other one without a signal would leave a screen showing the old
                // value.
                QVERIFY2(property.hasNotifySignal() || property.isConstant(), property.name());
                if (property.isConstant() && value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
                    QObject *part = value.value<QObject *>();
                    // A part may be null and is then passed over. Item models are left out of the
                    // walk, since views read them through roles and rows and not through
                    // properties.
                    if (part && !qobject_cast<QAbstractItemModel *>(part) && !objects.contains(part))
                        objects.append(part);
                }
            }
        }
    }

    // The expected conversation is taken from the model's own list and not from a fixed ID, so the
    // test holds whatever order the list has. Opening it also has to leave it with no unread
    // messages.
    void theDashboardOpensTheFirstConversation()
    {
        SourceHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QVERIFY(model.dashboardScreenContext()->canOpenChatFromDashboard());
        model.dashboardScreenContext()->openChatFromDashboard();
        QCOMPARE(model.selection(),
            SidebarSelection::conversation(model.chat().conversations()->conversations().first().id()));
        QCOMPARE(model.chat().conversations()->conversations().first().unreadCount, 0);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, here outside the
// namespace.
KAVLO_TEST(ModelNavigationTest)

} // namespace ModelNavigationSuite
#include "ModelNavigationTest.moc"
