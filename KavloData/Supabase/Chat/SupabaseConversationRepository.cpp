// The repository's queries and mutations: conversations and channels, messages and pages, sending,
// read markers and the own typing state, and the row mappings they share with the change stream.

#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Async/WhenAll.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloCore/Services/StoredMessageIncompleteError.h"
#include "KavloData/Supabase/Chat/CapturedFailure.h"
#include "KavloData/Supabase/Chat/MessageSendIncompleteError.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimeWebSocketTransport.h"
#include "KavloData/Supabase/Storage/AttachmentKindResolution.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <exception>

namespace kavlo {

namespace {

QString fallbackName(const char *word, const QUuid &id)
{
    return QString::fromLatin1(word) + shortUUIDString(id);
}

std::optional<QString> trimmedNonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

struct ConversationLookups {
    QList<QUuid> workspaceMemberIDs;
    QHash<QUuid, QList<QUuid>> membersByConversation;
    QHash<QUuid, Timestamp> readTimes;
};

ConversationLookups makeLookups(const QList<MembershipRow> &memberships,
    const QList<ConversationMembershipRow> &conversationMembers, const QList<ConversationReadRow> &reads)
{
    ConversationLookups lookups;
    for (const MembershipRow &row : memberships)
        lookups.workspaceMemberIDs.append(row.userID);
    for (const ConversationMembershipRow &row : conversationMembers)
        lookups.membersByConversation[row.conversationID].append(row.userID);
    // One read row per conversation and user; should the backend repeat one, the first counts.
    for (const ConversationReadRow &row : reads) {
        if (!lookups.readTimes.contains(row.conversationID))
            lookups.readTimes.insert(row.conversationID, row.lastReadAt);
    }
    return lookups;
}

} // namespace

SupabaseConversationRepository::SupabaseConversationRepository(std::shared_ptr<SupabaseChatClient> client,
    SupabaseRealtimeEventStream realtimeEventStream, ConversationFallbackPollingPolicy fallbackPollingPolicy,
    std::shared_ptr<Clock> clock, ApplicationActivePredicate isApplicationActive)
    : m_client(std::move(client))
    , m_realtimeEventStream(std::move(realtimeEventStream))
    , m_fallbackPollingPolicy(fallbackPollingPolicy)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
    , m_isApplicationActive(
          isApplicationActive ? std::move(isApplicationActive) : ApplicationActivePredicate([] { return true; }))
{
    if (!m_realtimeEventStream) {
        m_realtimeEventStream = SupabaseRealtimeWebSocketTransport::eventStream(
            m_client ? m_client->core() : nullptr, SupabaseRealtimeSubscriptionTableSet::conversation(), m_clock);
    }
}

SupabaseConversationRepository::~SupabaseConversationRepository() = default;

// --- Row mappings --------------------------------------------------------------------------------

Conversation SupabaseConversationRepository::makeConversation(
    const ConversationRow &row, QList<QUuid> participantIDs, qint64 unreadCount)
{
    return Conversation(row.id, row.workspaceID,
        trimmedNonBlank(row.name).value_or(fallbackName("Conversation ", row.id)),
        row.topic ? row.topic->trimmed() : QString(), row.resolvedKind(), row.isPrivate, std::move(participantIDs),
        unreadCount, row.lastActivityAt, row.archivedAt);
}

QList<QUuid> SupabaseConversationRepository::participantIDs(
    const ConversationRow &row, const QList<QUuid> &workspaceMemberIDs, const QList<QUuid> &conversationMemberIDs)
{
    if (row.resolvedKind() == ConversationKind::directMessage || row.isPrivate)
        return conversationMemberIDs;
    return workspaceMemberIDs;
}

Message SupabaseConversationRepository::makeMessage(
    const MessageRow &row, QList<MessageAttachment> attachments, QList<QUuid> mentionedUserIDs, bool decorationsKnown)
{
    Message message(row.id, row.conversationID, row.authorID, row.body, row.createdAt, row.replyCount, row.isEdited,
        std::move(attachments), std::nullopt, row.parentMessageID, std::move(mentionedUserIDs));
    message.decorationsKnown = decorationsKnown;
    message.updatedAt = row.updatedAt;
    return message;
}

MessageAttachment SupabaseConversationRepository::makeMessageAttachment(const MessageAttachmentRow &row)
{
    const QString fileName = row.fileName.value_or(QString());
    return MessageAttachment(row.id, resolveAttachmentKind(row.mimeType, fileName),
        trimmedNonBlank(row.fileName).value_or(fallbackName("Attachment ", row.id)), row.caption.value_or(QString()),
        row.byteSize, trimmedNonBlank(row.storageBucket).value_or(QStringLiteral("message-attachments")),
        row.storageObjectPath, trimmedNonBlank(row.mimeType), row.uploadedBy, row.createdAt);
}

QList<MessageAttachment> SupabaseConversationRepository::makeMessageAttachments(QList<MessageAttachmentRow> rows)
{
    sortMessageAttachmentRows(rows);
    QList<MessageAttachment> attachments;
    attachments.reserve(rows.size());
    for (const MessageAttachmentRow &row : rows)
        attachments.append(makeMessageAttachment(row));
    return attachments;
}

bool SupabaseConversationRepository::conversationMetadataChanged(const Conversation &a, const Conversation &b)
{
    return a.id() != b.id() || a.workspaceID() != b.workspaceID() || a.name != b.name || a.topic != b.topic
        || a.kind != b.kind || a.isPrivate != b.isPrivate || a.participantIDs != b.participantIDs
        || a.archivedAt != b.archivedAt || a.lastActivityAt != b.lastActivityAt;
}

// --- Lookups ---------------------------------------------------------------------------------------

QCoro::Task<QHash<QUuid, QList<QUuid>>> SupabaseConversationRepository::mentionedUserIDsByMessage(
    std::shared_ptr<SupabaseChatClient> client, QList<QUuid> messageIDs)
{
    const QList<MessageMentionRow> rows = co_await client->messages()->messageMentionRowsBestEffort(messageIDs);
    QHash<QUuid, QList<QUuid>> byMessage;
    for (const MessageMentionRow &row : rows)
        byMessage[row.messageID].append(row.mentionedUserID);
    for (QList<QUuid> &ids : byMessage)
        ids = uniqued(ids);
    co_return byMessage;
}

QCoro::Task<QHash<QUuid, QList<MessageAttachment>>> SupabaseConversationRepository::messageAttachmentsByMessage(
    std::shared_ptr<SupabaseChatClient> client, QList<QUuid> messageIDs)
{
    const QList<MessageAttachmentRow> rows = co_await client->messages()->messageAttachmentRowsBestEffort(messageIDs);
    QHash<QUuid, QList<MessageAttachmentRow>> rowsByMessage;
    for (const MessageAttachmentRow &row : rows)
        rowsByMessage[row.messageID].append(row);
    QHash<QUuid, QList<MessageAttachment>> byMessage;
    byMessage.reserve(rowsByMessage.size());
    for (auto it = rowsByMessage.cbegin(); it != rowsByMessage.cend(); ++it)
        byMessage.insert(it.key(), makeMessageAttachments(it.value()));
    co_return byMessage;
}

Message SupabaseConversationRepository::decoratedMessage(const MessageRow &row, const DecorationReads &decorations)
{
    // A read that failed leaves the message without what it would have brought, and says so.
    const MessageDecorations read = decorations.decorationsOf(row.id, {});
    return makeMessage(row, read.attachments, read.mentionedUserIDs, decorations.isComplete());
}

MessageDecorations SupabaseConversationRepository::DecorationReads::decorationsOf(
    const QUuid &messageID, const MessageDecorations &shown) const
{
    return { mentionsRead ? mentionedUserIDs.value(messageID) : shown.mentionedUserIDs,
        attachmentsRead ? attachments.value(messageID) : shown.attachments };
}

QCoro::Task<SupabaseConversationRepository::DecorationReads> SupabaseConversationRepository::readDecorations(
    std::shared_ptr<SupabaseChatClient> client, QList<QUuid> messageIDs, std::stop_token stopToken)
{
    DecorationReads reads;
    const QList<QUuid> ids = uniqued(messageIDs);
    if (ids.isEmpty())
        co_return reads;
    // Only a refusal that names a missing table means "none"; anything else leaves the read owed.
    const auto settles = [](const std::exception_ptr &failure, bool (*isTableMissing)(const SupabaseLiveError &)) {
        try {
            std::rethrow_exception(failure);
        } catch (const SupabaseLiveError &error) {
            return isTableMissing(error);
        } catch (...) {
            return false;
        }
    };
    QCoro::Task<QList<MessageMentionRow>> mentionReading = client->messages()->messageMentionRows(ids, stopToken);
    const CapturedOutcome<QList<MessageMentionRow>> mentions = co_await capturingFailure(std::move(mentionReading));
    if (mentions.failure)
        reads.mentionsRead = settles(mentions.failure, &SupabaseChatClient::isMessageMentionsRelationUnavailable);
    const QList<MessageMentionRow> mentionRows = mentions.value.value_or(QList<MessageMentionRow>());
    for (const MessageMentionRow &row : mentionRows)
        reads.mentionedUserIDs[row.messageID].append(row.mentionedUserID);
    for (QList<QUuid> &mentioned : reads.mentionedUserIDs)
        mentioned = uniqued(mentioned);

    QCoro::Task<QList<MessageAttachmentRow>> attachmentReading
        = client->messages()->messageAttachmentRows(ids, stopToken);
    const CapturedOutcome<QList<MessageAttachmentRow>> attachments
        = co_await capturingFailure(std::move(attachmentReading));
    if (attachments.failure)
        reads.attachmentsRead
            = settles(attachments.failure, &SupabaseChatClient::isMessageAttachmentsRelationUnavailable);
    const QList<MessageAttachmentRow> attachmentRows = attachments.value.value_or(QList<MessageAttachmentRow>());
    QHash<QUuid, QList<MessageAttachmentRow>> rowsByMessage;
    for (const MessageAttachmentRow &row : attachmentRows)
        rowsByMessage[row.messageID].append(row);
    reads.attachments.reserve(rowsByMessage.size());
    for (auto it = rowsByMessage.cbegin(); it != rowsByMessage.cend(); ++it)
        reads.attachments.insert(it.key(), makeMessageAttachments(it.value()));
    co_return reads;
}

QCoro::Task<std::optional<ResolvedConversationSnapshot>> SupabaseConversationRepository::resolvedConversationSnapshot(
    std::shared_ptr<SupabaseChatClient> client, QUuid conversationID, QUuid workspaceID, QUuid currentUserID)
{
    const std::optional<ConversationRow> row = co_await client->conversationRow(workspaceID, conversationID);
    if (!row)
        co_return std::nullopt;
    const QList<QUuid> one { conversationID };
    auto memberships = client->workspaces()->membershipRows(workspaceID);
    auto conversationMembers = client->conversationMembershipRows(one);
    auto reads = client->conversationReadRows(one, currentUserID);
    auto reading = whenAll(std::move(memberships), std::move(conversationMembers), std::move(reads));
    auto [membershipRows, conversationMemberRows, readRows] = co_await std::move(reading);

    QList<QUuid> workspaceMemberIDs;
    for (const MembershipRow &membership : membershipRows)
        workspaceMemberIDs.append(membership.userID);
    QList<QUuid> conversationMemberIDs;
    for (const ConversationMembershipRow &member : conversationMemberRows)
        conversationMemberIDs.append(member.userID);
    sortIDs(workspaceMemberIDs);
    sortIDs(conversationMemberIDs);
    const std::optional<Timestamp> readTime
        = readRows.isEmpty() ? std::nullopt : std::optional<Timestamp>(readRows.constFirst().lastReadAt);
    const qint64 unread = co_await client->unreadMessageCount(conversationID, readTime, currentUserID);
    co_return ResolvedConversationSnapshot {
        makeConversation(*row, participantIDs(*row, workspaceMemberIDs, conversationMemberIDs), unread), readTime
    };
}

// --- Conversations and channels ------------------------------------------------------------------

QCoro::Task<QList<Conversation>> SupabaseConversationRepository::conversations(
    QUuid workspaceID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    QCoro::Task<SupabaseAuthUser> signedIn = client->core()->currentAuthUser(stopToken);
    const SupabaseAuthUser me = co_await std::move(signedIn);
    // Started one after the other, so the requests go out in this order.
    auto rowsTask = client->conversationRows(workspaceID, stopToken);
    auto membershipsTask = client->workspaces()->membershipRows(workspaceID, stopToken);
    auto listing = whenAll(std::move(rowsTask), std::move(membershipsTask));
    const auto [rows, memberships] = co_await std::move(listing);

    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const ConversationRow &row : rows)
        ids.append(row.id);
    auto membersTask = client->conversationMembershipRows(ids, stopToken);
    auto readsTask = client->conversationReadRows(ids, me.id, stopToken);
    auto reading = whenAll(std::move(membersTask), std::move(readsTask));
    const auto [members, reads] = co_await std::move(reading);

