#pragma once
//! A live conversation repository over the chat tables double, with an in-memory realtime feed the
//! test drives, on the fixture's `ManualClock`.

#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"
#include "tests/KavloData/Supabase/Realtime/StreamCollector.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/ChatTablesDouble.h"
#include "tests/support/EventWait.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace kavlo::test {

using RealtimeEvent = SupabaseConversationRealtimeStreamEvent;

//! The wire text of a time `seconds` after 2024-03-05T14:00:00Z (microseconds may be added).
inline std::string timeText(int seconds, int micros = 0)
{
    const Timestamp base = Timestamp::fromMicrosecondsSinceEpoch(1'709'647'200'000'000);
    return iso8601Timestamp(base + std::chrono::seconds(seconds) + std::chrono::microseconds(micros)).toStdString();
}

inline Timestamp timeAt(int seconds, int micros = 0)
{
    return Timestamp::fromMicrosecondsSinceEpoch(1'709'647'200'000'000) + std::chrono::seconds(seconds)
        + std::chrono::microseconds(micros);
}

//! A "messages" row created at `created` seconds and last changed at `updated` (the creation when
//! not given), by `author`.
inline nlohmann::json messageRow(int id, int conversation, int created, int updated = -1, int author = 91)
{
    return { { "id", rowID(id) }, { "conversation_id", rowID(conversation) }, { "author_id", rowID(author) },
        { "body", "Message " + std::to_string(id) }, { "parent_message_id", nullptr }, { "reply_count", 0 },
        { "is_edited", updated >= 0 && updated != created }, { "created_at", timeText(created) },
        { "updated_at", timeText(updated >= 0 ? updated : created) } };
}

inline SupabaseRealtimePostgresChange rowChange(const char *table, SupabaseRealtimePostgresChangeEventType type,
    const nlohmann::json &newRecord, const nlohmann::json &oldRecord = nullptr)
{
    SupabaseRealtimePostgresChange change { QStringLiteral("public"), QString::fromLatin1(table), type, {}, {} };
    if (!newRecord.is_null())
        change.newRecordData = QByteArray::fromStdString(newRecord.dump());
    if (!oldRecord.is_null())
        change.oldRecordData = QByteArray::fromStdString(oldRecord.dump());
    return change;
}

inline RealtimeEvent insertOf(const nlohmann::json &row)
{
    return RealtimeEvent::postgresChange(rowChange("messages", SupabaseRealtimePostgresChangeEventType::insert, row));
}

//! The ids of the messages in `messageCreated` events, in order.
inline QList<QUuid> createdMessageIDs(const QList<ConversationEvent> &events)
{
    QList<QUuid> ids;
    for (const ConversationEvent &event : events) {
        if (event.kind() == ConversationEvent::Kind::messageCreated)
            ids.append(event.message().id());
    }
    return ids;
}

class ConversationStreamFixture {
public:
    static QUuid me() { return testID(90); }
    static QUuid workspace() { return testID(1); }

    explicit ConversationStreamFixture(ConversationFallbackPollingPolicy policy = {},
        SupabaseConversationRepository::ApplicationActivePredicate isActive = nullptr)
        : tables(chat.backend, me())
        , feeds(std::make_shared<QList<AsyncStream<RealtimeEvent>::Continuation>>())
    {
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 90));
        tables.workspaceMemberships.push_back(membershipRowJSON(std::nullopt, 1, 91));
        tables.conversations.push_back(conversationRowJSON(10, 1, "general"));
        auto open = [feeds = feeds](QUuid) {
            auto made = AsyncStream<RealtimeEvent>::makeStream();
            feeds->append(made.second);
            return std::move(made.first);
        };
        repository = std::make_unique<SupabaseConversationRepository>(
            chat.chat, std::move(open), policy, chat.clock, std::move(isActive));
    }

    //! Opens the stream (from `baseline`, when given) and waits until its start-up asked for the
    //! realtime feed.
    [[nodiscard]] std::unique_ptr<StreamCollector<ConversationEvent>> open(
        std::optional<ConversationStreamBaseline> baseline = std::nullopt)
    {
        auto events = std::make_unique<StreamCollector<ConversationEvent>>(
            repository->conversationEvents(workspace(), std::move(baseline)));
        const qsizetype before = feeds->size();
        if (!::kavlo::test::waitFor([&] { return feeds->size() > before || events->isFinished(); }, 5000))
            return nullptr;
        return events;
    }

    void send(const RealtimeEvent &event) { feeds->constLast().yield(event); }

    //! Reads of the conversation list: one per catch-up pass.
    [[nodiscard]] int passes() const
    {
        return int(chat.backend.requests("GET", QStringLiteral("/rest/v1/conversations")).size());
    }

    //! Waits until the producer has handled everything sent before: a typing change is answered
    //! without any read, and the producer takes control events one at a time, in order.
    [[nodiscard]] bool barrier(StreamCollector<ConversationEvent> &events)
    {
        const QUuid marker = testID(5000 + ++m_barriers);
        send(RealtimeEvent::postgresChange(
            rowChange("conversation_typing_states", SupabaseRealtimePostgresChangeEventType::insert,
                { { "conversation_id", rowID(10) }, { "user_id", lowercaseUUIDString(marker).toStdString() } })));
        return ::kavlo::test::waitFor(
            [&] {
                const auto &values = events.values();
                return std::any_of(values.cbegin(), values.cend(), [&](const ConversationEvent &event) {
                    return event.kind() == ConversationEvent::Kind::typingStateChanged && event.userID() == marker;
                });
            },
            5000);
    }

    ChatDataCallFixture chat;
    ChatTablesDouble tables;
    std::shared_ptr<QList<AsyncStream<RealtimeEvent>::Continuation>> feeds;
    std::unique_ptr<SupabaseConversationRepository> repository;

private:
    int m_barriers = 0;
};

} // namespace kavlo::test
