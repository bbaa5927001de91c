// A workspace load over the live conversation stream: what the backend stores while the load reads
// its snapshot, installs it and starts the stream again shows once, at once or with the stream's
// first pass, whether the conversation is open or not, for every way a load begins.

#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/KavloFeatures/Support/ForwardingConversationRepository.h"
#include "tests/KavloFeatures/Support/HeldCalls.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/CoroutineRun.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace ModelReloadWindowSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

std::string idText(const QUuid &id)
{
    return lowercaseUUIDString(id).toStdString();
}

const QUuid teammate = testID(91);
const QUuid design = testID(10);
const QUuid engineering = testID(11);
const QUuid orrinGeneral = testID(12);

nlohmann::json channelRow(const QUuid &id, const QUuid &workspace, const char *name, int lastActivity)
{
    return { { "id", idText(id) }, { "workspace_id", idText(workspace) }, { "name", name }, { "topic", "" },
        { "kind", "channel" }, { "is_private", false }, { "created_by", nullptr }, { "created_at", timeText(0) },
        { "updated_at", timeText(0) }, { "last_activity_at", timeText(lastActivity) }, { "archived_at", nullptr } };
}

nlohmann::json messageOf(int id, const QUuid &conversation, const QUuid &author, int created)
{
    return { { "id", idText(testID(id)) }, { "conversation_id", idText(conversation) }, { "author_id", idText(author) },
        { "body", "Message " + std::to_string(id) }, { "parent_message_id", nullptr }, { "reply_count", 0 },
        { "is_edited", false }, { "created_at", timeText(created) }, { "updated_at", timeText(created) } };
}

//! The row as edited on another device at `edited` seconds.
nlohmann::json editOf(nlohmann::json row, int edited)
{
    row["body"] = row["body"].get<std::string>() + ", edited";
    row["is_edited"] = true;
    row["updated_at"] = timeText(edited);
    return row;
}

RealtimeEvent updateOf(const nlohmann::json &row)
{
    return RealtimeEvent::postgresChange(rowChange("messages", SupabaseRealtimePostgresChangeEventType::update, row));
}

// Page reads asked for while `holdingNewReads` is set wait, once read, until the test lets them go:
// the reads that come after a point, not those already under way. A read still on the network when
// its row ends comes back after the double is gone, so nothing of the double is touched once the
// read is in unless it is still there.
class LaterPagesHeld final : public ForwardingConversationRepository,
                             public std::enable_shared_from_this<LaterPagesHeld> {
public:
    using ForwardingConversationRepository::ForwardingConversationRepository;

    bool holdingNewReads = false;
    HeldCalls<> holds;

    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {}) override
    {
        const bool held = holdingNewReads;
        const std::weak_ptr<LaterPagesHeld> alive = weak_from_this();
        QCoro::Task<MessagePage> reading = m_inner->messagesPage(conversationID, before, limit, stopToken);
        MessagePage page = co_await std::move(reading);
        std::shared_ptr<HeldAnswer<Done>> gate;
        // Held unless the test let the reads go while this one was on the network.
        if (const std::shared_ptr<LaterPagesHeld> self = alive.lock(); self && held && self->holdingNewReads)
            gate = self->holds.hold();
        if (gate)
            co_await gate->wait();
        co_return MessagePage(page);
    }

    void releaseAll()
    {
        holdingNewReads = false;
        for (const auto &call : std::as_const(holds.calls)) {
            if (!call.gate->isAnswered())
                call.gate->open({});
        }
    }
};

// The preview's services around the live conversation repository over the chat tables on the
// loopback backend, its realtime feed driven by the test, its page answers held when the test says.
struct LiveChatModel {
    ChatDataCallFixture chat;
    ChatTablesDouble tables { chat.backend, MockDemoData::Seed::tovhalID };
    std::shared_ptr<QList<AsyncStream<RealtimeEvent>::Continuation>> feeds
        = std::make_shared<QList<AsyncStream<RealtimeEvent>::Continuation>>();
    ModelHarness harness;
    std::shared_ptr<LaterPagesHeld> pages;
    //! While set, the read marks fail with a 503 (and so does their fallback, which has no route).
    bool failReadMarks = false;