    const ConversationLookups lookups = makeLookups(memberships, members, reads);
    QCoro::Task<QHash<QUuid, qint64>> counting
        = client->unreadMessageCounts(ids, lookups.readTimes, me.id, std::move(stopToken));
    const QHash<QUuid, qint64> unread = co_await std::move(counting);
    QList<Conversation> result;
    result.reserve(rows.size());
    for (const ConversationRow &row : rows) {
        result.append(makeConversation(row,
            participantIDs(row, lookups.workspaceMemberIDs, lookups.membersByConversation.value(row.id)),
            unread.value(row.id, 0)));
    }
    sortConversationsByActivity(result);
    co_return result;
}

QCoro::Task<QList<Conversation>> SupabaseConversationRepository::archivedChannels(QUuid workspaceID)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    const SupabaseAuthUser me = co_await client->core()->currentAuthUser();
    const QList<ConversationRow> rows = co_await client->archivedChannelRows(workspaceID);
    if (rows.isEmpty())
        co_return QList<Conversation> {};
    QList<QUuid> ids;
    for (const ConversationRow &row : rows)
        ids.append(row.id);
    auto membershipsTask = client->workspaces()->membershipRows(workspaceID);
    auto membersTask = client->conversationMembershipRows(ids);
    auto readsTask = client->conversationReadRows(ids, me.id);
    auto reading = whenAll(std::move(membershipsTask), std::move(membersTask), std::move(readsTask));
    auto [memberships, members, reads] = co_await std::move(reading);
    const ConversationLookups lookups = makeLookups(memberships, members, reads);
    const QHash<QUuid, qint64> unread = co_await client->unreadMessageCounts(ids, lookups.readTimes, me.id);
    QList<Conversation> result;
    for (const ConversationRow &row : rows) {
        result.append(makeConversation(row,
            participantIDs(row, lookups.workspaceMemberIDs, lookups.membersByConversation.value(row.id)),
            unread.value(row.id, 0)));
    }
    sortConversationsByActivity(result);
    co_return result;
}

