// The chat screens' parts as the application model wires them: the composer sends through the
// engine, the row lists follow the selection, own typing runs on the model's clock, and a channel
// made from the sheet opens empty. Each part's own rules are tested with the part.

#include "KavloFeatures/Chat/Model/ConversationDisplayName.h"
#include "KavloFeatures/Chat/Screen/ChatScreenModel.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"
#include "tests/KavloFeatures/Support/ForwardingConversationRepository.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace ModelChatViewSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// The preview conversations, with every typing call recorded (and not passed on, so the store's
// typing events do not echo back).
class TypingRecordingRepository final : public ForwardingConversationRepository {
public:
    TypingRecordingRepository(std::shared_ptr<ConversationRepository> inner, std::shared_ptr<ManualClock> clock)
        : ForwardingConversationRepository(std::move(inner))
        , m_clock(std::move(clock))
    {
    }

    //! "1@2s": the state sent, then the seconds since `start`.
    QStringList typingTrace(Timestamp start) const { return m_trace.isEmpty() ? QStringList() : shifted(start); }
    void clearTrace() { m_trace.clear(); }

    QCoro::Task<> setTypingState(QUuid, QUuid, bool isTyping) override
    {
        m_trace.append({ isTyping, m_clock->now() });
        co_return;
    }

private:
    QStringList shifted(Timestamp start) const
    {
        QStringList trace;
        for (const auto &[isTyping, at] : m_trace)
            trace.append((isTyping ? u"1@"_qs : u"0@"_qs) + QString::number(double((at - start).count()) / 1e6) + u's');
        return trace;
    }

    std::shared_ptr<ManualClock> m_clock;
    QList<std::pair<bool, Timestamp>> m_trace;
};

struct ChatViewHarness : ModelHarness {
    std::shared_ptr<TypingRecordingRepository> recording;

    ChatViewHarness()
    {
        recording = std::make_shared<TypingRecordingRepository>(conversations, clock);
        conversations = recording;
    }

    //! A ready model in Kavlo Studio, with staging and deletion run inline.
    KavloAppModel &ready()
    {
        KavloAppModel &model = make();
        model.chatComposer()->setBackgroundRunner([](std::function<void()> job) { job(); });
        bootstrap();
        return model;
    }

    //! Moves virtual time on, letting started tasks run before and after.
    void wait(std::chrono::microseconds duration)
    {
        runPendingTurns();
        clock->advance(duration);
        runPendingTurns();
    }
};

QStringList bodies(const ChatMessageRowListModel &rows)
{
    QStringList texts;
    for (int row = 0; row < rows.rowCount(); ++row)
        texts.append(rows.rowAt(row).bodyText);
    return texts;
}

} // namespace

class ModelChatViewTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Screens select with the id of a row they read from the list itself; selecting marks the
    // conversation read, which republishes that list while the id is still in use.
    void anIdReadFromTheListSelectsItsConversation()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        const QList<Conversation> &listed = model.chat().conversations()->conversations();
        const auto unread = std::find_if(listed.cbegin(), listed.cend(),
            [](const Conversation &conversation) { return conversation.unreadCount > 0; });
        QVERIFY(unread != listed.cend());
        const QUuid expected = unread->id();

        model.selectConversation(unread->id());
        runPendingTurns();

        QCOMPARE(model.selection().conversationID(), std::optional<QUuid>(expected));
        QCOMPARE(model.chat().conversations()->conversations().size(), listed.size());
    }

    void theTimelineRowsFollowTheSelection()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        ChatMessageRowListModel &rows = *model.timelineRows();
        QCOMPARE(rows.rowCount(), 0);

        const QUuid design = Seed::designConversationID;
        model.selectConversation(design);
        runPendingTurns();
        // Newest first, the top-level messages the engine holds.
        QStringList expected;
        for (const Message &message : model.chat().messagesByConversation(design)) {
            if (!message.parentMessageID)
                expected.prepend(message.body);
        }
        QVERIFY(!expected.isEmpty());
        QCOMPARE(bodies(rows), expected);

        // The open thread's list follows the thread: a reply sent while it is open shows there,
        // not in the timeline.
        const QUuid rootID = rows.rowAt(0).id;
        QCOMPARE(model.threadRows()->rowCount(), 0);
        model.chat().openThread(rootID);
        runPendingTurns();
        QVERIFY(rows.rowAt(0).isOpenThread);
        const int heldReplies = model.threadRows()->rowCount();
        model.chatComposer()->setComposerText(u"On it"_qs);
        model.chatComposer()->sendMessage();
        runPendingTurns();
        QCOMPARE(model.threadRows()->rowCount(), heldReplies + 1);
        QCOMPARE(model.threadRows()->rowAt(0).bodyText, u"On it"_qs);
        QCOMPARE(bodies(rows), expected);

        model.selectConversation(Seed::engineeringConversationID);
        runPendingTurns();
        QCOMPARE(model.threadRows()->rowCount(), 0);
        QVERIFY(rows.rowCount() > 0);
        QCOMPARE(rows.rowAt(0).conversationID, Seed::engineeringConversationID);

        model.navigateToDashboard();
        runPendingTurns();
        QCOMPARE(rows.rowCount(), 0);
    }

    // The row lists the model hands the chat screen read from QML without warnings.
    void theRowListsAreReadableFromQml()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        model.selectConversation(Seed::designConversationID);
        runPendingTurns();
        QTest::failOnWarning(QRegularExpression(u".*"_qs));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            QtObject {
                required property QtObject timeline
                required property QtObject thread
                readonly property int rows: timeline.rowCount()
                readonly property int threadRows: thread.rowCount()
            })",
            QUrl());
        const std::unique_ptr<QObject> root(component.createWithInitialProperties(
            { { u"timeline"_qs, QVariant::fromValue(static_cast<QObject *>(model.timelineRows())) },
                { u"thread"_qs, QVariant::fromValue(static_cast<QObject *>(model.threadRows())) } }));
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("rows").toInt(), model.timelineRows()->rowCount());
        QVERIFY(root->property("rows").toInt() > 0);
        QCOMPARE(root->property("threadRows").toInt(), 0);
    }

    // The preview's first task was made from a message: that message's row names the task.
    void rowsNameTheTaskMadeFromTheirMessage()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        const QList<Task> stored = syncWait(harness.tasks->tasks(Seed::kavloWorkspaceID));
        const auto source = std::find_if(stored.cbegin(), stored.cend(),
            [](const Task &task) { return task.sourceMessageID && task.sourceConversationID; });
        QVERIFY(source != stored.cend());
        model.selectConversation(*source->sourceConversationID);
        runPendingTurns();
        const int row = model.timelineRows()->rowOf(*source->sourceMessageID);
        QVERIFY(row >= 0);
        QCOMPARE(model.timelineRows()->rowAt(row).linkedTaskTitle, std::optional(source->title));
    }

    // Two tasks made from one message: the open one names the message's row on the chat screen,
    // although the done one, due earlier, comes first in the task list (and was updated last).
    void aMessageWithSeveralTasksShowsTheOpenOne()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        const QUuid design = Seed::designConversationID;
        model.selectConversation(design);
        runPendingTurns();
        ChatScreenModel screen;
        screen.setContext(model.chatScreenContext());
        runPendingTurns();
        QAbstractItemModel *rows = screen.timelineRows();
        QVERIFY(rows && rows->rowCount() > 0);
        TasksController &tasks = *model.tasksController();
        const QModelIndex shown = rows->index(0, 0);
        const QUuid messageID = shown.data(ChatMessageRowListModel::IdRole).toUuid();
        QVERIFY(!shown.data(ChatMessageRowListModel::LinkedTaskTitleRole).isValid());
        QVERIFY(!tasks.taskBySourceMessageID(messageID));

        const Timestamp now = harness.clock->now();
        const auto madeFromTheMessage = [&](const QString &title, TaskStatus status, int dueInDays, int updatedAgo) {
            const Task &listed = tasks.tasks().constFirst();
            return Task(QUuid::createUuid(), listed.workspaceID(), listed.projectID, std::nullopt, title, QString(),
                status, TaskPriority::medium, std::nullopt, now + std::chrono::days(dueInDays), 0,
                now - std::chrono::hours(updatedAgo), design, messageID, {});
        };
        const Task done = madeFromTheMessage(u"Draft the release notes"_qs, TaskStatus::done, 1, 1);
        const Task open = madeFromTheMessage(u"Publish the release notes"_qs, TaskStatus::inProgress, 3, 5);
        tasks.upsertTaskLocally(done);
        tasks.upsertTaskLocally(open);
        runPendingTurns();
        const auto position = [&](const Task &task) {
            return std::find(tasks.tasks().cbegin(), tasks.tasks().cend(), task) - tasks.tasks().cbegin();
        };
        QVERIFY(position(done) < position(open));

        QCOMPARE(rows->index(0, 0).data(ChatMessageRowListModel::IdRole).toUuid(), messageID);
        QCOMPARE(rows->index(0, 0).data(ChatMessageRowListModel::LinkedTaskTitleRole).toString(), open.title);

        // Done too, and older: the task updated last names it now.
        Task finished = open;
        finished.status = TaskStatus::done;
        tasks.upsertTaskLocally(finished);
        runPendingTurns();
        QCOMPARE(rows->index(0, 0).data(ChatMessageRowListModel::LinkedTaskTitleRole).toString(), done.title);
    }

    // A changed task renders again only the rows that show it: moving a task no message shows
    // keeps every conversation's rows as they were, and renaming the task made from a message
    // refreshes that message's row while other conversations keep theirs.
    void aTaskChangeRefreshesOnlyTheRowsShowingIt()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        TasksController &tasks = *model.tasksController();
        const QList<Task> listed = tasks.tasks();
        const auto made = std::find_if(listed.cbegin(), listed.cend(),
            [](const Task &task) { return task.sourceMessageID && task.sourceConversationID; });
        QVERIFY(made != listed.cend());
        const QUuid linkedConversation = *made->sourceConversationID;
        QSet<QUuid> shownTaskIDs;
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            const MessageTimeline *timeline = model.chat().messages(conversation.id());
            for (qsizetype i = 0; timeline && i < timeline->size(); ++i) {
                if (timeline->at(i).linkedTaskID)
                    shownTaskIDs.insert(*timeline->at(i).linkedTaskID);
            }
        }
        const auto unshown = std::find_if(listed.cbegin(), listed.cend(),
            [&](const Task &task) { return !task.sourceMessageID && !shownTaskIDs.contains(task.id()); });
        QVERIFY(unshown != listed.cend());
        const auto otherConversation = std::find_if(model.chat().conversations()->conversations().cbegin(),
            model.chat().conversations()->conversations().cend(),
            [&](const Conversation &conversation) { return conversation.id() != linkedConversation; });
        QVERIFY(otherConversation != model.chat().conversations()->conversations().cend());
        const QUuid other = otherConversation->id();

        ChatTimelineRenderer &renderer = *model.chatTimeline();
        const auto show = [&](const QUuid &conversationID) {
            model.selectConversation(conversationID);
            runPendingTurns();
            QVERIFY(!renderer.selectedConversationDayGroups().isEmpty());
            QVERIFY(renderer.isConversationRenderStateCached(conversationID));
        };

        // The conversation with the task's message is shown: moving a task no row shows keeps its
        // rows; renaming the task refreshes the message's row.
        show(linkedConversation);
        const int row = model.timelineRows()->rowOf(*made->sourceMessageID);
        QVERIFY(row >= 0);
        QCOMPARE(model.timelineRows()->rowAt(row).linkedTaskTitle, std::optional(made->title));
        Task moved = *unshown;
        moved.status = moved.status == TaskStatus::done ? TaskStatus::todo : TaskStatus::done;
        tasks.upsertTaskLocally(moved);
        runPendingTurns();
        QCOMPARE(tasks.task(moved.id())->status, moved.status);
        QVERIFY(renderer.isConversationRenderStateCached(linkedConversation));
        Task renamed = *made;
        renamed.title = u"Ship the renamed build"_qs;
        tasks.upsertTaskLocally(renamed);
        runPendingTurns();
        const int renamedRow = model.timelineRows()->rowOf(*made->sourceMessageID);
        QVERIFY(renamedRow >= 0);
        QCOMPARE(model.timelineRows()->rowAt(renamedRow).linkedTaskTitle, std::optional(renamed.title));

        // Another conversation is shown: neither a move nor a rename of that task touches its rows.
        show(other);
        tasks.upsertTaskLocally(*unshown);
        runPendingTurns();
        QVERIFY(renderer.isConversationRenderStateCached(other));
        renamed.title = u"Ship the build again"_qs;
        tasks.upsertTaskLocally(renamed);
        runPendingTurns();
        QCOMPARE(tasks.task(renamed.id())->title, renamed.title);
        QVERIFY(renderer.isConversationRenderStateCached(other));
    }

    void sendingFromTheComposerStagesAndClearsIt()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        const QUuid design = Seed::designConversationID;
        model.selectConversation(design);
        runPendingTurns();
        QVERIFY(!model.chatComposer()->canSendMessageInSelectedConversation());

        QTemporaryDir picked;
        const QString path = picked.filePath(u"notes.txt"_qs);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("release notes");
        }
        QSignalSpy composerChanges(&model, &KavloAppModel::composerTextChanged);
        model.chatComposer()->importComposerAttachments({ QUrl::fromLocalFile(path) });
        runPendingTurns();
        QCOMPARE(model.chatComposer()->selectedComposerAttachmentDrafts().size(), 1);
        QVERIFY(model.chatComposer()->canSendMessageInSelectedConversation());
        QVERIFY(!composerChanges.isEmpty());
        const QUrl staged
            = model.chatComposer()->composerAttachmentDraftsByConversation().value(design).first().stagingFileURL;
        QVERIFY(QFile::exists(staged.toLocalFile()));
        QVERIFY(!staged.toLocalFile().startsWith(picked.path()));

        model.chatComposer()->setComposerText(u"  Shipping the build  "_qs);
        QCOMPARE(model.chatComposer()->composerText(), u"  Shipping the build  "_qs);
        model.chatComposer()->sendMessage();
        QCOMPARE(model.chatComposer()->composerText(), QString());
        QVERIFY(model.chatComposer()->selectedComposerAttachmentDrafts().isEmpty());
        QVERIFY(!model.chatComposer()->canSendMessageInSelectedConversation());
        runPendingTurns();
        const ChatRenderedMessageRow &sent = model.timelineRows()->rowAt(0);
        QCOMPARE(sent.bodyText, u"Shipping the build"_qs);
        QCOMPARE(sent.attachments.size(), 1);
        QCOMPARE(sent.attachments.first().title, u"notes.txt"_qs);

        harness.wait(1s);
        QCOMPARE(model.timelineRows()->rowAt(0).deliveryState.kind(), MessageDeliveryState::Kind::delivered);
        // The send no longer needs the staged copy.
        QVERIFY(!QFile::exists(staged.toLocalFile()));
    }

    // Own typing through the model: announced once, repeated every 2 s, ended after 3 s without a
    // change, and ended at once when the user leaves the conversation.
    void typingRunsOnTheModelsClock()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        model.selectConversation(Seed::designConversationID);
        runPendingTurns();
        harness.recording->clearTrace();
        const Timestamp start = harness.clock->now();

        model.chatComposer()->setComposerText(u"h"_qs);
        harness.wait(2s);
        model.chatComposer()->setComposerText(u"hi"_qs);
        harness.wait(2s);
        harness.wait(1s);
        QCOMPARE(
            harness.recording->typingTrace(start), (QStringList { u"1@0s"_qs, u"1@2s"_qs, u"1@4s"_qs, u"0@5s"_qs }));

        harness.recording->clearTrace();
        const Timestamp again = harness.clock->now();
        model.chatComposer()->setComposerText(u"hi there"_qs);
        runPendingTurns();
        model.navigateToDashboard();
        harness.wait(10s);
        QCOMPARE(harness.recording->typingTrace(again), (QStringList { u"1@0s"_qs, u"0@0s"_qs }));
        // The draft stays with its conversation.
        model.selectConversation(Seed::designConversationID);
        QCOMPARE(model.chatComposer()->composerText(), u"hi there"_qs);
    }

    // A channel made from the sheet is selected and shows an empty timeline with nothing older.
    void aNewChannelOpensEmpty()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        model.selectConversation(Seed::designConversationID);
        runPendingTurns();
        QVERIFY(model.timelineRows()->rowCount() > 0);

        model.chatSheets()->triggerNewChannelShortcut();
        ChatSheets &sheets = *model.chatSheets();
        QCOMPARE(sheets.presentedChatComposerSheet->kind(), ChatComposerSheet::Kind::newChannel);
        sheets.newChannelName = u"launch-room"_qs;
        sheets.createChannel();
        runPendingTurns();
        QVERIFY(!sheets.presentedChatComposerSheet);
        const std::optional<QUuid> created = model.selection().conversationID();
        QVERIFY(created && *created != Seed::designConversationID);
        QCOMPARE(model.chat().conversations()->find(*created)->name, u"launch-room"_qs);
        QVERIFY(model.chat().isFirstPageLoaded(*created));
        QCOMPARE(model.chat().messagePagination(*created), ConversationPaginationState());
        QCOMPARE(model.timelineRows()->rowCount(), 0);
    }

    // Archiving the open channel through the model: the screen goes back to the dashboard, the
    // reload drops the channel, the toast names it, and the shared busy flag clears.
    void archivingTheOpenChannelReloadsWithoutIt()
    {
        ChatViewHarness harness;
        KavloAppModel &model = harness.ready();
        const QUuid engineering = Seed::engineeringConversationID;
        model.selectConversation(engineering);
        runPendingTurns();
        const std::optional<QUuid> me = model.currentUser() ? std::optional(model.currentUser()->id()) : std::nullopt;
        const QString name = conversationDisplayName(
            *model.chat().conversations()->find(engineering), me, model.workspaceAdministration()->membersByID());

        model.chatArchive()->archiveChannel(engineering);
        model.chatArchive()->archiveChannel(Seed::designConversationID); // refused while busy
        runPendingTurns();
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
        QVERIFY(!model.chat().conversations()->find(engineering));
        QVERIFY(model.chat().conversations()->find(Seed::designConversationID));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, u"Channel archived"_qs);
        QCOMPARE(model.toasts()->toast()->detail, name + u" moved to archived channels."_qs);
        QVERIFY(model.timelineRows()->rowCount() == 0);

        // Not busy any more: the next change goes ahead.
        model.chatArchive()->restoreArchivedChannel(engineering);
        runPendingTurns();
        QVERIFY(model.chat().conversations()->find(engineering));
        QCOMPARE(model.toasts()->toast().value_or(ToastState {}).title, u"Channel restored"_qs);
    }
};

KAVLO_TEST(ModelChatViewTest)

} // namespace ModelChatViewSuite
#include "ModelChatViewTest.moc"
