#pragma once
//! The preview conversation repository with teammates writing: their messages come on the change
//! stream among the store's own events.

#include "KavloCore/Async/Clock.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/StoreCore/StoreRepositories.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

namespace kavlo::bench {

// The preview store takes messages from the signed-in member only, so what teammates write cannot
// come from it. This repository is the store's own, but for the streams it opens, which hand on
// the store's stream with teammates' messages put in as a backend would announce them: the
// conversation as listed with its new activity and one more unread message, then the message
// itself, as the store announces a message sent to it. What the client does with them is what it
// does with any change on the stream: its batches, its list and its screens.
class TeammateConversationRepository final : public StoreConversationRepository<KavloMockStore> {
public:
    //! `conversations` as the store lists them (public channels with every member), read once; each
    //! teammate's message moves its copy on. `currentUserID` is the signed-in member, who is no teammate.
    TeammateConversationRepository(std::shared_ptr<KavloMockStore> store, std::shared_ptr<Clock> clock,
        QList<Conversation> conversations, QUuid currentUserID);
    ~TeammateConversationRepository() override;

    //! A message in the conversation by its first participant other than the signed-in member,
    //! announced on every stream open now; the message as announced. Its time is the clock's now,
    //! after every earlier one.
    Message postAsTeammate(const QUuid &conversationID);

    //! The streams open now (the client opens one per workspace it shows).
    [[nodiscard]] int openStreamCount() const;

    //! The store's mark, and the teammates' messages of the conversation read with it.
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid userID) override;
    AsyncStream<ConversationEvent> conversationEvents(
        QUuid workspaceID, std::optional<ConversationStreamBaseline> baseline = std::nullopt) override;

private:
    struct Streams;

    std::shared_ptr<Clock> m_clock;
    QHash<QUuid, Conversation> m_conversations;
    QUuid m_currentUserID;
    Timestamp m_lastPosted;
    std::shared_ptr<Streams> m_streams;
};

} // namespace kavlo::bench