QCoro::Task<Conversation> SupabaseConversationRepository::resolvedConversation(
    QUuid conversationID, QUuid workspaceID, ConversationRow fallbackRow)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    const QList<Conversation> listed = co_await conversations(workspaceID);
    for (const Conversation &conversation : listed) {
        if (conversation.id() == conversationID)
            co_return Conversation(conversation);
    }
    // Not among the visible conversations (an archived channel always lands here): built from
    // the row the channel call returned.
    const SupabaseAuthUser me = co_await client->core()->currentAuthUser();
    const QList<MembershipRow> memberships = co_await client->workspaces()->membershipRows(workspaceID);
    const QList<QUuid> one { conversationID };
    const QList<ConversationMembershipRow> members = co_await client->conversationMembershipRows(one);
    const QList<ConversationReadRow> reads = co_await client->conversationReadRows(one, me.id);
    QList<QUuid> workspaceMemberIDs;
    for (const MembershipRow &row : memberships)
        workspaceMemberIDs.append(row.userID);
    QList<QUuid> conversationMemberIDs;
    for (const ConversationMembershipRow &row : members)
        conversationMemberIDs.append(row.userID);
    const std::optional<Timestamp> readTime
        = reads.isEmpty() ? std::nullopt : std::optional<Timestamp>(reads.constFirst().lastReadAt);
    const qint64 unread = co_await client->unreadMessageCount(conversationID, readTime, me.id);
    co_return makeConversation(
        fallbackRow, participantIDs(fallbackRow, workspaceMemberIDs, conversationMemberIDs), unread);
}

