#pragma once
//! The live backend's message reads: whole conversations, single messages, pages of thread roots
//! and replies, what changed since a time, and the mention and attachment rows of messages.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Chat/MessageRowsPage.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Wire/MessageRecords.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

// Like every area client, it holds nothing but the core: each call goes through the core's
// authenticated wrapper (one shared token refresh, the same answer limits and error mapping), and
// every coroutine keeps the core alive for as long as it runs.
class SupabaseMessageClient final : public std::enable_shared_from_this<SupabaseMessageClient> {
public:
    //! The calls over `core`, which holds the session and sends every request.
    [[nodiscard]] static std::shared_ptr<SupabaseMessageClient> create(std::shared_ptr<SupabaseLiveClient> core);

    [[nodiscard]] const std::shared_ptr<SupabaseLiveClient> &core() const noexcept { return m_core; }

    //! Every message of the conversation, roots and replies, oldest first.
    QCoro::Task<QList<MessageRow>> messageRows(QUuid conversationID, std::stop_token stopToken = {});
    //! The message when it lies in the conversation, else none.
    QCoro::Task<std::optional<MessageRow>> messageRow(
        QUuid conversationID, QUuid messageID, std::stop_token stopToken = {});
    //! The message in whatever conversation it lies, or none.
    QCoro::Task<std::optional<MessageRow>> messageRow(QUuid messageID, std::stop_token stopToken = {});
    //! One page, newest first: the thread roots (no `parentMessageID`) or the replies of one root,
    //! created strictly before `before` when given. `limit` is at least 1. Rows sharing the
    //! creation time of the first row left out are never split across two pages.
    QCoro::Task<MessageRowsPage> messageRowsPage(QUuid conversationID, std::optional<QUuid> parentMessageID,
        std::optional<Timestamp> before, qint64 limit, std::stop_token stopToken = {});
    //! The messages of the listed conversations created at or after `time`, oldest first.
    QCoro::Task<QList<MessageRow>> messageRowsCreatedAtOrAfter(
        QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken = {});
    //! The messages of the listed conversations changed at or after `time`, earliest change first.
    QCoro::Task<QList<MessageRow>> messageRowsUpdatedAtOrAfter(
        QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken = {});
    //! The creation time of the conversation's newest message, or none.
    QCoro::Task<std::optional<Timestamp>> latestMessageCreatedAt(QUuid conversationID, std::stop_token stopToken = {});
    //! The newest creation time over the listed conversations, or none (no request for none).
    QCoro::Task<std::optional<Timestamp>> latestMessageCreatedAt(
        QList<QUuid> conversationIDs, std::stop_token stopToken = {});
    //! The newest change time over the listed conversations, or none (no request for none).
    QCoro::Task<std::optional<Timestamp>> latestMessageUpdatedAt(
        QList<QUuid> conversationIDs, std::stop_token stopToken = {});
    //! The ids of the messages created at exactly `time` (to the microsecond), ascending.
    QCoro::Task<QList<QUuid>> messageIDsCreatedAt(
        QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken = {});
    //! The ids of the messages changed at exactly `time` (to the microsecond), ascending.
    QCoro::Task<QList<QUuid>> messageIDsUpdatedAt(
        QList<QUuid> conversationIDs, Timestamp time, std::stop_token stopToken = {});
    QCoro::Task<QList<MessageMentionRow>> messageMentionRows(QList<QUuid> messageIDs, std::stop_token stopToken = {});
    //! The mention rows, or none at all when the read fails in any way.
    QCoro::Task<QList<MessageMentionRow>> messageMentionRowsBestEffort(
        QList<QUuid> messageIDs, std::stop_token stopToken = {});
    //! The attachment rows, oldest first.
    QCoro::Task<QList<MessageAttachmentRow>> messageAttachmentRows(
        QList<QUuid> messageIDs, std::stop_token stopToken = {});
    //! The attachment rows, or none at all when the read fails in any way.
    QCoro::Task<QList<MessageAttachmentRow>> messageAttachmentRowsBestEffort(
        QList<QUuid> messageIDs, std::stop_token stopToken = {});

private:
    explicit SupabaseMessageClient(std::shared_ptr<SupabaseLiveClient> core);

    std::shared_ptr<SupabaseLiveClient> m_core;
};

} // namespace kavlo
