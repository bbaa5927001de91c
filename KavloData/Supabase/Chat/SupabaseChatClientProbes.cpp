// The probes that tell an older backend (a procedure or table missing, or a procedure that fails
// on an ambiguous column) from any other refusal.

#include "KavloData/Supabase/Client/SupabaseLiveClient.h"

#include <QStringView>

#include <initializer_list>

namespace kavlo {

namespace {

struct ProbeRule {
    std::initializer_list<int> acceptedStatuses;
    //! Answers for a message that is not empty, already trimmed and lower-cased.
    bool (*matchesMessage)(const QString &normalized);
};

bool containsMissingPhrase(const QString &message)
{
    return message.contains(u"does not exist") || message.contains(u"not found") || message.contains(u"could not find");
}

bool namesMissing(const QString &message, QStringView name)
{
    return message.contains(name) && containsMissingPhrase(message);
}

bool isAmbiguousConversationID(const QString &message)
{
    return message.contains(u"conversation_id") && message.contains(u"ambiguous");
}

// Only a refusal can mean a missing procedure; a refusal without a message means it only as a 404.
bool probe(const SupabaseLiveError &error, const ProbeRule &rule)
{
    if (error.kind() != SupabaseLiveError::Kind::requestFailed)
        return false;
    const int status = error.statusCode();
    bool accepted = false;
    for (const int candidate : rule.acceptedStatuses)
        accepted = accepted || candidate == status;
    if (!accepted)
        return false;
    const QString normalized = error.message().trimmed().toLower();
    if (normalized.isEmpty())
        return status == 404;
    return rule.matchesMessage(normalized);
}

} // namespace

bool SupabaseLiveClient::isUnreadMessageCountsRPCUnavailable(const SupabaseLiveError &error)
{
    return probe(error, { { 400, 404 }, [](const QString &message) {
                             return namesMissing(message, u"unread_message_counts")
                                 || isAmbiguousConversationID(message);
                         } });
}

bool SupabaseLiveClient::isSetTypingStateRPCUnavailable(const SupabaseLiveError &error)
{
    return probe(error, { { 400, 404 }, [](const QString &message) {
                             return namesMissing(message, u"set_typing_state") || isAmbiguousConversationID(message);
                         } });
}

bool SupabaseLiveClient::isMarkConversationReadRPCUnavailable(const SupabaseLiveError &error)
{
    return probe(error,
        { { 400, 404 }, [](const QString &message) { return namesMissing(message, u"mark_conversation_read"); } });
}

bool SupabaseLiveClient::isMessageMentionsRelationUnavailable(const SupabaseLiveError &error)
{
    return probe(
        error, { { 400, 404 }, [](const QString &message) { return namesMissing(message, u"message_mentions"); } });
}

bool SupabaseLiveClient::isMessageAttachmentsRelationUnavailable(const SupabaseLiveError &error)
{
    return probe(
        error, { { 400, 404 }, [](const QString &message) { return namesMissing(message, u"message_attachments"); } });
}

// Also 500, and also the two tables the procedure writes: an older procedure can fail inside on a
// table it expects.
bool SupabaseLiveClient::shouldFallbackToLegacySendMessageRPC(const SupabaseLiveError &error)
{
    return probe(error, { { 400, 404, 500 }, [](const QString &message) {
                             const bool namesPart = message.contains(u"send_message_and_mark_read")
                                 || message.contains(u"message_mentions") || message.contains(u"message_attachments");
                             if (namesPart && containsMissingPhrase(message))
                                 return true;
                             return message.contains(u"ambiguous")
                                 && (message.contains(u"conversation_id") || message.contains(u"message_id"));
                         } });
}

} // namespace kavlo