QCoro::Task<Conversation> SupabaseConversationRepository::createChannel(QUuid workspaceID, ChannelDraft draft)
{
    const ConversationRow row = co_await m_client->createChannel(workspaceID, std::move(draft));
    co_return co_await resolvedConversation(row.id, workspaceID, row);
}

QCoro::Task<Conversation> SupabaseConversationRepository::updateChannel(
    QUuid channelID, QUuid workspaceID, ChannelDraft draft)
{
    const ConversationRow row = co_await m_client->updateChannel(channelID, workspaceID, std::move(draft));
    co_return co_await resolvedConversation(row.id, workspaceID, row);
}

QCoro::Task<Conversation> SupabaseConversationRepository::archiveChannel(QUuid channelID, QUuid workspaceID)
{
    const ConversationRow row = co_await m_client->archiveChannel(channelID, workspaceID);
    co_return co_await resolvedConversation(row.id, workspaceID, row);
}

QCoro::Task<Conversation> SupabaseConversationRepository::restoreChannel(QUuid channelID, QUuid workspaceID)
{
    const ConversationRow row = co_await m_client->restoreChannel(channelID, workspaceID);
    co_return co_await resolvedConversation(row.id, workspaceID, row);
}

QCoro::Task<Conversation> SupabaseConversationRepository::openDirectMessage(
    QUuid workspaceID, QList<QUuid> participantIDs)
{
    const ConversationRow row = co_await m_client->openDirectMessage(workspaceID, std::move(participantIDs));
    co_return co_await resolvedConversation(row.id, workspaceID, row);
}

