// The probes that tell an older backend (a procedure or table missing, or a procedure that fails
// on an ambiguous column) from any other refusal.

#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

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

bool SupabaseChatClient::isUnreadMessageCountsRPCUnavailable(const SupabaseLiveError &error)
{
    return probe(error, { { 400, 404 }, [](const QString &message) {
                             return namesMissing(message, u"unread_message_counts")
                                 || isAmbiguousConversationID(message);
                         } });
}

bool SupabaseChatClient::isSetTypingStateRPCUnavailable(const SupabaseLiveError &error)
{
    return probe(error, { { 400, 404 }, [](const QString &message) {
                             return namesMissing(message, u"set_typing_state") || isAmbiguousConversationID(message);
                         } });
}

bool SupabaseChatClient::isMarkConversationReadRPCUnavailable(const SupabaseLiveError &error)
{
    return probe(error,
        { { 400, 404 }, [](const QString &message) { return namesMissing(message, u"mark_conversation_read"); } });
}

bool SupabaseChatClient::isMessageMentionsRelationUnavailable(const SupabaseLiveError &error)
{
    return probe(
        error, { { 400, 404 }, [](const QString &message) { return namesMissing(message, u"message_mentions"); } });
}

bool SupabaseChatClient::isMessageAttachmentsRelationUnavailable(const SupabaseLiveError &error)
{
    return probe(
        error, { { 400, 404 }, [](const QString &message) { return namesMissing(message, u"message_attachments"); } });
}

// Also 500, and also the two tables the procedure writes: an older procedure can fail inside on a
// table it expects.
bool SupabaseChatClient::shouldFallbackToLegacySendMessageRPC(const SupabaseLiveError &error)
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

QCoro::Task<qint64> SupabaseChatClient::workspaceChatVersion(QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseLiveClient> self = m_core;
    // Encoded once: both runs of the operation send these same bytes.
    WorkspaceChatVersionRequest request;
    request.workspaceID = workspaceID;
    const QByteArray body = encodeWireBody(request);
    auto operation = [self, body, stopToken](QString token) -> QCoro::Task<qint64> {
        const QByteArray bytes = co_await self->performRequest(QStringLiteral("rest/v1/rpc/workspace_chat_version"),
            QStringLiteral("POST"), {}, body, token, {}, stopToken);
        const std::optional<qint64> version = decodeWorkspaceChatVersionResponse(QByteArrayView(bytes));
        if (!version)
            throw SupabaseLiveError::invalidResponse();
        co_return *version;
    };
    co_return co_await self->withAuthenticatedToken(std::move(operation), stopToken);
}

} // namespace kavlo
