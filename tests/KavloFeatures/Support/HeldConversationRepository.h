#pragma once
//! A conversation repository whose page requests the test can hold or make fail.

#include "tests/KavloFeatures/Support/ForwardingConversationRepository.h"
#include "tests/KavloFeatures/Support/HeldCalls.h"

#include <memory>

namespace kavlo::test {

// "messagesPage" reads the wrapped repository first and then passes `holds`, so a held page holds
// the messages as they were when it was asked for (what a slow answer brings back); "sendMessage"
// stores first too, so a held send is stored while its answer waits (or fails as the test says);
// "sourceLookupMessage" finds the message first and holds the answer (it takes no stop token, so a
// held lookup waits until the test answers it, as a late answer of the backend would come);
// everything else goes straight through.
class HeldConversationRepository final : public ForwardingConversationRepository {
public:
    using ForwardingConversationRepository::ForwardingConversationRepository;

    HeldCalls<> holds;
    //! The conversation of every page request, held or not, in the order asked.
    QList<QUuid> pageRequests;

    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {}) override
    {
        pageRequests.append(conversationID);
        QCoro::Task<MessagePage> reading = m_inner->messagesPage(conversationID, before, limit, stopToken);
        MessagePage page = co_await std::move(reading);
        QCoro::Task<void> passing = holds.pass(QStringLiteral("messagesPage"), std::move(stopToken));
        co_await std::move(passing);
        co_return MessagePage(page);
    }

    QCoro::Task<std::optional<Message>> sourceLookupMessage(QUuid conversationID, QUuid id) override
    {
        QCoro::Task<std::optional<Message>> reading = m_inner->sourceLookupMessage(conversationID, id);
        std::optional<Message> found = co_await std::move(reading);
        QCoro::Task<void> passing = holds.pass(QStringLiteral("sourceLookupMessage"));
        co_await std::move(passing);
        co_return std::optional<Message>(std::move(found));
    }

    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken) override
    {
        Message stored = co_await m_inner->sendMessage(std::move(draft), conversationID, authorID, stopToken);
        co_await holds.pass(QStringLiteral("sendMessage"));
        co_return Message(std::move(stored));
    }
};

} // namespace kavlo::test