// --- Messages --------------------------------------------------------------------------------------

QCoro::Task<QList<Message>> SupabaseConversationRepository::messages(QUuid conversationID)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    const QList<MessageRow> rows = co_await client->messages()->messageRows(conversationID);
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const MessageRow &row : rows)
        ids.append(row.id);
    const DecorationReads decorations = co_await readDecorations(client, ids);
    QList<Message> result;
    result.reserve(rows.size());
    for (const MessageRow &row : rows)
        result.append(decoratedMessage(row, decorations));
    sortMessagesByCreation(result);
    co_return result;
}

QCoro::Task<std::optional<Message>> SupabaseConversationRepository::message(QUuid conversationID, QUuid id)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    const std::optional<MessageRow> row = co_await client->messages()->messageRow(conversationID, id);
    if (!row)
        co_return std::nullopt;
    const QList<QUuid> ids { id };
    const DecorationReads decorations = co_await readDecorations(client, ids);
    co_return decoratedMessage(*row, decorations);
}

QCoro::Task<std::optional<Message>> SupabaseConversationRepository::sourceLookupMessage(QUuid conversationID, QUuid id)
{
    const std::optional<MessageRow> row = co_await m_client->messages()->messageRow(conversationID, id);
    if (!row)
        co_return std::nullopt;
    // Its attachments and mentions are not read: whoever shows the message keeps those it shows.
    co_return makeMessage(*row, {}, {}, false);
}

QCoro::Task<MessagePage> SupabaseConversationRepository::page(QUuid conversationID,
    std::optional<QUuid> parentMessageID, std::optional<Timestamp> before, int limit, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    QCoro::Task<MessageRowsPage> reading = client->messages()->messageRowsPage(
        conversationID, parentMessageID, before, qint64(std::max(limit, 1)), stopToken);
    const MessageRowsPage rowsPage = co_await std::move(reading);
    QList<QUuid> ids;
    for (const MessageRow &row : rowsPage.rows)
        ids.append(row.id);
    QCoro::Task<DecorationReads> decorating = readDecorations(client, ids, std::move(stopToken));
    const DecorationReads decorations = co_await std::move(decorating);
    QList<Message> messages;
    for (const MessageRow &row : rowsPage.rows)
        messages.append(decoratedMessage(row, decorations));
    sortMessagesByCreation(messages);
    const std::optional<Timestamp> nextBefore
        = messages.isEmpty() ? std::nullopt : std::optional<Timestamp>(messages.constFirst().createdAt);
    co_return MessagePage(std::move(messages), rowsPage.hasMore, nextBefore);
}

