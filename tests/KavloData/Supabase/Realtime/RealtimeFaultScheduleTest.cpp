// The whole live path under schedules of faults: the repository's stream over the real transport
// and the loopback WebSocket double, with the chat tables behind the reads, in virtual time.
// Sockets drop, one goes half-open, frames arrive twice or late, reads fail for a while, rows
// commit out of creation order, mention and attachment reads fail, attachments are deleted; other
// members keep writing throughout. At the consumer every message arrives exactly once, no edit is
// shown over a newer one, every message ends with the mentions and attachments the server holds,
// and the stream stays open.

#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "tests/KavloData/Supabase/Chat/ConversationStreamFixture.h"
#include "tests/KavloData/Supabase/Realtime/RealtimeTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <functional>
#include <map>

namespace RealtimeFaultScheduleSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Answers every join and heartbeat, except on the sockets it has been told to ignore (a server
// that went away without the connection noticing). A join carrying a token `refusesToken` names
// is refused as expired.
class ScriptedRealtimeServer {
public:
    explicit ScriptedRealtimeServer(LoopbackBackend &backend)
        : m_backend(backend)
    {
        QObject::connect(
            &backend, &LoopbackBackend::webSocketBinaryReceived, &backend, [this](int id, const QByteArray &bytes) {
                if (m_silent.contains(id))
                    return;
                const nlohmann::json frame = parseFrame(bytes);
                if (!frame.is_object() || !frame.contains("ref") || !frame["ref"].is_string())
                    return;
                const std::string event = frame.value("event", "");
                const std::string ref = frame["ref"].get<std::string>();
                if (event == "phx_join" && refusesToken && frame["payload"].is_object()
                    && refusesToken(frame["payload"].value("access_token", ""))) {
                    m_backend.sendBinary(id,
                        replyFrame(ref,
                            { { "status", "error" },
                                { "response", { { "reason", "Token has expired 4 seconds ago" } } } }));
                } else if (event == "phx_join" || event == "heartbeat") {
                    if (event == "phx_join")
                        m_joined.insert(id);
                    m_backend.sendBinary(id, replyFrame(ref, { { "status", "ok" } }));
                }
            });
    }

    void silence(int id) { m_silent.insert(id); }
    //! Whether the server accepted a join on socket `id`.
    [[nodiscard]] bool hasJoined(int id) const { return m_joined.contains(id); }
    [[nodiscard]] int current() const { return m_backend.webSocketCount() - 1; }
    void push(const QByteArray &frame) { m_backend.sendBinary(current(), frame); }
    void pushInsert(const nlohmann::json &row) { push(postgresChangeFrame("messages", "INSERT", row)); }

    std::function<bool(const std::string &token)> refusesToken;

private:
    LoopbackBackend &m_backend;
    QSet<int> m_silent;
    QSet<int> m_joined;
};

//! A message of the signed-in user (so no unread count moves) created at `n` seconds.
nlohmann::json ownRow(int n)
{
    return messageRow(n, 10, n, -1, 90);
}

//! A workspace where other members keep writing, over the real transport and repository: the
//! rows go into the chat tables, and their row changes go out over the socket while it is up.
//! A schedule drives it (writes, edits, attachments, socket and read faults, virtual time) and
//! `tally()` counts what reached the consumer.
//!
//! Frames follow the modes a schedule sets: `live` (false while the socket is down or deaf: the
//! frame is lost), `doubled` (every frame twice) and `holding` (kept back until `releaseHeld()`).
//! The socket handshake is refused while `refuseSockets` is set. The session holds a refresh
//! token; `expireToken()` makes the backend refuse the access token in use, over the socket and
//! on every data call, until a refresh replaces it. More faults go in the same way: a flag the
//! routes or the server consult, and a schedule row.
class ChatWorld {
public:
    static constexpr int firstMessage = 100000;

    ChatWorld()
        : tables(chat.backend, ConversationStreamFixture::me())
        , server(chat.backend)
    {
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 90));
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 91));
        tables.conversations.push_back(conversationRowJSON(10, 1, "general"));
        chat.configuration.supabaseRefreshToken = QStringLiteral("refresh-0");
        chat.client = SupabaseLiveClient::create(
            chat.configuration, chat.network, chat.sessions.makeStore(chat.configuration), chat.clock);
        m_accessToken = chat.configuration.supabaseAccessToken.toStdString();
        chat.backend.on("POST", "/auth/v1/token")
            .withQueryItem("grant_type", "refresh_token")
            .replyWith([this](const RecordedRequest &) {
                const std::string n = std::to_string(++m_refreshes);
                m_accessToken = "access-token-" + n;
                return ScriptedResponse::json(200,
                    QByteArray::fromStdString(nlohmann::json { { "access_token", m_accessToken },
                        { "refresh_token",
                            "refresh-" + n } }.dump()));
            });
        server.refusesToken = [this](const std::string &token) { return tables.expiredTokens.count(token) > 0; };
        chat.backend.on("GET", "/realtime/v1/websocket")
            .matching([this](const RecordedRequest &) { return refuseSockets; })
            .reply(503, "busy");
        transport = SupabaseRealtimeWebSocketTransport::create(chat.client,
            SupabaseRealtimeSubscriptionTableSet::conversation(), 25, chat.clock,
            [] { return std::chrono::nanoseconds(400'000'000); });
        const auto feed = transport;
        repository = std::make_unique<SupabaseConversationRepository>(
            SupabaseChatClient::create(chat.client), [feed](QUuid workspaceID) { return feed->events(workspaceID); },
            ConversationFallbackPollingPolicy {}, chat.clock);
    }

    //! Opens the stream and waits for the first join.
    [[nodiscard]] bool open()
    {
        events = std::make_unique<StreamCollector<ConversationEvent>>(
            repository->conversationEvents(ConversationStreamFixture::workspace()));
        if (!chat.backend.waitForWebSockets(1, 10000) || !chat.backend.waitForWebSocketBinaryFrames(0, 2, 10000))
            return false;
        live = true;
        return barrier();
    }

    // --- What other members do -------------------------------------------------------------------

    //! A new message by another member, created now, or at `createdAt` (a late commit). Every
    //! third mentions the signed-in user, every fifth the author too; the mentions are stored with
    //! the message, as the send procedure does.
    QUuid write(int conversation = 10, std::optional<Timestamp> createdAt = {})
    {
        const int n = firstMessage + int(m_written.size());
        const QUuid id = testID(n);
        const std::string time = iso8601Timestamp(createdAt.value_or(stamp())).toStdString();
        nlohmann::json row { { "id", rowID(n) }, { "conversation_id", rowID(conversation) }, { "author_id", rowID(91) },
            { "body", "Message " + std::to_string(n) + " v0" }, { "parent_message_id", nullptr }, { "reply_count", 0 },
            { "is_edited", false }, { "created_at", time }, { "updated_at", time } };
        for (const int member : { 90, 91 }) {
            if (n % (member == 90 ? 3 : 5) != 0)
                continue;
            tables.messageMentions.push_back({ { "id", rowID(800000 + int(tables.messageMentions.size())) },
                { "message_id", rowID(n) }, { "conversation_id", rowID(conversation) },
                { "mentioned_user_id", rowID(member) }, { "created_at", time } });
        }
        tables.messages.push_back(row);
        m_written.append(id);
        m_rowIndex[id] = tables.messages.size() - 1;
        m_versions[id] = 0;
        ++tables.chatVersion;
        frame(postgresChangeFrame("messages", "INSERT", row));
        return id;
    }

    //! Writes `count` messages; over the socket, each burst is flushed by the batch window.
    [[nodiscard]] bool burst(int count, int conversation = 10)
    {
        for (int i = 0; i < count; ++i)
            write(conversation);
        return !live || flushWindow();
    }

    //! The next version of a message's text, changed now.
    void edit(const QUuid &id)
    {
        nlohmann::json &row = tables.messages.at(m_rowIndex.at(id));
        const int version = ++m_versions[id];
        const std::string n = std::to_string(firstMessage + m_written.indexOf(id));
        row["body"] = "Message " + n + " v" + std::to_string(version);
        row["is_edited"] = true;
        row["updated_at"] = iso8601Timestamp(stamp()).toStdString();
        ++tables.chatVersion;
        frame(postgresChangeFrame("messages", "UPDATE", row));
    }

    //! A file attached to a message now; its id.
    QUuid attach(const QUuid &id)
    {
        const nlohmann::json &message = tables.messages.at(m_rowIndex.at(id));
        const int n = 900000 + ++m_attachmentSerial;
        nlohmann::json row { { "id", rowID(n) }, { "workspace_id", rowID(1) },
            { "conversation_id", message["conversation_id"] }, { "message_id", message["id"] },
            { "uploaded_by", rowID(91) }, { "storage_bucket", "message-attachments" },
            { "storage_object_path", "w/c/file.pdf" }, { "mime_type", "application/pdf" }, { "file_name", "file.pdf" },
            { "caption", "" }, { "byte_size", 10 }, { "created_at", iso8601Timestamp(stamp()).toStdString() } };
        tables.messageAttachments.push_back(row);
        ++tables.chatVersion;
        frame(postgresChangeFrame("message_attachments", "INSERT", row));
        return testID(n);
    }

    //! An attachment deleted now. The old record of its frame carries the key alone unless
    //! `wholeOldRecord` (the backend sends the whole row only when the table is set up for it).
    void detach(const QUuid &attachmentID, bool wholeOldRecord = false)
    {
        const std::string key = lowercaseUUIDString(attachmentID).toStdString();
        const auto found = std::find_if(tables.messageAttachments.begin(), tables.messageAttachments.end(),
            [&](const nlohmann::json &row) { return row["id"] == key; });
        QVERIFY(found != tables.messageAttachments.end());
        const nlohmann::json old = wholeOldRecord ? *found : nlohmann::json { { "id", key } };
        tables.messageAttachments.erase(found);
        ++tables.chatVersion;
        frame(postgresChangeFrame("message_attachments", "DELETE", nullptr, old));
    }

    //! Sends the frames held back, in the order they were made.
    void releaseHeld()
    {
        holding = false;
        const QList<QByteArray> held = std::exchange(m_held, {});
        for (const QByteArray &bytes : held)
            server.push(bytes);
    }

    //! The frames of rows a poll already delivered, sent again (a replaying server).
    void replayInserts(qsizetype from)
    {
        for (qsizetype i = from; i < m_written.size(); ++i)
            frame(postgresChangeFrame("messages", "INSERT", tables.messages.at(m_rowIndex.at(m_written.at(i)))));
    }

    [[nodiscard]] qsizetype writtenCount() const { return m_written.size(); }
    [[nodiscard]] QUuid written(qsizetype i) const { return m_written.at(i); }
    //! The creation time of the newest message written.
    [[nodiscard]] Timestamp newestCreation() const
    {
        Timestamp newest = ConversationEventStreamState::distantPast;
        for (const nlohmann::json &row : tables.messages)
            newest = std::max(newest, *parseISO8601Date(QString::fromStdString(row["created_at"].get<std::string>())));
        return newest;
    }

    // --- Time, socket and waits ------------------------------------------------------------------

    //! Advances virtual time in steps, letting the loop run between them.
    void advance(std::chrono::microseconds by, std::chrono::microseconds step = std::chrono::milliseconds(500))
    {
        while (by.count() > 0) {
            const auto now = std::min(by, step);
            chat.clock->advance(now);
            by -= now;
            QCoreApplication::processEvents();
        }
    }

    //! Waits until everything sent on the socket before has been handled.
    [[nodiscard]] bool barrier()
    {
        const QUuid marker = testID(7000 + ++m_barriers);
        server.push(postgresChangeFrame("conversation_typing_states", "INSERT",
            { { "conversation_id", rowID(10) }, { "user_id", lowercaseUUIDString(marker).toStdString() } }));
        return ::kavlo::test::waitFor(
            [&] {
                const auto &values = events->values();
                return std::any_of(values.crbegin(), values.crend(), [&](const ConversationEvent &event) {
                    return event.kind() == ConversationEvent::Kind::typingStateChanged && event.userID() == marker;
                });
            },
            20000);
    }

    [[nodiscard]] bool flushWindow()
    {
        if (!barrier())
            return false;
        chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow);
        return barrier();
    }

    //! The connection breaks; frames are lost until `reconnect()`.
    [[nodiscard]] bool dropSocket()
    {
        live = false;
        m_socketsBeforeReconnect = chat.backend.webSocketCount();
        const int socket = server.current();
        chat.backend.dropWebSocket(socket);
        return chat.backend.waitForWebSocketClosed(socket, 10000);
    }

    //! The access token in use expires: the server ends the connection, and refuses the token from
    //! now on (a rejoin with it, and every data call) until a refresh has replaced it.
    [[nodiscard]] bool expireToken()
    {
        tables.expiredTokens.insert(m_accessToken);
        live = false;
        m_socketsBeforeReconnect = chat.backend.webSocketCount();
        const int socket = server.current();
        chat.backend.closeWebSocket(socket, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Token has expired"));
        return chat.backend.waitForWebSocketClosed(socket, 10000);
    }

    [[nodiscard]] int refreshCount() const { return m_refreshes; }

    //! The server keeps the connection but hears and sends nothing more on it.
    void deafenSocket()
    {
        live = false;
        m_socketsBeforeReconnect = chat.backend.webSocketCount();
        server.silence(server.current());
    }

    //! Lets virtual time run, a step at a time, until `condition` holds (at most `limit`).
    [[nodiscard]] bool runUntil(const std::function<bool()> &condition,
        std::chrono::microseconds limit = std::chrono::minutes(4),
        std::chrono::microseconds step = std::chrono::milliseconds(200))
    {
        for (std::chrono::microseconds ran {}; ran <= limit; ran += step) {
            if (::kavlo::test::waitFor(condition, 20))
                return true;
            chat.clock->advance(step);
        }
        return false;
    }

    //! Lets virtual time run (at most `limit`) until the transport has joined on a socket opened
    //! after the last drop.
    [[nodiscard]] bool reconnect(std::chrono::microseconds limit = std::chrono::minutes(4))
    {
        const int before = m_socketsBeforeReconnect;
        const bool joined = runUntil(
            [&] {
                const int count = chat.backend.webSocketCount();
                return count > before && chat.backend.isWebSocketOpen(count - 1) && server.hasJoined(count - 1);
            },
            limit);
        if (!joined)
            return false;
        live = true;
        return barrier();
    }

    //! Every read healthy and the socket up; then three reconciliation rounds, each waited for.
    [[nodiscard]] bool settle()
    {
        tables.failMessageReads = false;
        tables.failConversationReads = false;
        tables.failMentionReads = false;
        tables.failAttachmentReads = false;
        refuseSockets = false;
        if (!live && !reconnect())
            return false;
        releaseHeld();
        for (int round = 0; round < 3; ++round) {
            ++tables.chatVersion;
            advance(std::chrono::seconds(10));
            if (!flushWindow())
                return false;
        }
        return true;
    }

    //! Waits until the consumer was told of `count` of the messages written.
    [[nodiscard]] bool waitForDelivered(qsizetype count)
    {
        return runUntil([&] { return tally().delivered >= count; }, std::chrono::minutes(2));
    }

    //! Waits until every message written was delivered and shows the decorations the server
    //! holds for it.
    [[nodiscard]] bool waitForDecorations()
    {
        return runUntil(
            [&] {
                const Tally now = tally();
                return now.delivered == writtenCount() && now.wrongDecorations == 0;
            },
            std::chrono::minutes(2));
    }

    struct Tally {
        qsizetype delivered = 0;
        qsizetype missing = 0;
        qsizetype duplicated = 0;
        qsizetype staleEdits = 0;
        qsizetype wrongDecorations = 0;
    };

    //! What reached the consumer: each written message once, its versions never going back and
    //! ending on the last one, with the mentions and attachments the server holds for it.
    [[nodiscard]] Tally tally() const
    {
        Tally tally;
        std::map<QUuid, int> created;
        std::map<QUuid, int> shownVersion;
        std::map<QUuid, QSet<QUuid>> shownMentions;
        std::map<QUuid, QList<QUuid>> shownAttachments;
        for (const ConversationEvent &event : events->values()) {
            if (event.kind() != ConversationEvent::Kind::messageCreated
                && event.kind() != ConversationEvent::Kind::messageUpdated)
                continue;
            const Message &message = event.message();
            if (event.kind() == ConversationEvent::Kind::messageCreated)
                ++created[message.id()];
            const int version = message.body.section(u'v', -1).toInt();
            const auto shown = shownVersion.find(message.id());
            if (shown != shownVersion.end() && version < shown->second)
                ++tally.staleEdits;
            shownVersion[message.id()] = std::max(version, shown == shownVersion.end() ? version : shown->second);
            shownMentions[message.id()]
                = QSet<QUuid>(message.mentionedUserIDs.cbegin(), message.mentionedUserIDs.cend());
            QList<QUuid> &attachments = shownAttachments[message.id()];
            attachments.clear();
            for (const MessageAttachment &attachment : message.attachments)
                attachments.append(attachment.id());
        }
        // The server's decorations of each message (attachments in the order they were made).
        std::map<QUuid, QSet<QUuid>> storedMentions;
        std::map<QUuid, QList<QUuid>> storedAttachments;
        const auto idOf = [](const nlohmann::json &value) {
            return QUuid::fromString(QString::fromStdString(value.get<std::string>()));
        };
        for (const nlohmann::json &row : tables.messageMentions)
            storedMentions[idOf(row["message_id"])].insert(idOf(row["mentioned_user_id"]));
        for (const nlohmann::json &row : tables.messageAttachments)
            storedAttachments[idOf(row["message_id"])].append(idOf(row["id"]));
        for (const QUuid &id : m_written) {
            const int count = created.count(id) ? created.at(id) : 0;
            if (count == 0)
                ++tally.missing;
            else
                ++tally.delivered;
            tally.duplicated += std::max(0, count - 1);
            if (count > 0 && shownVersion.at(id) < m_versions.at(id))
                ++tally.staleEdits;
            if (count > 0 && (shownMentions[id] != storedMentions[id] || shownAttachments[id] != storedAttachments[id]))
                ++tally.wrongDecorations;
        }
        return tally;
    }

    ChatDataCallFixture chat;
    ChatTablesDouble tables;
    ScriptedRealtimeServer server;
    std::shared_ptr<SupabaseRealtimeWebSocketTransport> transport;
    std::unique_ptr<SupabaseConversationRepository> repository;
    std::unique_ptr<StreamCollector<ConversationEvent>> events;
    bool live = false;
    bool doubled = false;
    bool holding = false;
    bool refuseSockets = false;

private:
    //! Times the backend gives rows: now, a microsecond apart for rows made at one instant.
    Timestamp stamp() { return chat.clock->now() + std::chrono::microseconds(++m_ticks); }

    void frame(const QByteArray &bytes)
    {
        if (!live)
            return;
        if (holding) {
            m_held.append(bytes);
            return;
        }
        server.push(bytes);
        if (doubled)
            server.push(bytes);
    }

    QList<QUuid> m_written;
    std::map<QUuid, std::size_t> m_rowIndex;
    std::map<QUuid, int> m_versions;
    QList<QByteArray> m_held;
    qint64 m_ticks = 0;
    int m_attachmentSerial = 0;
    int m_barriers = 0;
    std::string m_accessToken;
    int m_refreshes = 0;
    int m_socketsBeforeReconnect = 0;
};