    LiveChatModel()
    {
        const QUuid kavlo = Seed::kavloWorkspaceID;
        const QUuid orrin = Seed::orrinWorkspaceID;
        for (const QUuid &workspace : { kavlo, orrin }) {
            for (const QUuid &user : { QUuid(Seed::tovhalID), teammate })
                tables.workspaceMemberships.push_back({ { "id", nullptr }, { "workspace_id", idText(workspace) },
                    { "user_id", idText(user) }, { "role", "member" } });
        }
        tables.conversations.push_back(channelRow(design, kavlo, "design", 400));
        tables.conversations.push_back(channelRow(engineering, kavlo, "engineering", 390));
        tables.conversations.push_back(channelRow(orrinGeneral, orrin, "general", 380));
        tables.messages.push_back(messageOf(200, design, teammate, 400));
        tables.messages.push_back(messageOf(201, engineering, teammate, 390));
        tables.messages.push_back(messageOf(202, orrinGeneral, teammate, 380));
        // A read mark leaves unread the teammates' messages after the time it reads through, unless the
        // test makes the marks fail.
        chat.backend.on("POST", QStringLiteral("/rest/v1/rpc/mark_conversation_read"))
            .replyWith([this](const RecordedRequest &request) {
                if (failReadMarks)
                    return ScriptedResponse::json(503, R"({"message":"read marks are unavailable"})");
                const nlohmann::json body
                    = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
                const auto text = [&](std::initializer_list<const char *> keys) {
                    for (const char *key : keys) {
                        if (body.is_object() && body.contains(key) && body[key].is_string())
                            return QString::fromStdString(body[key].get<std::string>());
                    }
                    return QString();
                };
                const std::string conversation
                    = text({ "conversation_id", "p_conversation_id" }).toLower().toStdString();
                const std::optional<Timestamp> readThrough
                    = parseISO8601Date(text({ "last_read_at", "p_last_read_at" }));
                if (!conversation.empty())
                    tables.unreadCounts[conversation] = readThrough ? unreadAfter(conversation, *readThrough) : 0;
                ScriptedResponse answered;
                answered.status = 204;
                return answered;
            });
        auto open = [feeds = feeds](QUuid) {
            auto made = AsyncStream<RealtimeEvent>::makeStream();
            feeds->append(made.second);
            return std::move(made.first);
        };
        pages = std::make_shared<LaterPagesHeld>(std::make_shared<SupabaseConversationRepository>(
            chat.chat, std::move(open), ConversationFallbackPollingPolicy {}, harness.clock));
        harness.conversations = pages;
    }

    ~LiveChatModel() { harness.model.reset(); }

    //! Stores a message, as a commit on the backend: its conversation's last activity and, for a
    //! teammate's, the user's unread count move with it.
    void commit(const nlohmann::json &row)
    {
        tables.messages.push_back(row);
        const std::string conversation = row["conversation_id"].get<std::string>();
        for (nlohmann::json &listed : tables.conversations) {
            if (listed["id"] == conversation)
                listed["last_activity_at"] = row["created_at"];
        }
        if (row["author_id"] != idText(Seed::tovhalID))
            ++tables.unreadCounts[conversation];
    }

    //! The teammates' messages of the conversation stored after `readThrough`.
    [[nodiscard]] qint64 unreadAfter(const std::string &conversation, Timestamp readThrough) const
    {
        return std::count_if(tables.messages.cbegin(), tables.messages.cend(), [&](const nlohmann::json &row) {
            const std::optional<Timestamp> created
                = parseISO8601Date(QString::fromStdString(row["created_at"].get<std::string>()));
            return row["conversation_id"] == conversation && row["author_id"] != idText(Seed::tovhalID) && created
                && readThrough < *created;
        });
    }

    //! The conversation's page read, of the load in question, has been answered.
    [[nodiscard]] static bool isPageRead(const RecordedRequest &request, const QUuid &conversation)
    {
        return request.method == "GET" && request.path == u"/rest/v1/messages"
            && request.queryItemValue(u"conversation_id") == QStringLiteral("eq.") + lowercaseUUIDString(conversation)
            && request.hasQueryItem(u"limit");
    }

    //! The model made and its workspace opened, and the one stream it opens told it has connected.
    void openConnected()
    {
        KavloAppModel &app = harness.make();
        harness.bootstrap();
        QTRY_COMPARE(app.appPhase(), KavloAppPhase::ready);
        QTRY_COMPARE(feeds->size(), 1);
        feeds->constLast().yield(RealtimeEvent::connected());
    }

