#pragma once
//! The live backend's chat calls: conversations and channels, sending, read markers, typing
//! state, unread counts, the workspace's chat version and the probes for procedures an older backend lacks.

#include "KavloCore/Domain/ChannelDraft.h"
#include "KavloCore/Domain/MessageDraft.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Wire/ConversationRecords.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

// Like every area client, it holds nothing but the core: each call goes through the core's
// authenticated wrapper (one shared token refresh, the same answer limits and error mapping), and
// every coroutine keeps the core alive for as long as it runs.
class SupabaseChatClient final : public std::enable_shared_from_this<SupabaseChatClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseChatClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! The workspace's chat version (at least 0).
    QCoro::Task<qint64> workspaceChatVersion(QUuid workspaceID, std::stop_token stopToken = {});
    //! The version in an answer of "workspace_chat_version", read tolerantly; none when unreadable.
    [[nodiscard]] static std::optional<qint64> decodeWorkspaceChatVersionResponse(QByteArrayView bytes);
    //! The same on one parsed JSON value. (A template only so that bytes never convert to JSON.)
    template <std::same_as<Json> Value>
    [[nodiscard]] static std::optional<qint64> decodeWorkspaceChatVersionResponse(const Value &value)
    {
        return decodeWorkspaceChatVersionValue(value);
    }
    //! A trimmed decimal text within the signed 64-bit range; a negative value gives 0.
    [[nodiscard]] static std::optional<qint64> parseNonNegativeInt64(QStringView text);

    // Conversation and channel calls
    //! "create_channel" with the draft's name and topic trimmed and its members de-duplicated.
    QCoro::Task<ConversationRow> createChannel(QUuid workspaceID, ChannelDraft draft, std::stop_token stopToken = {});
    //! "update_channel": the channel's new name, topic, privacy and members, as for create.
    QCoro::Task<ConversationRow> updateChannel(
        QUuid channelID, QUuid workspaceID, ChannelDraft draft, std::stop_token stopToken = {});
    //! "open_direct_message" with the participants de-duplicated (the caller decides whether the
    //! signed-in user is among them).
    QCoro::Task<ConversationRow> openDirectMessage(
        QUuid workspaceID, QList<QUuid> participantIDs, std::stop_token stopToken = {});
    QCoro::Task<ConversationRow> archiveChannel(QUuid channelID, QUuid workspaceID, std::stop_token stopToken = {});
    QCoro::Task<ConversationRow> restoreChannel(QUuid channelID, QUuid workspaceID, std::stop_token stopToken = {});
    //! The workspace's unarchived channels and direct messages, most recently active first.
    QCoro::Task<QList<ConversationRow>> conversationRows(QUuid workspaceID, std::stop_token stopToken = {});
    //! The workspace's archived channels (never a direct message), most recently archived first.
    QCoro::Task<QList<ConversationRow>> archivedChannelRows(QUuid workspaceID, std::stop_token stopToken = {});
    //! The unarchived conversation of the workspace, or none.
    QCoro::Task<std::optional<ConversationRow>> conversationRow(
        QUuid workspaceID, QUuid conversationID, std::stop_token stopToken = {});
    //! The members of the listed conversations; no request for an empty list.
    QCoro::Task<QList<ConversationMembershipRow>> conversationMembershipRows(
        QList<QUuid> conversationIDs, std::stop_token stopToken = {});
    //! The user's read markers of the listed conversations; no request for an empty list.
    QCoro::Task<QList<ConversationReadRow>> conversationReadRows(
        QList<QUuid> conversationIDs, QUuid userID, std::stop_token stopToken = {});

    // Message send
    //! Stores the message with its mentions and attachments and marks the conversation read for
    //! its author, in one procedure call. Attachments without a storage path are left out; when
    //! none is left, fails with status 400 before sending anything. A failure that leaves the
    //! message certainly not stored (no request went out, or it was refused as unauthorized and not
    //! sent again) comes as `RequestNotSentError` around it.
    QCoro::Task<MessageRow> sendMessageAndMarkReadAtomically(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {});
    //! The same as separate writes, for a backend without the procedure: message, mentions, read
    //! marker, attachments. Once the message is stored it stays: a failed mention or attachment
    //! insert ends the send with `MessageSendIncompleteError`, which carries the stored message;
    //! a failed read marker is not reported. A stop request reaches only the message's own write:
    //! what follows it runs to the end. The message's write fails as the procedure call does.
    QCoro::Task<MessageRow> sendMessageAndMarkReadLegacy(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken = {});

    // Read markers, typing state and unread counts
    //! Sets the user's read marker, falling back to the table when the procedure fails with a
    //! 4xx or 5xx status.
    QCoro::Task<void> upsertConversationRead(
        QUuid conversationID, QUuid userID, Timestamp lastReadAt, std::stop_token stopToken = {});
    //! Sets or clears the user's typing state, falling back to the table like the read marker.
    QCoro::Task<void> setTypingState(
        QUuid conversationID, QUuid userID, bool isTyping, qint64 ttlSeconds, std::stop_token stopToken = {});
    //! Unread messages of other authors per conversation, 0 for every listed one the backend
    //! leaves out. On a backend without the procedure, counted one conversation at a time (four
    //! at once) after the read times given here.
    QCoro::Task<QHash<QUuid, qint64>> unreadMessageCounts(QList<QUuid> conversationIDs,
        QHash<QUuid, Timestamp> readTimestampsByConversation, QUuid excludingAuthorID, std::stop_token stopToken = {});
    QCoro::Task<qint64> unreadMessageCount(
        QUuid conversationID, std::optional<Timestamp> since, QUuid excludingAuthorID, std::stop_token stopToken = {});

    // Missing-procedure probes
    // Whether a refused request means this backend lacks the procedure or table, so the caller
    // takes its fallback. Only `requestFailed` with an accepted status can answer yes.
    [[nodiscard]] static bool shouldFallbackToLegacySendMessageRPC(const SupabaseLiveError &error);
    [[nodiscard]] static bool isMessageMentionsRelationUnavailable(const SupabaseLiveError &error);
    [[nodiscard]] static bool isMessageAttachmentsRelationUnavailable(const SupabaseLiveError &error);
    [[nodiscard]] static bool isMarkConversationReadRPCUnavailable(const SupabaseLiveError &error);
    [[nodiscard]] static bool isSetTypingStateRPCUnavailable(const SupabaseLiveError &error);
    [[nodiscard]] static bool isUnreadMessageCountsRPCUnavailable(const SupabaseLiveError &error);

    //! The message reads and pages, over the same core.
    [[nodiscard]] const std::shared_ptr<SupabaseMessageClient> &messages() const noexcept { return m_messages; }
    //! The workspace reads the conversations are built with (its members), over the same core.
    [[nodiscard]] const std::shared_ptr<SupabaseWorkspaceClient> &workspaces() const noexcept { return m_workspaces; }

private:
    explicit SupabaseChatClient(std::shared_ptr<SupabaseLiveClient> core);
    [[nodiscard]] static std::optional<qint64> decodeWorkspaceChatVersionValue(const Json &value);
    [[nodiscard]] static std::optional<qint64> decodeWorkspaceChatVersionValue(const Json &value, int depth);

    std::shared_ptr<SupabaseLiveClient> m_core;
    std::shared_ptr<SupabaseMessageClient> m_messages;
    std::shared_ptr<SupabaseWorkspaceClient> m_workspaces;
};

} // namespace kavlo