using Schedule = std::function<void(ChatWorld &)>;

} // namespace

} // namespace RealtimeFaultScheduleSuite

Q_DECLARE_METATYPE(RealtimeFaultScheduleSuite::Schedule)

namespace RealtimeFaultScheduleSuite {

class RealtimeFaultScheduleTest final : public QObject {
    Q_OBJECT

    int m_barriers = 0;

    //! Waits until everything pushed on the current socket before has been handled: a typing row
    //! is answered without a read, in order with everything else.
    bool barrier(ScriptedRealtimeServer &server, StreamCollector<ConversationEvent> &events)
    {
        const QUuid marker = testID(7000 + ++m_barriers);
        server.push(postgresChangeFrame("conversation_typing_states", "INSERT",
            { { "conversation_id", rowID(10) }, { "user_id", lowercaseUUIDString(marker).toStdString() } }));
        return ::kavlo::test::waitFor(
            [&] {
                const auto &values = events.values();
                return std::any_of(values.cbegin(), values.cend(), [&](const ConversationEvent &event) {
                    return event.kind() == ConversationEvent::Kind::typingStateChanged && event.userID() == marker;
                });
            },
            10000);
    }

private Q_SLOTS:
    void schedule_data()
    {
        using namespace std::chrono_literals;
        QTest::addColumn<Schedule>("schedule");

        QTest::newRow("clean") << Schedule([](ChatWorld &w) {
            for (int i = 0; i < 10; ++i)
                QVERIFY(w.burst(30));
        });
        QTest::newRow("drop mid-burst") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            for (int i = 0; i < 100; ++i) {
                w.write();
                if (i == 50)
                    QVERIFY(w.dropSocket());
            }
            QVERIFY(w.reconnect());
            QVERIFY(w.burst(100));
        });
        QTest::newRow("silent socket past the liveness limit") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            w.deafenSocket();
            for (int i = 0; i < 10; ++i) {
                QVERIFY(w.burst(10));
                w.advance(1s);
            }
            QVERIFY(w.reconnect()); // the unanswered heartbeat ends the connection
            QVERIFY(w.burst(100));
        });
        QTest::newRow("every frame twice, and the same rows from polls") << Schedule([](ChatWorld &w) {
            w.doubled = true;
            QVERIFY(w.burst(100));
            w.refuseSockets = true;
            QVERIFY(w.dropSocket());
            const qsizetype down = w.writtenCount();
            QVERIFY(w.burst(100));
            w.advance(10s); // the fallback poll delivers them
            QVERIFY(w.waitForDelivered(w.writtenCount()));
            w.refuseSockets = false;
            QVERIFY(w.reconnect());
            w.replayInserts(down); // and the server sends them again, twice each
            QVERIFY(w.flushWindow());
            QVERIFY(w.burst(100));
        });
        QTest::newRow("frames late behind polls, edits while down") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            // Frames lag: edits and new messages are read by a reconciliation before their
            // frames arrive, the older edit's frame last.
            w.holding = true;
            for (int i = 0; i < 40; ++i) {
                w.edit(w.written(i));
                w.edit(w.written(i));
            }
            QVERIFY(w.burst(50));
            w.advance(10s);
            QVERIFY(w.barrier());
            QVERIFY(w.waitForDelivered(w.writtenCount()));
            w.releaseHeld();
            QVERIFY(w.flushWindow());
            // Edited while down, the older frames held back again and sent after the reconnect.
            w.holding = true;
            for (int i = 40; i < 60; ++i)
                w.edit(w.written(i));
            QVERIFY(w.dropSocket());
            for (int i = 40; i < 60; ++i)
                w.edit(w.written(i));
            QVERIFY(w.burst(50));
            QVERIFY(w.reconnect());
            w.releaseHeld();
            QVERIFY(w.burst(100));
        });
        QTest::newRow("reads fail across the reconnect while inserts arrive") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            w.refuseSockets = true;
            QVERIFY(w.dropSocket());
            for (int second = 0; second < 30; ++second) {
                QVERIFY(w.burst(8));
                if (second == 4)
                    w.tables.failMessageReads = true;
                w.advance(1s);
            }
            w.refuseSockets = false;
            QVERIFY(w.reconnect()); // its catch-up fails
            QVERIFY(w.burst(40)); // new messages over the socket meanwhile
            for (int i = 150; i < 155; ++i)
                w.edit(w.written(i)); // and edits of messages the socket missed
            QVERIFY(w.flushWindow());
            w.advance(2s);
            w.tables.failMessageReads = false;
            QVERIFY(w.burst(40));
        });
        QTest::newRow("failed conversation read, then newer messages") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            w.tables.failConversationReads = true;
            // Someone's first message in a new direct message: its conversation cannot be read.
            nlohmann::json direct = conversationRowJSON(12, 1, "");
            direct["kind"] = "direct_message";
            w.tables.conversations.push_back(direct);
            QVERIFY(w.burst(1, 12));
            // Newer messages elsewhere keep coming, for longer than any look-back.
            for (int second = 0; second < 60; ++second) {
                QVERIFY(w.burst(2));
                w.advance(1s);
            }
            w.tables.failConversationReads = false;
            QVERIFY(w.burst(100));
        });
        QTest::newRow("late commits while down") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            w.refuseSockets = true;
            QVERIFY(w.dropSocket());
            QVERIFY(w.burst(100));
            w.advance(10s); // a fallback poll reads past them
            QVERIFY(w.waitForDelivered(w.writtenCount()));
            // Transactions that began earlier commit now: seconds, or microseconds, older.
            const Timestamp newest = w.newestCreation();
            for (int i = 0; i < 20; ++i)
                w.write(10, newest - 3s + std::chrono::microseconds(i));
            for (int i = 0; i < 20; ++i)
                w.write(10, newest - 3us);
            QVERIFY(w.burst(60));
            w.advance(20s);
            w.refuseSockets = false;
            QVERIFY(w.reconnect());
            QVERIFY(w.burst(60));
        });
        QTest::newRow("attachments added while reads fail") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            w.tables.failMessageReads = true;
            w.attach(w.written(5)); // its message cannot be read
            QVERIFY(w.burst(50));
            w.refuseSockets = true;
            QVERIFY(w.dropSocket());
            w.attach(w.written(10)); // no frame at all
            QVERIFY(w.burst(50));
            w.advance(10s);
            w.tables.failMessageReads = false;
            w.advance(20s);
            w.refuseSockets = false;
            QVERIFY(w.reconnect());
            QVERIFY(w.burst(50));
        });
        QTest::newRow("one failed mention read, one failed attachment read") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(60));
            w.tables.mentionReadFailures = 1;
            QVERIFY(w.burst(30)); // its batch is delivered without mentions
            for (int i = 60; i < 70; ++i)
                w.attach(w.written(i));
            w.tables.attachmentReadFailures = 1;
            QVERIFY(w.burst(30)); // and this one, with those attachment changes, without attachments
            w.edit(w.written(62)); // an edit while its attachment is owed
            QVERIFY(w.flushWindow());
            QVERIFY(w.burst(100));
        });
        QTest::newRow("mention and attachment reads fail for 20 s, socket up") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(60));
            for (int i = 0; i < 5; ++i)
                w.attach(w.written(i));
            QVERIFY(w.flushWindow());
            w.tables.failMentionReads = true;
            w.tables.failAttachmentReads = true;
            for (int second = 0; second < 20; ++second) {
                w.attach(w.written(w.writtenCount() - 1));
                if (second < 5)
                    w.edit(w.written(second)); // shown with attachments already
                QVERIFY(w.burst(6));
                w.advance(1s);
            }
            w.tables.failMentionReads = false;
            w.tables.failAttachmentReads = false;
            QVERIFY(w.burst(60));
        });
        QTest::newRow("mention and attachment reads fail for 20 s during fallback polls") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(60));
            for (int i = 0; i < 5; ++i)
                w.attach(w.written(i));
            QVERIFY(w.flushWindow());
            w.refuseSockets = true;
            QVERIFY(w.dropSocket());
            // Mentions fail for the first 20 s after the drop, attachments for the 20 s after the
            // first poll: that poll reads no mentions, the next no attachments.
            const auto writeFor = [&w](int seconds) {
                for (int second = 0; second < seconds; ++second) {
                    QVERIFY(w.burst(5));
                    w.attach(w.written(w.writtenCount() - 2));
                    w.edit(w.written(w.writtenCount() - 3));
                    w.advance(1s);
                }
            };
            w.tables.failMentionReads = true;
            writeFor(10);
            QVERIFY(w.waitForDelivered(w.writtenCount())); // by the first poll
            w.tables.failAttachmentReads = true;
            writeFor(10);
            w.tables.failMentionReads = false;
            writeFor(10); // the poll at 30 s
            w.tables.failAttachmentReads = false;
            QVERIFY(w.waitForDecorations()); // made up by a later poll, the socket still down
            w.refuseSockets = false;
            QVERIFY(w.reconnect());
            QVERIFY(w.burst(60));
        });
        QTest::newRow("attachments deleted while the socket is down") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            const QUuid first = w.attach(w.written(3));
            const QUuid second = w.attach(w.written(3));
            const QUuid only = w.attach(w.written(8));
            const QUuid later = w.attach(w.written(12));
            QVERIFY(w.burst(20));
            w.refuseSockets = true;
            QVERIFY(w.dropSocket());
            w.detach(first); // one of two
            w.detach(only); // the only one
            QVERIFY(w.burst(20));
            QVERIFY(w.waitForDecorations()); // a fallback poll sees both, the socket still down
            w.detach(later); // between two polls
            const QUuid added = w.attach(w.written(50));
            QVERIFY(w.burst(20));
            QVERIFY(w.waitForDecorations());
            w.refuseSockets = false;
            QVERIFY(w.reconnect());
            w.detach(second); // with the socket up: the frame carries the key alone
            w.detach(added, true);
            QVERIFY(w.burst(40));
        });
        QTest::newRow("expired token during a session") << Schedule([](ChatWorld &w) {
            QVERIFY(w.burst(100));
            QVERIFY(w.expireToken());
            for (int second = 0; second < 3; ++second) {
                QVERIFY(w.burst(20)); // written while the channel is down
                w.advance(1s);
            }
            // The rejoin is refused for the old token; that renews it through one refresh, and the
            // channel joins again at once, before the first fallback poll (10 s after the drop)
            // would have made a data call, and so a refresh, of its own.
            QVERIFY(w.reconnect(5s));
            QCOMPARE(w.refreshCount(), 1);
            QVERIFY(w.burst(100));
            w.advance(10s); // a reconciliation read, with the renewed token
            QVERIFY(w.burst(50));
            QCOMPARE(w.refreshCount(), 1);
        });
        QTest::newRow("repeated reconnects") << Schedule([](ChatWorld &w) {
            for (int i = 0; i < 8; ++i) {
                QVERIFY(w.burst(20));
                QVERIFY(w.dropSocket());
                QVERIFY(w.burst(15));
                QVERIFY(w.reconnect());
            }
            QVERIFY(w.burst(20));
        });
    }

    void schedule()
    {
        QFETCH(Schedule, schedule);
        ChatWorld world;
        QVERIFY(world.open());
        schedule(world);
        if (QTest::currentTestFailed())
            return;
        const bool settled = world.settle();

        const ChatWorld::Tally tally = world.tally();
        QVERIFY2(settled, "the stream hung");
        QVERIFY(!world.events->isFinished());
        QCOMPARE(tally.missing, 0);
        QCOMPARE(tally.duplicated, 0);
        QCOMPARE(tally.staleEdits, 0);
        QCOMPARE(tally.wrongDecorations, 0);
        QCOMPARE(tally.delivered, world.writtenCount());
        QVERIFY(world.writtenCount() >= 200);
    }

    void everyMessageIsAnnouncedExactlyOnce()
    {
        ChatDataCallFixture chat;
        ChatTablesDouble tables(chat.backend, ConversationStreamFixture::me());
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 90));
        tables.conversations.push_back(conversationRowJSON(10, 1, "general"));
        tables.messages = { ownRow(1), ownRow(2), ownRow(3) };
        ScriptedRealtimeServer server(chat.backend);

        const auto transport = SupabaseRealtimeWebSocketTransport::create(chat.client,
            SupabaseRealtimeSubscriptionTableSet::conversation(), 25, chat.clock,
            [] { return std::chrono::nanoseconds(400'000'000); });
        SupabaseConversationRepository repository(
            SupabaseChatClient::create(chat.client),
            [transport](QUuid workspaceID) { return transport->events(workspaceID); }, {}, chat.clock);
        StreamCollector<ConversationEvent> events(
            repository.conversationEvents(ConversationStreamFixture::workspace()));
        const auto store = [&](const nlohmann::json &row) { tables.messages.push_back(row); };
        const auto flushWindow
            = [&] { chat.clock->advance(SupabaseConversationRepository::realtimeMessageBatchWindow); };

        // Socket 0 joins; a new message arrives twice.
        QVERIFY(chat.backend.waitForWebSockets(1));
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(0, 2)); // joined
        QVERIFY(barrier(server, events));
        store(ownRow(4));
        server.pushInsert(ownRow(4));
        server.pushInsert(ownRow(4));
        // Two messages committed out of creation order.
        store(ownRow(6));
        store(ownRow(5));
        server.pushInsert(ownRow(6));
        server.pushInsert(ownRow(5));
        QVERIFY(barrier(server, events));
        flushWindow();
        QVERIFY(barrier(server, events));

        // The socket drops; a message is stored while it is down; the transport is back after
        // its first wait (1 s + 0.4 s) and the server replays a row the client already has.
        chat.backend.dropWebSocket(0);
        QVERIFY(::kavlo::test::waitFor([&] { return chat.clock->pendingSleeperCount() >= 3; }, 10000));
        store(ownRow(7));
        chat.clock->advance(1400ms);
        QVERIFY(chat.backend.waitForWebSockets(2));
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(1, 2));
        QVERIFY(barrier(server, events));
        server.pushInsert(ownRow(6));
        QVERIFY(barrier(server, events));
        flushWindow();

        // The server goes silent on socket 1 while it stays open: a message stored meanwhile
        // reaches nobody over it. The unanswered heartbeat ends the connection; the next one (after
        // 2 s + 0.4 s) catches up.
        server.silence(1);
        store(ownRow(8));
        chat.clock->advance(25s);
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(1, 3));
        chat.clock->advance(25s);
        QVERIFY(chat.backend.waitForWebSocketClosed(1));
        QVERIFY(::kavlo::test::waitFor([&] { return chat.clock->pendingSleeperCount() >= 3; }, 10000));
        chat.clock->advance(2400ms);
        QVERIFY(chat.backend.waitForWebSockets(3));
        QVERIFY(chat.backend.waitForWebSocketBinaryFrames(2, 2));
        QVERIFY(barrier(server, events));

        // A replay of a row the live channel delivered long ago, then one last new message, whose
        // time is past everything stored while the sockets were down.
        server.pushInsert(ownRow(4));
        store(ownRow(9));
        server.pushInsert(ownRow(9));
        QVERIFY(barrier(server, events));
        flushWindow();
        // A reconciliation pass later finds nothing new either.
        tables.chatVersion = 2;
        chat.clock->advance(10s);
        QVERIFY(barrier(server, events));

        const QList<QUuid> announced = createdMessageIDs(events.values());
        const QList<QUuid> expected { testID(4), testID(6), testID(5), testID(7), testID(8), testID(9) };
        QCOMPARE(announced, expected);
        for (const ConversationEvent &event : events.values()) {
            // Besides the messages and the barriers, only the words that the stream lost touch and
            // is in touch again.
            QVERIFY2(event.kind() == ConversationEvent::Kind::messageCreated
                    || event.kind() == ConversationEvent::Kind::typingStateChanged
                    || event.kind() == ConversationEvent::Kind::caughtUp
                    || event.kind() == ConversationEvent::Kind::outOfTouch,
                qPrintable(QString::number(int(event.kind()))));
        }
        QVERIFY(!events.isFinished());
    }
};

KAVLO_TEST(RealtimeFaultScheduleTest)

} // namespace RealtimeFaultScheduleSuite
#include "RealtimeFaultScheduleTest.moc"
