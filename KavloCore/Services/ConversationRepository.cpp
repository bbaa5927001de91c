/*
 * Supplies default bodies for operations a backend may leave out. Some defaults call another
 * virtual operation of the same object, so overriding messages(), message() or
 * markConversationRead() changes them too. Listing archived channels gives an empty list, while
 * the remaining defaults report a named operation as unsupported.
 */
#include "KavloCore/Services/ConversationRepository.h"

#include "KavloCore/Services/RepositoryOperationUnsupportedError.h"

namespace kavlo {

using detail::unsupportedOperation;

QCoro::Task<QList<Conversation>> ConversationRepository::archivedChannels(QUuid)
{
    co_return QList<Conversation>();
}

QCoro::Task<Conversation> ConversationRepository::archiveChannel(QUuid, QUuid)
{
    co_return unsupportedOperation<Conversation>(QStringLiteral("Channel archiving"));
}

QCoro::Task<Conversation> ConversationRepository::restoreChannel(QUuid, QUuid)
{
    co_return unsupportedOperation<Conversation>(QStringLiteral("Channel restore"));
}

QCoro::Task<std::optional<Message>> ConversationRepository::message(QUuid conversationID, QUuid id)
{
    // Loads the whole conversation to find one message, so the cost grows with its length.
    const QList<Message> all = co_await messages(conversationID);
    for (const Message &candidate : all) {
        if (candidate.id() == id)
            co_return candidate;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Message>> ConversationRepository::sourceLookupMessage(QUuid conversationID, QUuid id)
{
    // Virtual: an implementation's own message() is used when it has one.
    co_return co_await message(conversationID, id);
}

QCoro::Task<MessagePage> ConversationRepository::threadMessagesPage(QUuid, QUuid, std::optional<Timestamp>, int)
{
    co_return unsupportedOperation<MessagePage>(QStringLiteral("Thread message pagination"));
}

// The time is dropped: a mark for 10:00 sent again at 10:05 also covers a message from 10:03. A
// backend that resends marks needs its own override.
QCoro::Task<> ConversationRepository::markConversationReadThrough(QUuid conversationID, QUuid userID, Timestamp)
{
    co_await markConversationRead(conversationID, userID);
}

QCoro::Task<> ConversationRepository::setTypingState(QUuid, QUuid, bool)
{
    co_return unsupportedOperation(QStringLiteral("Typing state updates"));
}

} // namespace kavlo
