/*
 * Mixes made-up teammates' messages into the change stream that a client reads from the store.
 * Each stream opened here gets a relay task that copies the store's events into a second stream,
 * whose continuation is kept in a shared table. Posting as a teammate yields to the continuations
 * in that table, so a stream opened later does not get earlier posts. When a stream terminates,
 * its relay is cancelled and its entry leaves the table; destroying the repository finishes those
 * still open.
 */
#include "benchmarks/KavloBreadth/TeammateConversationRepository.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskHandle.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kavlo::bench {

// The continuations of the streams open now, by a number of their own; shared with each stream's
// termination callback, which may run after the repository is gone.
struct TeammateConversationRepository::Streams {
    QHash<int, AsyncStream<ConversationEvent>::Continuation> open;
    int next = 0;
};

TeammateConversationRepository::TeammateConversationRepository(std::shared_ptr<KavloMockStore> store,
    std::shared_ptr<Clock> clock, QList<Conversation> conversations, QUuid currentUserID)
    : StoreConversationRepository(std::move(store))
    , m_clock(std::move(clock))
    , m_currentUserID(currentUserID)
    , m_streams(std::make_shared<Streams>())
{
    for (Conversation &conversation : conversations) {
        // Starting from the newest listed activity puts the first teammate's message later than
        // everything listed.
        m_lastPosted = std::max(m_lastPosted, conversation.lastActivityAt);
        const QUuid id = conversation.id();
        m_conversations.insert(id, std::move(conversation));
    }
}

TeammateConversationRepository::~TeammateConversationRepository()
{
    // The streams end with the repository, as a backend's end when it goes.
    const auto open = std::exchange(m_streams->open, {});
    // The table is already empty here, so a termination callback run by `finish` cannot change the
    // hash being walked.
    for (const auto &continuation : open)
        continuation.finish();
}

Message TeammateConversationRepository::postAsTeammate(const QUuid &conversationID)
{
    const auto listed = m_conversations.find(conversationID);
    if (listed == m_conversations.end())
        throw std::invalid_argument("no such conversation");
    Conversation &conversation = *listed;
    const auto author = std::find_if(conversation.participantIDs.cbegin(), conversation.participantIDs.cend(),
        [this](const QUuid &participant) { return participant != m_currentUserID; });
    // Times strictly increase even when the clock stands still: with the last post at t and the
    // clock also at t, this one gets t + 1 µs.
    m_lastPosted = std::max(m_clock->now(), m_lastPosted + std::chrono::microseconds(1));
    const Message message(QUuid::createUuid(), conversationID,
        author == conversation.participantIDs.cend() ? QUuid() : *author, QStringLiteral("A teammate's short note."),
        m_lastPosted, 0, false, {}, {});
    // The copy is updated before it is announced, so the upsert carries the new time and count,
    // such as 3 unread after 2.
    conversation.lastActivityAt = message.createdAt;
    ++conversation.unreadCount;
    for (const auto &continuation : std::as_const(m_streams->open)) {
        continuation.yield(ConversationEvent::conversationUpserted(conversation));
        continuation.yield(ConversationEvent::messageCreated(message));
    }
    return message;
}

int TeammateConversationRepository::openStreamCount() const
{
    return int(m_streams->open.size());
}

QCoro::Task<> TeammateConversationRepository::markConversationRead(QUuid conversationID, QUuid userID)
{
    co_await StoreConversationRepository::markConversationRead(conversationID, userID);
    // Reached only once the store's mark succeeds; if that throws, the count stays. Messages
    // posted during the wait are cleared too.
    const auto conversation = m_conversations.find(conversationID);
    if (conversation != m_conversations.end())
        conversation->unreadCount = 0;
}

AsyncStream<ConversationEvent> TeammateConversationRepository::conversationEvents(
    QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline)
{
    // The store's stream is opened in this call, so nothing it emits from now on is missed.
    auto source = std::make_shared<AsyncStream<ConversationEvent>>(
        StoreConversationRepository::conversationEvents(workspaceID, std::move(baseline)));
    auto made = AsyncStream<ConversationEvent>::makeStream();
    AsyncStream<ConversationEvent>::Continuation continuation = made.second;
    const int number = m_streams->next++;
    // Registered before the callback below is set, so the callback has an entry to remove.
    m_streams->open.insert(number, continuation);
    const TaskHandle relay = TaskHandle::start([source, continuation](std::stop_token stop) -> QCoro::Task<void> {
        try {
            while (std::optional<ConversationEvent> event = co_await source->next(stop))
                continuation.yield(std::move(*event));
            continuation.finish();
        } catch (const CancellationError &) {
            // Cancellation ends the stream normally; other exceptions are handed on through the
            // stream below.
            continuation.finish();
        } catch (...) {
            continuation.finish(std::current_exception());
        }
    });
    // The weak pointer avoids a cycle, since the table holds the continuation this callback
    // belongs to.
    continuation.setOnTermination([relay, streams = std::weak_ptr<Streams>(m_streams), number] {
        relay.cancel();
        // Taken out before it is dropped: the last copy of a continuation going ends its stream.
        if (const auto open = streams.lock()) {
            [[maybe_unused]] const auto removed = open->open.take(number);
        }
    });
    return std::move(made.first);
}

} // namespace kavlo::bench
