// How a live conversation stream learns what changed: catch-up passes that read the backend from
// the stream's boundaries on, and the handling of single realtime row changes with the batch flush
// of message rows. Both work on the stream's state, so each change reaches the consumer once.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/WhenAll.h"
#include "KavloCore/Foundation/ListChanges.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloData/Supabase/Chat/CapturedFailure.h"
#include "KavloData/Supabase/Chat/RealtimeMessageRowReader.h"
#include "KavloData/Supabase/Chat/SupabaseCatchUpReads.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseConversationRepository.h"
#include "KavloData/Supabase/Client/DataCallConventions.h"
#include "KavloData/Supabase/Diagnostics/KavloTypingDiagnostics.h"
#include "KavloData/Supabase/Support/SupabaseOrderings.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"
#include "KavloData/Supabase/Wire/WireTimestamp.h"

#include <exception>

namespace kavlo {

namespace {

//! The row in `bytes`, or none when there are no bytes or they do not decode as that row.
template <typename Row> std::optional<Row> decodeRow(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    try {
        return makeJSONDecoder().decode<Row>(*bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

template <typename Row>
std::optional<Row> decodeFirst(const std::optional<QByteArray> &first, const std::optional<QByteArray> &second)
{
    std::optional<Row> row = decodeRow<Row>(first);
    return row ? row : decodeRow<Row>(second);
}

//! A message announced as created moves its conversation's last activity forward and, when
//! somebody else wrote it, its unread count; silently, the next comparison starts from there.
void noteCreatedMessage(QHash<QUuid, Conversation> &conversations, const MessageRow &row, const QUuid &currentUserID)
{
    const auto found = conversations.find(row.conversationID);
    if (found == conversations.end())
        return;
    if (row.createdAt >= found->lastActivityAt)
        found->lastActivityAt = row.createdAt;
    if (row.authorID != currentUserID)
        ++found->unreadCount;
}

//! The row a message is shown with: `row`, unless the consumer was already shown a newer one (a
//! read served by a copy of the database that lags behind gives an older row, also to a pass).
const MessageRow &latestRow(const ConversationEventStreamState &state, const MessageRow &row)
{
    const auto known = state.knownMessageRowsByID.constFind(row.id);
    if (known != state.knownMessageRowsByID.constEnd() && ConversationEventStreamState::isNewerMessageRow(*known, row))
        return *known;
    return row;
}

//! The message the consumer was shown with the attachment `attachmentID`, if any.
std::optional<QUuid> messageShowingAttachment(const ConversationEventStreamState &state, const QUuid &attachmentID)
{
    for (auto it = state.shownDecorationsByMessage.cbegin(); it != state.shownDecorationsByMessage.cend(); ++it) {
        for (const MessageAttachment &attachment : it->attachments) {
            if (attachment.id() == attachmentID)
                return it.key();
        }
    }
    return std::nullopt;
}

} // namespace

void SupabaseConversationRepository::removeKnownConversation(
    const QUuid &conversationID, ConversationEventStreamState &state, const EventContinuation &continuation)
{
    const bool wasKnown = state.knownConversations.remove(conversationID);
    state.knownReadTimestamps.remove(conversationID);
    if (wasKnown)
        continuation.yield(ConversationEvent::conversationRemoved(conversationID));
}

// --- Catch-up polling -------------------------------------------------------------------------------

QCoro::Task<void> SupabaseConversationRepository::pollForConversationChanges(std::shared_ptr<SupabaseChatClient> client,
    QUuid workspaceID, ConversationEventStreamState &state, EventContinuation continuation, bool emitChanges,
    ConversationRealtimeTelemetry &telemetry)
{
    const QList<ConversationRow> rows = co_await client->conversationRows(workspaceID);
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const ConversationRow &row : rows)
        ids.append(row.id);

    auto membershipsTask = client->workspaces()->membershipRows(workspaceID);
    auto membersTask = client->conversationMembershipRows(ids);
    auto readsTask = client->conversationReadRows(ids, state.currentUserID);
    auto reading = whenAll(std::move(membershipsTask), std::move(membersTask), std::move(readsTask));
    const auto [memberships, members, reads] = co_await std::move(reading);

    QList<QUuid> memberIDs;
    for (const MembershipRow &row : memberships)
        memberIDs.append(row.userID);
    sortIDs(memberIDs);
    QHash<QUuid, QList<QUuid>> participantsByConversation;
    for (const ConversationMembershipRow &row : members)
        participantsByConversation[row.conversationID].append(row.userID);
    for (QList<QUuid> &participants : participantsByConversation)
        sortIDs(participants);
    QHash<QUuid, Timestamp> freshReadTimes;
    // The backend keeps one read row per conversation and user; should it repeat one, the first counts.
    for (const ConversationReadRow &row : reads) {
        if (!freshReadTimes.contains(row.conversationID))
            freshReadTimes.insert(row.conversationID, row.lastReadAt);
    }

    QList<QUuid> unreadCountIDs = emitChanges ? ids : QList<QUuid> {};
    QHash<QUuid, Conversation> fresh;
    fresh.reserve(rows.size());
    for (const ConversationRow &row : rows) {
        const auto known = state.knownConversations.constFind(row.id);
        const bool isKnown = known != state.knownConversations.constEnd();
        Conversation conversation = makeConversation(row,
            participantIDs(row, memberIDs, participantsByConversation.value(row.id)), isKnown ? known->unreadCount : 0);
        if (!emitChanges) {
            const auto knownRead = state.knownReadTimestamps.constFind(row.id);
            const std::optional<Timestamp> knownReadTime = knownRead == state.knownReadTimestamps.constEnd()
                ? std::nullopt
                : std::optional<Timestamp>(*knownRead);
            const auto freshRead = freshReadTimes.constFind(row.id);
            const std::optional<Timestamp> freshReadTime
                = freshRead == freshReadTimes.constEnd() ? std::nullopt : std::optional<Timestamp>(*freshRead);
            if (!isKnown || knownReadTime != freshReadTime || row.lastActivityAt > known->lastActivityAt)
                unreadCountIDs.append(row.id);
        }
        fresh.insert(row.id, std::move(conversation));
    }
    unreadCountIDs = uniqued(unreadCountIDs);
    if (!unreadCountIDs.isEmpty()) {
        const QHash<QUuid, qint64> counts
            = co_await client->unreadMessageCounts(unreadCountIDs, freshReadTimes, state.currentUserID);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const auto found = fresh.find(it.key());
            if (found != fresh.end())
                found->unreadCount = it.value();
        }
    }

    if (!emitChanges) {
        // Priming: remember where the backend stands, announce nothing. The messages (and their
        // attachments) within the look-back window below the creation boundary are remembered by
        // id, since the first pass reads that window again.
        const std::optional<Timestamp> newestCreated = co_await client->messages()->latestMessageCreatedAt(ids);
        state.latestDeliveredMessageTimestamp = newestCreated.value_or(ConversationEventStreamState::distantPast);
        if (newestCreated) {
            const Timestamp boundary = *newestCreated;
            const QList<MessageRow> window
                = co_await client->messages()->messageRowsCreatedAtOrAfter(ids, state.messageCreationFloor());
            for (const MessageRow &row : window) {
                if (row.createdAt <= boundary)
                    state.trackDeliveredMessage(row.id, row.createdAt, false);
            }
            const QList<MessageAttachmentRow> attachmentWindow
                = co_await messageAttachmentRowsCreatedAtOrAfter(client->core(), ids, state.messageCreationFloor());
            state.latestObservedAttachmentTimestamp = boundary;
            for (const MessageAttachmentRow &row : attachmentWindow) {
                if (row.createdAt <= boundary)
                    state.observeAttachment(row.id, row.createdAt, false);
            }
        }
        const std::optional<Timestamp> newestUpdated = co_await client->messages()->latestMessageUpdatedAt(ids);
        state.latestObservedMessageUpdateTimestamp = newestUpdated.value_or(ConversationEventStreamState::distantPast);
        state.primedMessageUpdateTimestamp = state.latestObservedMessageUpdateTimestamp;
        const QList<QUuid> updatedIDs
            = co_await client->messages()->messageIDsUpdatedAt(ids, state.latestObservedMessageUpdateTimestamp);
        state.messageIDsAtPrimedUpdateTimestamp = QSet<QUuid>(updatedIDs.cbegin(), updatedIDs.cend());
        state.knownConversations = std::move(fresh);
        state.knownReadTimestamps = std::move(freshReadTimes);
        co_return;
    }

    // Conversations that are gone first, then what changed, in row order.
    QList<Conversation> listed;
    listed.reserve(rows.size());
    for (const ConversationRow &row : rows)
        listed.append(*fresh.constFind(row.id));
    ListChanges<Conversation> changes = listChanges(state.knownConversations, listed);
    sortIDs(changes.removed);
    for (const QUuid &id : std::as_const(changes.removed))
        continuation.yield(ConversationEvent::conversationRemoved(id));
    for (const ListChanges<Conversation>::Upsert &change : std::as_const(changes.upserted)) {
        const Conversation &conversation = change.current;
        if (!change.known || conversationMetadataChanged(*change.known, conversation))
            continuation.yield(ConversationEvent::conversationUpserted(conversation));
        if (change.known && change.known->unreadCount != conversation.unreadCount) {
            const auto readTime = freshReadTimes.constFind(conversation.id());
            continuation.yield(ConversationEvent::readStateUpdated(conversation.id(), conversation.unreadCount,
                readTime == freshReadTimes.constEnd() ? std::nullopt : std::optional<Timestamp>(*readTime)));
        }
    }

    // Messages: everything created, changed or given an attachment since a little before the
    // boundaries (the look-back finds rows that committed late), and the messages whose
    // decorations are owed. What to announce is decided first, against the state and what this
    // pass already decided; the state changes only once every read has succeeded, so a failed
    // pass leaves everything to the next one.
    //
    // When rows may have been missed (the socket was down, or a read failed), so may deletions of
    // attachments, which leave no row to find: the attachments of the messages the consumer was
    // shown with some are read again and compared.
    const bool checksShownAttachments = state.catchUpOwed;
    const Timestamp creationBoundary = state.latestDeliveredMessageTimestamp;
    const QList<MessageRow> created
        = co_await client->messages()->messageRowsCreatedAtOrAfter(ids, state.messageCreationFloor());
    const QList<MessageRow> updated
        = co_await client->messages()->messageRowsUpdatedAtOrAfter(ids, state.messageUpdateFloor());
    // The attachment rows decorate; when they cannot be read the messages still go out, the
    // attachment boundary stays, and the pass remains owed.
    const CapturedOutcome<QList<MessageAttachmentRow>> attachmentRead = co_await capturingFailure(
        messageAttachmentRowsCreatedAtOrAfter(client->core(), ids, state.attachmentFloor()));
    const QList<MessageAttachmentRow> attachmentRows = attachmentRead.value.value_or(QList<MessageAttachmentRow>());
    const bool attachmentsCaughtUp = !attachmentRead.failure;

    struct Announcement {
        MessageRow row;
        bool created = false;
    };
    QList<Announcement> plan;
    QHash<QUuid, MessageRow> plannedRows;
    const auto isDelivered = [&](const MessageRow &row) {
        return plannedRows.contains(row.id) || state.isMessageAlreadyDelivered(row.id, row.createdAt);
    };
    const auto planCreated = [&](const MessageRow &row) {
        plan.append({ row, true });
        plannedRows.insert(row.id, row);
    };
    // An update is shown when it is newer than what the consumer was shown, or, for a message the
    // stream never reported, when it changed after priming. The pass reads after every row the
    // stream had been told of (nothing else runs on the state meanwhile), so a row that differs
    // from one of those is what the backend holds now, whatever its stamp; two rows of this pass
    // are ordered by the rule's marks and stamps.
    const auto isNewUpdate = [&](const MessageRow &row) {
        const auto planned = plannedRows.constFind(row.id);
        if (planned != plannedRows.constEnd())
            return ConversationEventStreamState::isNewerMessageRow(row, *planned);
        const auto known = state.knownMessageRowsByID.constFind(row.id);
        if (known != state.knownMessageRowsByID.constEnd())
            return ConversationEventStreamState::isNewerMessageRow(row, *known, MessageCopyReadOrder::readAfterOther);
        return state.isUnreportedMessageChangedSincePriming(row);
    };
    for (const MessageRow &row : created) {
        if (isDelivered(row)) {
            if (row.createdAt >= creationBoundary)
                telemetry.recordDuplicateEventDrop();
            continue;
        }
        planCreated(row);
    }
    for (const MessageRow &row : updated) {
        if (!isDelivered(row)) {
            planCreated(row);
            continue;
        }
        if (!isNewUpdate(row))
            continue;
        plan.append({ row, false });
        plannedRows.insert(row.id, row);
    }

    // The messages whose decorations are checked: those owed, those with attachment rows not seen
    // yet, and (see above) those shown with attachments that are no longer stored. A message
    // announced by this pass carries its decorations anyway.
    QList<QUuid> decorationChecks = state.owedDecorationMessageIDs;
    for (const MessageAttachmentRow &row : std::as_const(attachmentRows)) {
        if (!state.observedAttachmentIDs.contains(row.id))
            decorationChecks.append(row.messageID);
    }
    bool shownAttachmentsChecked = true;
    if (checksShownAttachments) {
        QList<QUuid> shownWithAttachments;
        for (auto it = state.shownDecorationsByMessage.cbegin(); it != state.shownDecorationsByMessage.cend(); ++it) {
            if (!it->attachments.isEmpty() && !plannedRows.contains(it.key()))
                shownWithAttachments.append(it.key());
        }
        if (!shownWithAttachments.isEmpty()) {
            const CapturedOutcome<QList<MessageAttachmentRow>> stored
                = co_await capturingFailure(client->messages()->messageAttachmentRows(shownWithAttachments));
            if (stored.failure) {
                shownAttachmentsChecked = false;
            } else {
                QHash<QUuid, QList<MessageAttachmentRow>> storedByMessage;
                for (const MessageAttachmentRow &row : *stored.value)
                    storedByMessage[row.messageID].append(row);
                for (const QUuid &id : std::as_const(shownWithAttachments)) {
                    if (makeMessageAttachments(storedByMessage.value(id)) != state.shownDecorations(id).attachments)
                        decorationChecks.append(id);
                }
            }
        }
    }
    QList<QUuid> decorationReads;
    for (const QUuid &id : uniqued(decorationChecks)) {
        if (!plannedRows.contains(id))
            decorationReads.append(id);
    }
    // (Named apart from the co_await: g++ 12 destroys a temporary inside a co_await expression twice.)
    QList<MessageRow> decoratedMessages;
    if (!decorationReads.isEmpty())
        decoratedMessages = co_await messageRowsWithIDs(client->core(), decorationReads);
    QList<MessageRow> decorationUpdates;
    for (const MessageRow &row : std::as_const(decoratedMessages)) {
        if (!fresh.contains(row.conversationID) || plannedRows.contains(row.id))
            continue; // not the user's to see (or already in this pass)
        if (!isDelivered(row)) {
            planCreated(row);
            continue;
        }
        decorationUpdates.append(row);
    }

    // The roots of the replies announced follow them, as stored now, as the feed would have told
    // of them: a root whose count covers a reply the consumer never held (new in this pass itself,
    // or held from before a baseline) would otherwise show that reply twice, once in its count and
    // once on top of it; a root from outside sets the count shown. A root announced in this pass
    // is read with the rows above.
    QList<MessageRow> rootsOfReplies;
    QList<QUuid> rootIDs;
    for (const Announcement &announcement : std::as_const(plan)) {
        if (announcement.created && announcement.row.parentMessageID)
            rootIDs.append(*announcement.row.parentMessageID);
    }
    QList<QUuid> unreadRoots;
    for (const QUuid &id : uniqued(rootIDs)) {
        if (const auto planned = plannedRows.constFind(id); planned != plannedRows.constEnd())
            rootsOfReplies.append(*planned);
        else
            unreadRoots.append(id);
    }
    QList<MessageRow> readRoots;
    if (!unreadRoots.isEmpty())
        readRoots = co_await messageRowsWithIDs(client->core(), unreadRoots);
    for (const MessageRow &row : std::as_const(readRoots)) {
        if (fresh.contains(row.conversationID))
            rootsOfReplies.append(row);
    }

    QList<QUuid> messageIDs;
    for (const Announcement &announcement : std::as_const(plan))
        messageIDs.append(announcement.row.id);
    for (const MessageRow &row : std::as_const(decorationUpdates))
        messageIDs.append(row.id);
    for (const MessageRow &row : std::as_const(rootsOfReplies))
        messageIDs.append(row.id);
    messageIDs = uniqued(messageIDs);
    const DecorationReads decorations = co_await readDecorations(client, messageIDs);
    // A message whose decorations could not be read goes out with what the consumer already has
    // of them (a new one: none), and is owed: the next passes read them until they can.
    const QList<QUuid> owedDecorations = decorations.isComplete() ? QList<QUuid> {} : messageIDs;

    for (const Announcement &announcement : std::as_const(plan)) {
        const MessageRow &row = announcement.row;
        MessageDecorations shown = decorations.decorationsOf(row.id, state.shownDecorations(row.id));
        const Message message = makeMessage(row, shown.attachments, shown.mentionedUserIDs, decorations.isComplete());
        if (announcement.created) {
            state.trackDeliveredMessage(row.id, row.createdAt);
            continuation.yield(ConversationEvent::messageCreated(message));
            noteCreatedMessage(fresh, row, state.currentUserID);
        } else {
            continuation.yield(ConversationEvent::messageUpdated(message));
        }
        state.recordShownDecorations(row.id, std::move(shown));
        state.knownMessageRowsByID.insert(row.id, row);
        state.observeMessageUpdate(row.updatedAt);
    }
    // An update about the decorations carries the newest body the consumer has or this read found,
    // never an older one.
    const auto reportDecorated = [&](const MessageRow &row, MessageDecorations shown) {
        const MessageRow &latest = latestRow(state, row);
        continuation.yield(ConversationEvent::messageUpdated(
            makeMessage(latest, shown.attachments, shown.mentionedUserIDs, decorations.isComplete())));
        state.recordShownDecorations(row.id, std::move(shown));
        if (&latest == &row)
            state.knownMessageRowsByID.insert(row.id, row);
    };
    for (const MessageRow &row : std::as_const(decorationUpdates)) {
        MessageDecorations shown = decorations.decorationsOf(row.id, state.shownDecorations(row.id));
        // A message owed was reported without knowing its decorations: once they are read it is
        // reported again, also when they are what it was shown with, so the consumer learns that
        // they are as stored.
        if (shown == state.shownDecorations(row.id)
            && (!decorations.isComplete() || !state.owedDecorationMessageIDs.contains(row.id)))
            continue; // the consumer has them as they are stored
        reportDecorated(row, std::move(shown));
    }
    for (const MessageRow &row : std::as_const(rootsOfReplies))
        reportDecorated(row, decorations.decorationsOf(row.id, state.shownDecorations(row.id)));
    // Every row read moves the boundaries, also those that were already delivered: the pass
    // read everything up to them.
    for (const MessageRow &row : created)
        state.trackDeliveredMessage(row.id, row.createdAt);
    for (const MessageRow &row : updated)
        state.observeMessageUpdate(row.updatedAt);
    for (const MessageAttachmentRow &row : attachmentRows)
        state.observeAttachment(row.id, row.createdAt);
    state.owedDecorationMessageIDs = owedDecorations;
    state.catchUpOwed = !attachmentsCaughtUp || !shownAttachmentsChecked;

    state.knownConversations = std::move(fresh);
    state.knownReadTimestamps = std::move(freshReadTimes);
}

// --- Realtime row changes ------------------------------------------------------------------------------

QCoro::Task<void> SupabaseConversationRepository::refreshConversationState(std::shared_ptr<SupabaseChatClient> client,
    QUuid conversationID, QUuid workspaceID, ConversationEventStreamState &state, EventContinuation continuation)
{
    if (state.inFlightConversationRefreshes.contains(conversationID))
        co_return;
    state.inFlightConversationRefreshes.insert(conversationID);
    std::optional<ResolvedConversationSnapshot> snapshot;
    try {
        snapshot = co_await resolvedConversationSnapshot(client, conversationID, workspaceID, state.currentUserID);
    } catch (...) {
        state.inFlightConversationRefreshes.remove(conversationID);
        throw;
    }
    state.inFlightConversationRefreshes.remove(conversationID);
    if (!snapshot) {
        removeKnownConversation(conversationID, state, continuation);
        co_return;
    }
    const Conversation &conversation = snapshot->conversation;
    const auto known = state.knownConversations.constFind(conversation.id());
    const std::optional<Conversation> previous
        = known == state.knownConversations.constEnd() ? std::nullopt : std::optional<Conversation>(*known);
    state.knownConversations.insert(conversation.id(), conversation);
    if (snapshot->readTimestamp)
        state.knownReadTimestamps.insert(conversation.id(), *snapshot->readTimestamp);
    else
        state.knownReadTimestamps.remove(conversation.id());
    if (!previous) {
        continuation.yield(ConversationEvent::conversationUpserted(conversation));
        co_return;
    }
    if (conversationMetadataChanged(*previous, conversation))
        continuation.yield(ConversationEvent::conversationUpserted(conversation));
    if (previous->unreadCount != conversation.unreadCount) {
        continuation.yield(
            ConversationEvent::readStateUpdated(conversation.id(), conversation.unreadCount, snapshot->readTimestamp));
    }
}

std::optional<bool> SupabaseConversationRepository::handleRealtimePostgresChangeWithoutReads(
    const SupabaseRealtimePostgresChange &change, const QUuid &workspaceID, ConversationEventStreamState &state,
    const EventContinuation &continuation, ConversationRealtimeTelemetry &telemetry, const Clock &clock)
{
    using Type = SupabaseRealtimePostgresChangeEventType;
    const bool isDelete = change.eventType == Type::del;
    const QString &table = change.table;

    if (table == u"messages") {
        if (isDelete)
            return false;
        const std::optional<MessageRow> row
            = (change.newRecordData ? readRealtimeMessageRow(*change.newRecordData) : std::nullopt);
        if (!row)
            return false;
        if (!state.knownConversations.contains(row->conversationID))
            return std::nullopt; // the conversation is read first
        SupabaseRealtimePostgresChangeEventType eventType = change.eventType;
        // An edit of a message the consumer never got (its insert was missed while the socket
        // was down) announces the message, as it now stands.
        if (eventType == Type::update && !state.isMessageAlreadyDelivered(row->id, row->createdAt))
            eventType = Type::insert;
        if (eventType == Type::insert) {
            // By id only: an insert older than the boundary was committed late or missed while
            // the socket was down, and the consumer has not seen it.
            if (state.isMessageIDAlreadyAnnounced(row->id)) {
                telemetry.recordDuplicateEventDrop();
                return false;
            }
            // While a catch-up is owed, the rows the socket missed lie behind this one: it is
            // remembered, but the boundary stays for the pass that reads them.
            state.trackDeliveredMessage(row->id, row->createdAt, !state.catchUpOwed);
        }
        state.pendingRealtimeMessageChanges.append({ *row, eventType, false });
        return true;
    }

    if (table == u"message_attachments")
        return std::nullopt; // the attachment's message is read

    if (table == u"conversations") {
        const std::optional<ConversationRow> row = isDelete
            ? decodeRow<ConversationRow>(change.oldRecordData)
            : decodeFirst<ConversationRow>(change.newRecordData, change.oldRecordData);
        if (!row || row->workspaceID != workspaceID)
            return false;
        if (!isDelete)
            return std::nullopt; // refreshed
        removeKnownConversation(row->id, state, continuation);
        return false;
    }

    if (table == u"conversation_memberships") {
        const std::optional<ConversationMembershipRow> row
            = decodeRow<ConversationMembershipRow>(isDelete ? change.oldRecordData : change.newRecordData);
        if (row && (row->userID == state.currentUserID || state.knownConversations.contains(row->conversationID)))
            return std::nullopt; // refreshed
        return false;
    }

    if (table == u"conversation_reads") {
        if (isDelete)
            return false;
        const std::optional<ConversationReadRow> row = decodeRow<ConversationReadRow>(change.newRecordData);
        if (row && row->userID == state.currentUserID)
            return std::nullopt; // refreshed
        return false;
    }

    if (table == u"conversation_typing_states") {
        const QString event = toRawValue(change.eventType);
        const std::optional<ConversationTypingStateRow> row = isDelete
            ? decodeFirst<ConversationTypingStateRow>(change.oldRecordData, change.newRecordData)
            : decodeFirst<ConversationTypingStateRow>(change.newRecordData, change.oldRecordData);
        if (!row) {
            logKavloTypingDataLayer(
                QStringLiteral("dropped realtime typing change due to decode failure (event=") + event + u')');
            return false;
        }
        const Timestamp now = clock.now();
        const bool isTyping = !isDelete && (!row->expiresAt || *row->expiresAt > now);
        logKavloTypingDataLayer(QStringLiteral("realtime typing change (event=") + event + QStringLiteral(" isTyping=")
            + (isTyping ? u'1' : u'0') + QStringLiteral(" expiresAt=")
            + (row->expiresAt ? iso8601Timestamp(*row->expiresAt) : QStringLiteral("nil")) + u')');
        continuation.yield(ConversationEvent::typingStateChanged(
            row->conversationID, row->userID, isTyping, isTyping ? row->expiresAt : std::nullopt));
        return false;
    }

    return false;
}

QCoro::Task<bool> SupabaseConversationRepository::handleRealtimePostgresChange(
    std::shared_ptr<SupabaseChatClient> client, SupabaseRealtimePostgresChange change, QUuid workspaceID,
    ConversationEventStreamState &state, EventContinuation continuation, ConversationRealtimeTelemetry &telemetry,
    std::shared_ptr<Clock> clock)
{
    if (const std::optional<bool> handled
        = handleRealtimePostgresChangeWithoutReads(change, workspaceID, state, continuation, telemetry, *clock))
        co_return *handled;

    // What is left needs the backend: a conversation to read, or an attachment's message.
    using Type = SupabaseRealtimePostgresChangeEventType;
    const bool isDelete = change.eventType == Type::del;
    const QString &table = change.table;
    QUuid refreshed;
    if (table == u"messages") {
        const std::optional<MessageRow> row
            = (change.newRecordData ? readRealtimeMessageRow(*change.newRecordData) : std::nullopt);
        co_await refreshConversationState(client, row->conversationID, workspaceID, state, continuation);
        if (!state.knownConversations.contains(row->conversationID))
            co_return false;
        co_return *handleRealtimePostgresChangeWithoutReads(
            change, workspaceID, state, continuation, telemetry, *clock);
    }
    if (table == u"message_attachments") {
        const std::optional<MessageAttachmentRow> attachment = isDelete
            ? decodeFirst<MessageAttachmentRow>(change.oldRecordData, change.newRecordData)
            : decodeFirst<MessageAttachmentRow>(change.newRecordData, change.oldRecordData);
        // A deletion may carry the old row's key alone (the backend's default): its message is
        // then the one the consumer was shown the attachment with, if any.
        std::optional<QUuid> messageID;
        if (attachment)
            messageID = attachment->messageID;
        else if (const std::optional<IdentifierRow> key
            = isDelete ? decodeRow<IdentifierRow>(change.oldRecordData) : std::nullopt)
            messageID = messageShowingAttachment(state, key->id);
        if (!messageID)
            co_return false;
        std::optional<MessageRow> message;
        try {
            message = co_await client->messages()->messageRow(*messageID);
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            // Not read now: owed to the next catch-up pass, which reads the message again.
            state.oweDecorations(*messageID);
            state.catchUpOwed = true;
            throw;
        }
        if (!message)
            co_return false;
        if (!state.knownConversations.contains(message->conversationID)) {
            co_await refreshConversationState(client, message->conversationID, workspaceID, state, continuation);
            if (!state.knownConversations.contains(message->conversationID))
                co_return false;
        }
        if (attachment)
            state.observeAttachment(attachment->id, attachment->createdAt, !state.catchUpOwed);
        state.pendingRealtimeMessageChanges.append({ *message, Type::update, true });
        co_return true;
    }
    if (table == u"conversations") {
        refreshed = decodeFirst<ConversationRow>(change.newRecordData, change.oldRecordData)->id;
    } else if (table == u"conversation_memberships") {
        refreshed = decodeRow<ConversationMembershipRow>(isDelete ? change.oldRecordData : change.newRecordData)
                        ->conversationID;
    } else if (table == u"conversation_reads") {
        refreshed = decodeRow<ConversationReadRow>(change.newRecordData)->conversationID;
    } else {
        co_return false;
    }
    co_await refreshConversationState(client, refreshed, workspaceID, state, continuation);
    co_return false;
}

QCoro::Task<void> SupabaseConversationRepository::flushPendingRealtimeMessageChanges(
    std::shared_ptr<SupabaseChatClient> client, ConversationEventStreamState &state, EventContinuation continuation,
    ConversationRealtimeTelemetry &telemetry)
{
    const QList<PendingRealtimeMessageChange> batch = std::exchange(state.pendingRealtimeMessageChanges, {});
    if (batch.isEmpty())
        co_return;
    telemetry.recordRealtimeMessageBatchFlush(batch.size());
    QList<QUuid> ids;
    ids.reserve(batch.size());
    for (const PendingRealtimeMessageChange &entry : batch)
        ids.append(entry.row.id);
    const DecorationReads decorations = co_await readDecorations(client, ids);

    // A message whose decorations could not be read is reported at once, with what the consumer
    // already has of them (a new one: none), and owed: a catch-up reads them again and reports
    // the message once more. Its text, place and unread count are right meanwhile.
    QList<QUuid> reported;
    const auto report = [&](const MessageRow &row, bool created) {
        MessageDecorations shown = decorations.decorationsOf(row.id, state.shownDecorations(row.id));
        const Message message = makeMessage(row, shown.attachments, shown.mentionedUserIDs, decorations.isComplete());
        continuation.yield(
            created ? ConversationEvent::messageCreated(message) : ConversationEvent::messageUpdated(message));
        // The attachments read here are seen: a later pass that reads their rows has nothing to
        // check about them.
        if (decorations.attachmentsRead) {
            for (const MessageAttachment &attachment : std::as_const(shown.attachments)) {
                if (attachment.createdAt)
                    state.observeAttachment(attachment.id(), *attachment.createdAt, false);
            }
        }
        if (!shown.isEmpty() || state.shownDecorationsByMessage.contains(row.id))
            state.recordShownDecorations(row.id, std::move(shown));
        reported.append(row.id);
    };
    using Type = SupabaseRealtimePostgresChangeEventType;
    const bool movesBoundaries = !state.catchUpOwed;
    for (const PendingRealtimeMessageChange &entry : batch) {
        const MessageRow &row = entry.row;
        if (entry.eventType == Type::insert) {
            report(row, true);
            if (state.shouldEmitMessageUpdate(row))
                state.knownMessageRowsByID.insert(row.id, row);
            state.observeMessageUpdate(row.updatedAt, movesBoundaries);
            noteCreatedMessage(state.knownConversations, row, state.currentUserID);
        } else if (entry.eventType == Type::update) {
            // A row older than the one shown (a frame that lagged behind a poll) is never shown
            // over it, nor remembered as the reference; a report of changed attachments carries
            // the newest row shown.
            const bool isNewer = state.shouldEmitMessageUpdate(row);
            if (isNewer)
                report(row, false);
            else if (entry.forceUpdateEmission)
                report(latestRow(state, row), false);
            else
                telemetry.recordNoOpMessageUpdateDrop();
            if (isNewer)
                state.knownMessageRowsByID.insert(row.id, row);
            state.observeMessageUpdate(row.updatedAt, movesBoundaries);
        }
    }
    if (!decorations.isComplete() && !reported.isEmpty())
        state.owedDecorationMessageIDs = uniqued(state.owedDecorationMessageIDs + reported);
}

} // namespace kavlo