QCoro::Task<MessagePage> SupabaseConversationRepository::messagesPage(
    QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken)
{
    QCoro::Task<MessagePage> reading = page(conversationID, std::nullopt, before, limit, std::move(stopToken));
    co_return co_await std::move(reading);
}

QCoro::Task<MessagePage> SupabaseConversationRepository::threadMessagesPage(
    QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit)
{
    co_return co_await page(conversationID, rootMessageID, before, limit);
}

QCoro::Task<Message> SupabaseConversationRepository::sendMessage(
    MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    std::optional<MessageRow> stored;
    bool useLegacy = false;
    // Only the writes can be abandoned: once the message is stored, the lookup of its attachment
    // records runs to the end, so the caller learns what was stored.
    try {
        // Started outside the co_await: g++ 12 can destroy a by-value argument of a call inside a
        // co_await expression twice, releasing the stop token's state early.
        QCoro::Task<MessageRow> sending
            = client->sendMessageAndMarkReadAtomically(draft, conversationID, authorID, stopToken);
        stored = co_await std::move(sending);
    } catch (const SupabaseLiveError &error) {
        if (!SupabaseChatClient::shouldFallbackToLegacySendMessageRPC(error))
            throw;
        useLegacy = true;
    }
    // The separate writes may store the message without its mentions or attachments: it is sent
    // all the same, as it was stored.
    std::optional<QString> incomplete;
    bool mentionsMissing = false;
    bool attachmentsMissing = false;
    if (useLegacy) {
        try {
            QCoro::Task<MessageRow> sending
                = client->sendMessageAndMarkReadLegacy(draft, conversationID, authorID, stopToken);
            stored = co_await std::move(sending);
        } catch (const MessageSendIncompleteError &error) {
            stored = error.storedMessage();
            incomplete = error.description();
            mentionsMissing = error.mentionsMissing();
            attachmentsMissing = error.attachmentsMissing();
        }
    }
    const QList<QUuid> ids { stored->id };
    const QHash<QUuid, QList<MessageAttachment>> attachments = co_await messageAttachmentsByMessage(client, ids);
    const auto found = attachments.constFind(stored->id);
    QList<MessageAttachment> messageAttachments;
    if (found != attachments.constEnd() && !found->isEmpty())
        messageAttachments = *found;
    else if (!attachmentsMissing)
        messageAttachments = draft.attachments;
    const QList<QUuid> mentioned = mentionsMissing ? QList<QUuid> {} : uniqued(draft.mentionedUserIDs);
    Message message = makeMessage(*stored, std::move(messageAttachments), mentioned);
    if (incomplete)
        throw StoredMessageIncompleteError(std::move(message), *incomplete);
    co_return message;
}

QCoro::Task<> SupabaseConversationRepository::markConversationRead(QUuid conversationID, QUuid userID)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    const std::optional<Timestamp> newest = co_await client->messages()->latestMessageCreatedAt(conversationID);
    if (!newest)
        co_return;
    co_await client->upsertConversationRead(conversationID, userID, *newest);
}

QCoro::Task<> SupabaseConversationRepository::markConversationReadThrough(
    QUuid conversationID, QUuid userID, Timestamp readThrough)
{
    const std::shared_ptr<SupabaseChatClient> client = m_client;
    co_await client->upsertConversationRead(conversationID, userID, readThrough);
}

QCoro::Task<> SupabaseConversationRepository::setTypingState(QUuid conversationID, QUuid userID, bool isTyping)
{
    co_await m_client->setTypingState(conversationID, userID, isTyping, typingStateTTLSeconds);
}

} // namespace kavlo