    //! The stream's batch windows and the engine's pass: the clock moves on until both are through.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            harness.clock->advance(std::chrono::milliseconds(200));
            runPendingTurns();
        }
    }

    //! Waits until the stream has handled everything the feed sent before, the reads of its passes
    //! answered: a typing change needs no read, and the stream takes its events one at a time.
    void barrier()
    {
        const QUuid marker = QUuid::createUuid();
        feeds->constLast().yield(RealtimeEvent::postgresChange(
            rowChange("conversation_typing_states", SupabaseRealtimePostgresChangeEventType::insert,
                { { "conversation_id", idText(design) }, { "user_id", idText(marker) } })));
        QTRY_VERIFY((settle(), harness.model->chat().typingExpirations(design).contains(marker)));
    }

    [[nodiscard]] int timelineCount(const QUuid &conversation, const QUuid &messageID) const
    {
        const MessageTimeline *timeline = harness.model->chat().messages(conversation);
        if (!timeline)
            return 0;
        int count = 0;
        for (qsizetype i = 0; i < timeline->size(); ++i)
            count += timeline->at(i).id() == messageID ? 1 : 0;
        return count;
    }

    //! The message as the timeline shows it, if it does.
    [[nodiscard]] std::optional<Message> shown(const QUuid &conversation, const QUuid &messageID) const
    {
        const MessageTimeline *timeline = harness.model->chat().messages(conversation);
        const Message *message = timeline ? timeline->find(messageID) : nullptr;
        return message ? std::optional<Message>(*message) : std::nullopt;
    }

    //! Replaces the stored row with that id, as an update on the backend.
    void store(const nlohmann::json &row)
    {
        for (nlohmann::json &held : tables.messages) {
            if (held["id"] == row["id"])
                held = row;
        }
    }

    //! Loads the open workspace again; the load waits before its last read until `whileHeld` is done.
    void reload(const std::function<void()> &whileHeld)
    {
        const qsizetype streamsBefore = feeds->size();
        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        const auto loading = observe(harness.model->loadWorkspace(Seed::kavloWorkspaceID, false, false));
        QTRY_VERIFY(harness.workspaces->holds.next(QStringLiteral("workspaceMembers")) != nullptr);
        whileHeld();
        harness.workspaces->holds.held.clear();
        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->open({});
        // The new stream opens its feed once its first pass is through, and the install is in.
        QTRY_COMPARE(feeds->size(), streamsBefore + 1);
        QTRY_VERIFY(loading->finished);
        QCOMPARE(loading->value, std::optional(true));
        settle();
    }

    //! The workspace ready and its stream in touch, two of a teammate's messages unread in the
    //! engineering channel.
    [[nodiscard]] KavloAppModel &readyWithTwoUnread()
    {
        commit(messageOf(203, engineering, teammate, 395));
        commit(messageOf(204, engineering, teammate, 396));
        KavloAppModel &app = harness.make();
        harness.bootstrap();
        [&] { QTRY_COMPARE(app.appPhase(), KavloAppPhase::ready); }();
        [&] { QTRY_COMPARE(feeds->size(), 1); }();
        feeds->constLast().yield(RealtimeEvent::connected());
        settle();
        return app;
    }

    //! The read marks sent to the backend so far.
    [[nodiscard]] qsizetype readMarks() const
    {
        return chat.backend.requests("POST", QStringLiteral("/rest/v1/rpc/mark_conversation_read")).size();
    }

    [[nodiscard]] qint64 unreadCount(const QUuid &conversation) const
    {
        const Conversation *listed = harness.model->chat().conversations()->find(conversation);
        return listed ? listed->unreadCount : -1;
    }
};

} // namespace

class ModelReloadWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A teammate's message stored right after the load read its conversation's page (or, where the
    // load reads no page of it, within or after the conversation list's reads), and (when the
    // workspace was open) a
    // teammate's and an own message that the old stream brought while the load went on, after that
    // read: each shows once, from the install on where it was on screen, and the teammate's count
    // in the unread count of a conversation that is not open.
    void whatTheBackendStoresDuringALoadShowsOnce_data()
    {
        // How the load begins. Every caller of the load is one of these: the first load of a start-up
        // (a full one, or the live service's fast first install); a reload of the open workspace
        // (after lost access, a channel archived or restored); a switch from another workspace (a
        // switch, a navigation, a workspace set up); the sign-in run again (a workspace archived,
        // left or restored, the user's own role or membership changed), which in the live service
        // installs the open workspace again through the fast first install.
        // The message commits after the load's read of the design channel's page, or (a fast first
        // install reads the page of the open conversation only) after the conversation list's rows
        // or after its unread counts, which come last.
        QTest::addColumn<QString>("load");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("conversationOpen");
        QTest::addColumn<QString>("commitAfter");
        const QString page = QStringLiteral("/rest/v1/messages");
        const QString rows = QStringLiteral("/rest/v1/conversations");
        const QString counts = QStringLiteral("/rest/v1/rpc/unread_message_counts");
        QTest::newRow("start-up") << QStringLiteral("start-up") << false << false << page;
        QTest::newRow("start-up, fast first install") << QStringLiteral("start-up") << true << false << counts;
        QTest::newRow("start-up, fast first install, between the list's reads")
            << QStringLiteral("start-up") << true << false << rows;
        QTest::newRow("reload, conversation open") << QStringLiteral("reload") << false << true << page;
        QTest::newRow("reload, conversation not open") << QStringLiteral("reload") << false << false << page;
        QTest::newRow("switch to the workspace") << QStringLiteral("switch") << false << false << page;
        QTest::newRow("sign-in run again, conversation open")
            << QStringLiteral("sign-in again") << true << true << page;
        QTest::newRow("sign-in run again, conversation not open")
            << QStringLiteral("sign-in again") << true << false << counts;
    }

    void whatTheBackendStoresDuringALoadShowsOnce()
    {
        QFETCH(QString, load);
        QFETCH(bool, live);
        QFETCH(bool, conversationOpen);
        QFETCH(QString, commitAfter);
        const bool startUp = load == u"start-up";
        const bool switchTo = load == u"switch";
        // The workspace was open and showed what the old stream brought.
        const bool reinstall = !startUp && !switchTo;
        LiveChatModel model;
        ModelHarness &harness = model.harness;
        const nlohmann::json lateTeammate = messageOf(300, design, teammate, 410);
        const nlohmann::json carriedTeammate = messageOf(301, design, teammate, 411);
        const nlohmann::json carriedOwn = messageOf(302, design, Seed::tovhalID, 412);
        bool committed = false;
        const auto commitAfterRead = [&](const RecordedRequest &request) {
            const bool read = request.path == commitAfter
                && (commitAfter != u"/rest/v1/messages" || LiveChatModel::isPageRead(request, design));
            if (!committed && read) {
                committed = true;
                model.commit(lateTeammate);
            }
        };
        if (startUp)
            model.tables.afterAnswer = commitAfterRead;
        // The pages a fast first install leaves to the background come once the new stream's first
        // pass is in (the other order is the reinstall's below).
        model.pages->holdingNewReads = startUp && live;

        KavloAppModel &app
            = live ? harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings()) : harness.make();
        if (switchTo)
            app.setSelectedWorkspaceID(Seed::orrinWorkspaceID);
        harness.bootstrap();
        QTRY_COMPARE(app.appPhase(), KavloAppPhase::ready);
        QCOMPARE(app.selectedWorkspaceID(), std::optional(switchTo ? Seed::orrinWorkspaceID : Seed::kavloWorkspaceID));
        QTRY_COMPARE(model.feeds->size(), 1);
        model.feeds->constLast().yield(RealtimeEvent::connected());
        model.settle();

        if (!startUp) {
            app.setSelection(conversationOpen ? SidebarSelection::conversation(design) : SidebarSelection::dashboard());
            model.settle();
            model.tables.afterAnswer = commitAfterRead;
            const qsizetype streamsBefore = model.feeds->size();
            harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
            std::shared_ptr<Observed<bool>> loading;
            if (load == u"sign-in again")
                harness.bootstrap();
            else
                loading = observe(app.loadWorkspace(Seed::kavloWorkspaceID, switchTo, false));
            QTRY_VERIFY(committed);
            QTRY_VERIFY(harness.workspaces->holds.next(QStringLiteral("workspaceMembers")) != nullptr);
            if (reinstall) {
                // While the load waits for its other reads, the old stream brings two more.
                model.commit(carriedTeammate);
                model.commit(carriedOwn);
                model.feeds->constLast().yield(insertOf(carriedTeammate));
                model.feeds->constLast().yield(insertOf(carriedOwn));
                QTRY_VERIFY((model.settle(), model.timelineCount(design, testID(302)) == 1));
                QCOMPARE(model.timelineCount(design, testID(301)), 1);
            }
            // The pages the fast first install leaves to the background wait until this is checked.
            model.pages->holdingNewReads = true;
            harness.workspaces->holds.held.clear();
            harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->open({});
            // The new stream opens its feed once its first pass is through, and the install is in.
            QTRY_COMPARE(model.feeds->size(), streamsBefore + 1);
            if (loading) {
                QTRY_VERIFY(loading->finished);
                QCOMPARE(loading->value, std::optional(true));
            }
            QCOMPARE(app.appPhase(), KavloAppPhase::ready);
            QCOMPARE(app.selectedWorkspaceID(), std::optional(Seed::kavloWorkspaceID));
            if (reinstall) {
                // What was on screen stays through the install (the new stream's first pass waits in
                // the engine's batch window until the clock moves).
                QCOMPARE(model.timelineCount(design, testID(301)), 1);
                QCOMPARE(model.timelineCount(design, testID(302)), 1);
            }
            model.pages->releaseAll();
        }
        QVERIFY(committed);

        // The new stream joins and catches up as it would; whatever it announces, and whatever page
        // the fast first install leaves to the background, each message shows once, and the unread
        // count is the backend's.
        const qsizetype stream = model.feeds->size();
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_VERIFY((model.settle(), model.timelineCount(design, testID(300)) == 1));
        model.pages->releaseAll();
        QTRY_VERIFY((model.settle(), app.chat().isFirstPageLoaded(design)));
        model.settle();
        QCOMPARE(model.timelineCount(design, testID(300)), 1);
        QCOMPARE(model.timelineCount(design, testID(200)), 1);
        if (reinstall) {
            QCOMPARE(model.timelineCount(design, testID(301)), 1);
            QCOMPARE(model.timelineCount(design, testID(302)), 1);
        }
        const qint64 teammatesMessages = reinstall ? 2 : 1;
        QCOMPARE(model.unreadCount(design), conversationOpen ? 0 : teammatesMessages);
        QCOMPARE(model.unreadCount(engineering), 0);
        QCOMPARE(model.feeds->size(), stream);
    }

    // A teammate edits the conversations' newest message after the reload has read its page and
    // before the new stream's first pass, whether or not the old stream brought the edit: it shows
    // edited from the install on, through the first pass, the join's catch-up and a while after.
    void anEditMadeWhileTheLoadReadsShowsThroughTheInstall_data()
    {
        QTest::addColumn<bool>("oldStreamShowedIt");
        QTest::addColumn<bool>("conversationOpen");
        QTest::newRow("the old stream showed it") << true << false;
        QTest::newRow("the old stream had not shown it") << false << false;
        QTest::newRow("the old stream had not shown it, conversation open") << false << true;
    }

    void anEditMadeWhileTheLoadReadsShowsThroughTheInstall()
    {
        QFETCH(bool, oldStreamShowedIt);
        QFETCH(bool, conversationOpen);
        LiveChatModel model;
        model.openConnected();
        if (QTest::currentTestFailed())
            return;
        KavloAppModel &app = *model.harness.model;
        model.settle();
        app.setSelection(conversationOpen ? SidebarSelection::conversation(design) : SidebarSelection::dashboard());
        model.settle();
        QCOMPARE(model.shown(design, testID(200))->isEdited, false);

        const nlohmann::json edited = editOf(messageOf(200, design, teammate, 400), 420);
        bool editedYet = false;
        model.tables.afterAnswer = [&](const RecordedRequest &request) {
            if (!editedYet && LiveChatModel::isPageRead(request, design)) {
                editedYet = true;
                model.store(edited);
            }
        };
        model.reload([&] {
            QTRY_VERIFY(editedYet);
            if (oldStreamShowedIt) {
                model.feeds->constLast().yield(updateOf(edited));
                QTRY_VERIFY((model.settle(), model.shown(design, testID(200))->isEdited));
            }
        });
        const auto showsTheEdit = [&] {
            const std::optional<Message> message = model.shown(design, testID(200));
            return message && message->isEdited && message->body == u"Message 200, edited";
        };
        QVERIFY(showsTheEdit());
        model.feeds->constLast().yield(RealtimeEvent::connected());
        model.settle();
        QVERIFY(showsTheEdit());
        for (int second = 0; second < 20; ++second) {
            model.harness.clock->advance(std::chrono::seconds(1));
            runPendingTurns();
        }
        QVERIFY(showsTheEdit());
        QCOMPARE(model.timelineCount(design, testID(200)), 1);
    }

    // The backend's clock is set back (an NTP step of the database host) while a teammate's message
    // is shown, and the teammate edits it 2 s later: the edit's update time reads before the copy
    // shown. It shows edited, once, on each path that brings it: the live stream, the catch-up of a
    // stream that joins again, a reload's new stream's first pass (the edit stored after the reload
    // read the page) and a reload whose page holds the edit (the old stream never brought it).
    void anEditStampedBeforeTheCopyShownShows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("setBack");
        for (const int setBack : { 8, 25 }) {
            for (const char *path : { "live", "join catch-up", "reload first pass", "reload page" }) {
                const QByteArray name = QByteArray(path) + ", set back " + QByteArray::number(setBack) + " s";
                QTest::newRow(name.constData()) << QString::fromLatin1(path) << setBack;
            }
        }
    }

    void anEditStampedBeforeTheCopyShownShows()
    {
        QFETCH(QString, path);
        QFETCH(int, setBack);
        LiveChatModel model;
        model.openConnected();
        if (QTest::currentTestFailed())
            return;
        model.barrier();
        QCOMPARE(model.shown(design, testID(200))->isEdited, false);
        // Shown as stored at 400 s; edited 2 s later by a clock that reads `setBack` s behind.
        const nlohmann::json edited = editOf(messageOf(200, design, teammate, 400), 400 + 2 - setBack);
        const auto showsTheEdit = [&] {
            const std::optional<Message> message = model.shown(design, testID(200));
            return message && message->isEdited && message->body == u"Message 200, edited";
        };
        bool editedYet = false;
        if (path == u"live") {
            model.store(edited);
            model.feeds->constLast().yield(updateOf(edited));
            model.barrier();
        } else if (path == u"join catch-up") {
            model.feeds->constLast().yield(RealtimeEvent::disconnected(QStringLiteral("gone")));
            model.barrier();
            model.store(edited);
            model.feeds->constLast().yield(RealtimeEvent::connected());
            model.barrier();
        } else if (path == u"reload first pass") {
            model.tables.afterAnswer = [&](const RecordedRequest &request) {
                if (!editedYet && LiveChatModel::isPageRead(request, design)) {
                    editedYet = true;
                    model.store(edited);
                }
            };
            model.reload([&] { QTRY_VERIFY(editedYet); });
            model.tables.afterAnswer = {};
            model.feeds->constLast().yield(RealtimeEvent::connected());
            model.barrier();
        } else {
            model.store(edited);
            model.reload([] {});
            QVERIFY(showsTheEdit());
            model.feeds->constLast().yield(RealtimeEvent::connected());
            model.barrier();
        }
        // The stream's batch windows and the engine's: the clock moves on until both are through.
        QTRY_VERIFY((model.settle(), showsTheEdit()));
        for (int second = 0; second < 20; ++second) {
            model.harness.clock->advance(std::chrono::seconds(1));
            runPendingTurns();
        }
        model.barrier();
        QVERIFY(showsTheEdit());
        QCOMPARE(model.timelineCount(design, testID(200)), 1);
    }

    // While reads fail, the user opens a conversation with two unread and leaves it. The read mark
    // fails (it reads the newest message first) and is sent again once the backend answers, up to
    // what the user had read; meanwhile neither a new stream's first pass nor a reload brings the
    // two back. A teammate's message stored after the user left stays unread: the mark sent again
    // reads through what the user had seen, not the conversation as it stands by then, and its
    // conversation's newer activity leaves only the owed mark to bring the backend's count down.
    void aReadMarkMadeWhileReadsFailReachesTheBackend_data()
    {
        QTest::addColumn<bool>("writesFailToo");
        QTest::addColumn<bool>("teammatePostsMeanwhile");
        QTest::addColumn<bool>("newStreamBeforeTheReload");
        QTest::newRow("reads fail") << false << false << false;
        QTest::newRow("reads and read marks fail, a new stream meanwhile") << true << false << true;
        QTest::newRow("reads fail, a teammate posts meanwhile") << false << true << false;
        QTest::newRow("reads and read marks fail, a teammate posts, a new stream meanwhile") << true << true << true;
        // The teammate's message is not heard before the reload: the snapshot's page is what tells
        // of it, and it counts though the mark is owed.
        QTest::newRow("reads and read marks fail, a teammate posts, a reload") << true << true << false;
    }

    void aReadMarkMadeWhileReadsFailReachesTheBackend()
    {
        QFETCH(bool, writesFailToo);
        QFETCH(bool, teammatePostsMeanwhile);
        QFETCH(bool, newStreamBeforeTheReload);
        LiveChatModel model;
        KavloAppModel &app = model.readyWithTwoUnread();
        QCOMPARE(model.unreadCount(engineering), 2);
        const std::string engineeringKey = idText(engineering);

        model.tables.failMessageReads = true;
        model.failReadMarks = writesFailToo;
        app.selectConversation(engineering);
        model.settle();
        QCOMPARE(model.unreadCount(engineering), 0);
        QTRY_VERIFY(app.toasts()->toast() && app.toasts()->toast()->title == u"Unable to update unread state");
        app.setSelection(SidebarSelection::dashboard());
        model.settle();
        QCOMPARE(model.tables.unreadCounts[engineeringKey], 2);
        // Unread after the mark, whenever it reaches the backend.
        const qint64 unread = teammatePostsMeanwhile ? 1 : 0;
        if (teammatePostsMeanwhile)
            model.commit(messageOf(205, engineering, teammate, 397));

        model.tables.failMessageReads = false;
        if (writesFailToo) {
            if (newStreamBeforeTheReload) {
                // A new stream begins from what is shown: its first pass reads the backend's count,
                // which lacks the mark, and the teammate's message.
                const qsizetype streams = model.feeds->size();
                app.chat().retryChatLiveUpdates();
                QTRY_COMPARE(model.feeds->size(), streams + 1);
                model.feeds->constLast().yield(RealtimeEvent::connected());
                model.settle();
                QCOMPARE(model.timelineCount(engineering, testID(205)), teammatePostsMeanwhile ? 1 : 0);
                QCOMPARE(model.unreadCount(engineering), unread);
            }
            QCOMPARE(model.tables.unreadCounts[engineeringKey], teammatePostsMeanwhile ? 3 : 2);
            // Nor does a reload, whose snapshot reads the same count.
            model.reload([] {});
            QCOMPARE(model.timelineCount(engineering, testID(205)), teammatePostsMeanwhile ? 1 : 0);
            QCOMPARE(model.unreadCount(engineering), unread);
            model.failReadMarks = false;
        }
        // The backend answers: the stream is in touch again, and the mark goes out.
        const qsizetype marksBefore = model.readMarks();
        model.feeds->constLast().yield(RealtimeEvent::disconnected(QStringLiteral("gone")));
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_VERIFY((model.settle(), model.tables.unreadCounts[engineeringKey] == unread));
        QCOMPARE(model.readMarks(), marksBefore + 1);
        QCOMPARE(model.unreadCount(engineering), unread);

        model.reload([] {});
        QCOMPARE(model.unreadCount(engineering), unread);
        QCOMPARE(model.readMarks(), marksBefore + 1);
    }

    // The backend answers again before a failed mark's wait is over (the stream in touch and caught
    // up), and then says nothing more: the mark goes once its wait is over, on the clock alone. A
    // teammate's message stored meanwhile moves the conversation on, so nothing but the owed mark
    // brings the backend's count down to it.
    void anOwedReadMarkGoesOnceItsWaitIsOver()
    {
        LiveChatModel model;
        KavloAppModel &app = model.readyWithTwoUnread();
        const std::string engineeringKey = idText(engineering);
        // The clock moves on only to let a timer due within the step end (the stream's and the
        // engine's batch windows): what waits for the loopback backend waits in the event loop, so
        // the mark's wait runs on only as far as the catch-up's own timers take it, however long the
        // backend takes to answer.
        const auto step = [&] {
            const std::optional<Timestamp> wake = model.harness.clock->nextWakeTime();
            if (wake && *wake <= model.harness.clock->now() + std::chrono::milliseconds(200))
                model.harness.clock->advance(std::chrono::milliseconds(200));
            runPendingTurns();
        };

        // The mark fails; from the moment it does, its next try waits 2 s.
        model.tables.failMessageReads = true;
        app.selectConversation(engineering);
        QTRY_VERIFY(app.toasts()->toast() && app.toasts()->toast()->title == u"Unable to update unread state");
        app.setSelection(SidebarSelection::dashboard());
        model.commit(messageOf(205, engineering, teammate, 397));
        model.tables.failMessageReads = false;
        const qsizetype marksBefore = model.readMarks();
        model.feeds->constLast().yield(RealtimeEvent::disconnected(QStringLiteral("gone")));
        model.feeds->constLast().yield(RealtimeEvent::connected());
        QTRY_VERIFY((step(), model.timelineCount(engineering, testID(205)) == 1));
        QCOMPARE(model.readMarks(), marksBefore);
        QCOMPARE(model.tables.unreadCounts[engineeringKey], 3);
        QCOMPARE(model.unreadCount(engineering), 1);

        // Nothing more from the backend: the clock alone sends the mark once its wait is over.
        QTRY_VERIFY((model.harness.clock->advance(std::chrono::milliseconds(200)), runPendingTurns(),
            model.tables.unreadCounts[engineeringKey] == 1));
        QCOMPARE(model.readMarks(), marksBefore + 1);
        QCOMPARE(model.unreadCount(engineering), 1);
    }

    // After an hour of a busy channel, a new stream reads the messages from the newest one the old
    // stream delivered, less the look-back, not from the install: what it reads depends on what
    // the user missed, not on how long the window has been open.
    void aNewStreamReadsFromWhatTheLastOneDelivered()
    {
        LiveChatModel model;
        model.openConnected();
        if (QTest::currentTestFailed())
            return;
        KavloAppModel &app = *model.harness.model;
        model.settle();
        int newest = 400;
        for (int message = 1; message <= 20; ++message) {
            newest = 400 + 180 * message;
            const nlohmann::json row = messageOf(1000 + message, design, teammate, newest);
            model.commit(row);
            model.feeds->constLast().yield(insertOf(row));
            model.settle();
        }
        QTRY_VERIFY((model.settle(), model.timelineCount(design, testID(1020)) == 1));
        // A teammate's message the old stream did not bring before it went.
        const nlohmann::json missed = messageOf(1100, design, teammate, newest + 5);
        model.commit(missed);

        const qsizetype reads = model.chat.backend.requests("GET", QStringLiteral("/rest/v1/messages")).size();
        const qsizetype streams = model.feeds->size();
        app.chat().retryChatLiveUpdates();
        QTRY_COMPARE(model.feeds->size(), streams + 1);
        model.settle();
        const QList<RecordedRequest> messageReads
            = model.chat.backend.requests("GET", QStringLiteral("/rest/v1/messages")).mid(reads);
        const QString floor = QStringLiteral("gte.") + QString::fromStdString(timeText(newest - 30));
        int fromTheFloor = 0;
        for (const RecordedRequest &request : messageReads) {
            for (const QString &column : { QStringLiteral("created_at"), QStringLiteral("updated_at") }) {
                const QString value = request.queryItemValue(column);
                if (value.startsWith(u"gte.")) {
                    QCOMPARE(value, floor);
                    ++fromTheFloor;
                }
            }
        }
        QCOMPARE(fromTheFloor, 2);
        QTRY_VERIFY((model.settle(), model.timelineCount(design, testID(1100)) == 1));
        QCOMPARE(model.timelineCount(design, testID(1020)), 1);
        QCOMPARE(model.unreadCount(design), 21);
    }

    // The socket drops and a teammate's message is stored meanwhile; the reconnect's catch-up fails,
    // and a newer message, more than the look-back on, comes over the socket while the catch-up is
    // owed; then a new stream opens before any catch-up has read the backend. It reads from the last
    // point the old stream had delivered everything, so the message stored in the outage shows, once.
    void aMessageStoredInAnOutageShowsThoughANewerOneCameMeanwhile()
    {
        LiveChatModel model;
        model.openConnected();
        if (QTest::currentTestFailed())
            return;
        KavloAppModel &app = *model.harness.model;
        model.barrier();

        model.feeds->constLast().yield(RealtimeEvent::disconnected(QStringLiteral("gone")));
        model.barrier();
        model.commit(messageOf(300, design, teammate, 500));
        model.tables.failConversationReads = true;
        model.feeds->constLast().yield(RealtimeEvent::connected());
        model.barrier();
        const nlohmann::json newer = messageOf(301, design, teammate, 560);
        model.commit(newer);
        model.feeds->constLast().yield(insertOf(newer));
        QTRY_VERIFY((model.settle(), model.timelineCount(design, testID(301)) == 1));
        QCOMPARE(model.timelineCount(design, testID(300)), 0);

        model.tables.failConversationReads = false;
        const qsizetype streams = model.feeds->size();
        app.chat().retryChatLiveUpdates();
        QTRY_COMPARE(model.feeds->size(), streams + 1);
        model.feeds->constLast().yield(RealtimeEvent::connected());
        model.barrier();
        QCOMPARE(model.timelineCount(design, testID(300)), 1);
        QCOMPARE(model.timelineCount(design, testID(301)), 1);
        QCOMPARE(model.unreadCount(design), 2);
    }

    // The same window over the preview's in-memory store, whose streams begin from what the parts
    // hold in the very call that opens them: a channel created and a message sent (elsewhere in the
    // app, by the user: the preview has no one else), a task changed and the notifications marked
    // read after the load read them show as stored once the workspace is in, though the old streams
    // brought them before the install.
    void whatTheStoreChangesDuringALoadShowsAsStored()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), KavloAppPhase::ready);
        QCOMPARE(model.selection(), SidebarSelection::dashboard());
        QVERIFY(model.workspaceNotifications()->list()->unreadCount() > 0);
        QVERIFY(!model.tasksController()->tasks().isEmpty());
        Task renamed = model.tasksController()->tasks().constFirst();
        renamed.title = QStringLiteral("Renamed while the workspace loads");

        harness.workspaces->holds.held.insert(QStringLiteral("workspaceMembers"));
        const auto load = observe(model.loadWorkspace(Seed::kavloWorkspaceID, false, false));
        runPendingTurns();
        QVERIFY(harness.workspaces->holds.next(QStringLiteral("workspaceMembers")) != nullptr);
        const Conversation created = harness.store->createChannel(
            Seed::kavloWorkspaceID, ChannelDraft(QStringLiteral("made-while-loading"), QString(), false, {}));
        const Message sent
            = harness.store->sendMessage(MessageDraft(QStringLiteral("Stored while the workspace loads"), {}, {}),
                Seed::engineeringConversationID, Seed::tovhalID);
        harness.store->update(renamed);
        harness.store->markAllRead(Seed::kavloWorkspaceID);
        // The old streams bring them (the chat's after its batch window).
        runPendingTurns();
        harness.clock->advance(std::chrono::milliseconds(100));
        runPendingTurns();
        QVERIFY(model.chat().messages(Seed::engineeringConversationID)->contains(sent.id()));
        QVERIFY(model.chat().conversations()->find(created.id()));
        harness.workspaces->holds.held.clear();
        harness.workspaces->holds.next(QStringLiteral("workspaceMembers"))->open({});
        runPendingTurns();
        QCOMPARE(load->value, std::optional(true));
        harness.clock->advance(std::chrono::milliseconds(100));
        runPendingTurns();

        const MessageTimeline *engineering = model.chat().messages(Seed::engineeringConversationID);
        QVERIFY(engineering);
        const QList<Message> held = engineering->toList();
        QCOMPARE(std::count_if(
                     held.cbegin(), held.cend(), [&](const Message &message) { return message.id() == sent.id(); }),
            1);
        const QList<Conversation> stored = syncWait(harness.conversations->conversations(Seed::kavloWorkspaceID));
        const auto storedEngineering = std::find_if(stored.cbegin(), stored.cend(),
            [](const Conversation &conversation) { return conversation.id() == Seed::engineeringConversationID; });
        QVERIFY(storedEngineering != stored.cend());
        QCOMPARE(model.chat().conversations()->find(Seed::engineeringConversationID)->lastActivityAt, sent.createdAt);
        QCOMPARE(model.chat().conversations()->find(Seed::engineeringConversationID)->unreadCount,
            storedEngineering->unreadCount);
        QVERIFY(model.chat().conversations()->find(created.id()));
        const QList<Task> &tasks = model.tasksController()->tasks();
        const auto shown
            = std::find_if(tasks.cbegin(), tasks.cend(), [&](const Task &task) { return task.id() == renamed.id(); });
        QVERIFY(shown != tasks.cend());
        QCOMPARE(shown->title, renamed.title);
        QCOMPARE(model.workspaceNotifications()->list()->unreadCount(), 0);
    }
};

KAVLO_TEST(ModelReloadWindowTest)

} // namespace ModelReloadWindowSuite

#include "ModelReloadWindowTest.moc"
