/*
 * Turns the engine's messages into rows ready to draw, grouped by day in the reader's zone, and
 * keeps them until they go stale. A cached read first drops what the engine has marked, then
 * returns the kept state or builds it through makeRenderedMessageRow. At most one conversation and
 * one thread are kept at a time; body segments live apart in m_segments and are pruned by message
 * id. The mark methods drop states for changes from elsewhere and then signal, so a listener that
 * reads at once gets fresh rows.
 */
#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"

#include "KavloCore/Domain/AttachmentKind.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"
#include "KavloFeatures/Shared/FileByteCount.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>

namespace kavlo {

// The second line of an attachment is its caption, or its file size when the caption is empty or
// only spaces.
ChatRenderedAttachment renderedAttachment(const MessageAttachment &attachment, const QLocale &locale)
{
    const QString caption = attachment.caption.trimmed();
    return ChatRenderedAttachment { attachment.id(), symbol(attachment.kind), attachment.name,
        caption.isEmpty() ? formattedFileByteCount(attachment.byteSize, locale) : caption, attachment,
        attachment.hasPersistedStorage() };
}

Timestamp startOfDay(Timestamp instant, const QTimeZone &zone)
{
    // Division truncates towards zero, so an instant before 1970 with a part of a millisecond left
    // over is moved down by one. At -1 microsecond, -1 / 1000 is 0 and the remainder is -1, which
    // gives -1 ms: still 31 December 1969 in UTC, where 0 would fall on 1 January.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        instant.microsecondsSinceEpoch() / 1000 - (instant.microsecondsSinceEpoch() % 1000 < 0 ? 1 : 0), zone);
    // startOfDay gives the first moment that exists on that date, which is not 00:00 where a clock
    // change skips midnight.
    return Timestamp::fromDateTime(local.date().startOfDay(zone));
}

// m_dateText is built from m_locale and m_timeZone, so both must be declared before it in the
// class.
ChatTimelineRenderer::ChatTimelineRenderer(ChatEngine &engine, ChatViewHost &host, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_host(host)
    , m_dateText(std::make_unique<ChatTimelineDateText>(m_locale, m_timeZone))
{
}

// Rows hold finished time text and sit in groups cut by zone, so neither cache can survive. A
// message of 23:30 UTC on 10 December belongs to 11 December one hour further east. The formatter
// is replaced first, because the marks below emit and a listener may read rows at once.
void ChatTimelineRenderer::setTimeZone(const QTimeZone &zone)
{
    m_timeZone = zone;
    m_dateText = std::make_unique<ChatTimelineDateText>(m_locale, m_timeZone);
    markAllConversationRenderStateDirty();
    markAllThreadRenderStateDirty();
}

// The formatter is tied to both values and has to be made anew. Attachment sizes are written in
// the locale too, so they go stale with the times.
void ChatTimelineRenderer::setLocale(const QLocale &locale)
{
    m_locale = locale;
    m_dateText = std::make_unique<ChatTimelineDateText>(m_locale, m_timeZone);
    markAllConversationRenderStateDirty();
    markAllThreadRenderStateDirty();
}

// Emits nothing: a reader finds out that a state was dropped when it next asks for it. Each method
// that reads or clears the two caches calls this first.
void ChatTimelineRenderer::takeEngineMarks()
{
    // A stale state is dropped and built again when next read; a mark for a conversation or thread
    // with no state built says nothing.
    QSet<QUuid> conversations;
    QSet<QUuid> threads;
    m_engine.takeDirtyRenderMarks(&conversations, &threads);
    for (const QUuid &id : std::as_const(conversations))
        m_conversationRenderStateByConversation.remove(id);
    for (const QUuid &id : std::as_const(threads))
        m_threadRenderedRowsByRootMessageID.remove(id);
}

// Conversations and threads share one count, so the logged word names only the kind of the 30th
// build: 20 conversations and then 10 threads give a single line that says "thread".
void ChatTimelineRenderer::countRebuild(const char *what)
{
    ++m_rowModelBuildInvocationCount;
    if (m_rowModelBuildInvocationCount % 30 == 0)
        qCInfo(lcUi, "[KavloPerf] rebuilt %s render states=%lld", what, m_rowModelBuildInvocationCount);
}

// Builds nothing, but is not const, since the engine's marks have to be applied before the answer
// is true.
bool ChatTimelineRenderer::isConversationRenderStateCached(const QUuid &conversationID)
{
    takeEngineMarks();
    return m_conversationRenderStateByConversation.contains(conversationID);
}

// The pointer is never null, but it points into the cache: a build for another conversation or a
// mark ends its life. The callers here copy what they need at once.
const ConversationChatRenderState *ChatTimelineRenderer::ensureConversationRenderState(const QUuid &conversationID)
{
    takeEngineMarks();
    const auto cached = m_conversationRenderStateByConversation.constFind(conversationID);
    if (cached != m_conversationRenderStateByConversation.cend())
        return &*cached;
    countRebuild("conversation");
    // Only the conversation shown is drawn: the state of the one left goes with it, and is built
    // again if it is shown again, so what is kept never grows with the conversations visited.
    if (m_shownConversationID != conversationID) {
        // Set before the call below, which reads it to decide which segments to keep.
        m_shownConversationID = conversationID;
        keepSegmentsOfShown();
    }
    m_conversationRenderStateByConversation.clear();
    return &*m_conversationRenderStateByConversation.insert(
        conversationID, buildConversationRenderState(conversationID));
}

void ChatTimelineRenderer::keepSegmentsOfShown()
{
    QSet<QUuid> shown;
    // A null timeline simply adds no ids, as the loop condition tests the pointer before each use.
    const auto keep = [&](const MessageTimeline *timeline) {
        for (qsizetype i = 0; timeline && i < timeline->size(); ++i)
            shown.insert(timeline->at(i).id());
    };
    if (m_shownConversationID)
        keep(m_engine.messages(*m_shownConversationID));
    // The open thread's replies are drawn beside the conversation, so their segments are kept as
    // well.
    if (const std::optional<QUuid> open = m_engine.activeThreadRootMessageID())
        keep(m_engine.threadMessages(*open));
    m_segments.prune(shown);
}

ConversationChatRenderState ChatTimelineRenderer::buildConversationRenderState(const QUuid &conversationID)
{
    ConversationChatRenderState state;
    const MessageTimeline *timeline = m_engine.messages(conversationID);
    // A timeline that is missing or empty gives a default state without a last message, and
    // everything below can count on at least one.
    if (!timeline || timeline->isEmpty())
        return state;
    // Replies are normally left out, but if every loaded message is a reply, all of them are shown
    // instead of a blank timeline. Messages T, R1, R2, with R1 and R2 replies, give T alone; R1
    // and R2 without T give both.
    bool hasTopLevel = false;
    for (qsizetype i = 0; i < timeline->size() && !hasTopLevel; ++i)
        hasTopLevel = !timeline->at(i).parentMessageID;
    state.rootMessages.reserve(timeline->size());
    for (qsizetype i = 0; i < timeline->size(); ++i) {
        const Message &message = timeline->at(i);
        if (!hasTopLevel || !message.parentMessageID)
            state.rootMessages.append(message);
    }
    state.rowsByMessageID.reserve(state.rootMessages.size());
    // QMap iterates in key order, so the day groups come out oldest first without a sort of their
    // own.
    QMap<Timestamp, QList<ChatRenderedMessageRow>> rowsByDay;
    for (const Message &message : std::as_const(state.rootMessages)) {
        ChatRenderedMessageRow row = makeRenderedMessageRow(message, conversationID, !message.parentMessageID);
        // The copy for lookup by id has to be taken before the next statement moves the row away.
        state.rowsByMessageID.insert(message.id(), row);
        rowsByDay[startOfDay(message.createdAt, m_timeZone)].append(std::move(row));
    }
    for (auto day = rowsByDay.begin(); day != rowsByDay.end(); ++day) {
        ChatRenderedMessageDayGroup group { day.key(), std::move(day.value()) };
        // Messages with the same time are ordered by id, so each rebuild puts them in the same
        // order.
        std::stable_sort(group.rows.begin(), group.rows.end(), [](const auto &a, const auto &b) {
            return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : messageIDPrecedes(a.id, b.id);
        });
        state.dayGroups.append(std::move(group));
    }
    state.renderedMessageCount = int(state.rootMessages.size());
    // rootMessages can't be empty here: either a top-level message was found or every message was
    // taken. This is the last in the timeline's order, not in that of the sorted groups.
    state.lastRootMessageID = state.rootMessages.last().id();
    return state;
}

// The reference points into the cache and holds only until that changes. Rows follow the order of
// the thread's timeline, without day groups, and a thread with no timeline is kept as an empty
// list.
const QList<ChatRenderedMessageRow> &ChatTimelineRenderer::ensureThreadRenderedRows(
    const QUuid &rootMessageID, const QUuid &conversationID)
{
    takeEngineMarks();
    const auto cached = m_threadRenderedRowsByRootMessageID.constFind(rootMessageID);
    if (cached != m_threadRenderedRowsByRootMessageID.cend())
        return *cached;
    countRebuild("thread");
    QList<ChatRenderedMessageRow> rows;
    if (const MessageTimeline *replies = m_engine.threadMessages(rootMessageID)) {
        rows.reserve(replies->size());
        for (qsizetype i = 0; i < replies->size(); ++i)
            rows.append(makeRenderedMessageRow(replies->at(i), conversationID, false));
    }
    // Likewise only the open thread's rows are kept.
    m_threadRenderedRowsByRootMessageID.clear();
    return *m_threadRenderedRowsByRootMessageID.insert(rootMessageID, std::move(rows));
}

// Takes a snapshot: author name, delivery state, selection and open thread are read now and stay
// in the row. A change in any of them shows only after the state holding the row is dropped.
ChatRenderedMessageRow ChatTimelineRenderer::makeRenderedMessageRow(
    const Message &message, const QUuid &conversationID, bool showsThreadButton)
{
    ChatRenderedMessageRow row;
    row.id = message.id();
    row.conversationID = message.conversationID();
    row.authorID = message.authorID();
    const std::optional<UserProfile> author = m_host.memberProfile(message.authorID());
    row.authorName = author ? author->displayName : QStringLiteral("Unknown");
    row.bodyText = message.body;
    // Taken from m_segments, which outlasts the row states, so dropping a state does not drop the
    // segments with it.
    row.bodySegments = m_segments.bodySegments(message);
    row.createdAt = message.createdAt;
    row.timestampText = m_dateText->messageTime(message.createdAt);
    const std::optional<QUuid> user = m_host.currentUserID();
    row.isCurrentUser = user && *user == message.authorID();
    row.attachments.reserve(message.attachments.size());
    for (const MessageAttachment &attachment : message.attachments)
        row.attachments.append(renderedAttachment(attachment, m_locale));
    row.linkedTaskTitle = m_host.linkedTaskTitle(message);
    row.replyCount = message.replyCount;
    row.deliveryState = deliveryState(message);
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    // Depends on the selection at build time: a row built for a conversation that isn't the
    // selected one offers no reply.
    row.canThreadReply = showsThreadButton && !message.parentMessageID && selected && *selected == conversationID;
    row.isOpenThread = m_engine.activeThreadRootMessageID() == message.id();
    // A message without replies shows the action only while its own thread is open: 0 replies and
    // closed gives false, 0 and open gives true, 3 gives true either way, provided canThreadReply
    // holds.
    row.canShowThreadAction = row.canThreadReply && (row.replyCount > 0 || row.isOpenThread);
    row.hasUnreadThreadReplies = m_engine.unreadThreadReplyRootMessageIDs(conversationID).contains(message.id());
    return row;
}

QList<ChatRenderedMessageDayGroup> ChatTimelineRenderer::selectedConversationDayGroups()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected ? ensureConversationRenderState(*selected)->dayGroups : QList<ChatRenderedMessageDayGroup>();
}

int ChatTimelineRenderer::selectedConversationRenderedMessageCount()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected ? ensureConversationRenderState(*selected)->renderedMessageCount : 0;
}

std::optional<QUuid> ChatTimelineRenderer::selectedConversationLastMessageID()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected ? ensureConversationRenderState(*selected)->lastRootMessageID : std::nullopt;
}

// These are the messages the timeline shows, so replies are missing whenever a top-level message
// is loaded.
QList<Message> ChatTimelineRenderer::selectedMessages()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected ? ensureConversationRenderState(*selected)->rootMessages : QList<Message>();
}

// Searches only the rows of the timeline; a reply shown just in the thread panel is not found.
std::optional<ChatRenderedMessageRow> ChatTimelineRenderer::renderedMessageRow(const QUuid &messageID)
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    if (!selected)
        return std::nullopt;
    const ConversationChatRenderState *state = ensureConversationRenderState(*selected);
    const auto row = state->rowsByMessageID.constFind(messageID);
    if (row == state->rowsByMessageID.cend())
        return std::nullopt;
    return *row;
}

QList<ChatRenderedMessageRow> ChatTimelineRenderer::selectedThreadRenderedRows()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    const std::optional<QUuid> root = m_engine.activeThreadRootMessageID();
    if (!selected || !root)
        return {};
    return ensureThreadRenderedRows(*root, *selected);
}

// Built afresh on each call and not cached. Gives nothing while the root is not among the loaded
// messages of the selected conversation, even if its thread is open.
std::optional<ChatRenderedMessageRow> ChatTimelineRenderer::selectedThreadRootRenderedRow()
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    const std::optional<QUuid> root = m_engine.activeThreadRootMessageID();
    if (!selected || !root)
        return std::nullopt;
    const MessageTimeline *timeline = m_engine.messages(*selected);
    const Message *message = timeline ? timeline->find(*root) : nullptr;
    if (!message)
        return std::nullopt;
    // The root is a message of the conversation on screen whose thread is the open one: it offers
    // the reply (its tooltip, and "Thread open" in its menu) as in the timeline, but the panel it
    // heads shows no thread row under it.
    ChatRenderedMessageRow row = makeRenderedMessageRow(*message, *selected, true);
    row.canShowThreadAction = false;
    return row;
}

// A message without an entry in the engine's table counts as delivered.
MessageDeliveryState ChatTimelineRenderer::deliveryState(const Message &message) const
{
    return m_engine.messageDeliveryStates().value(message.id(), MessageDeliveryState::delivered());
}

// Asks the engine directly, so the answer may be newer than the flag stored in a kept row.
bool ChatTimelineRenderer::hasUnreadThreadReplies(const QUuid &rootMessageID) const
{
    const std::optional<QUuid> selected = m_host.selectedConversationID();
    return selected && m_engine.unreadThreadReplyRootMessageIDs(*selected).contains(rootMessageID);
}

void ChatTimelineRenderer::recordChatListRenderPass()
{
    ++m_chatListRenderInvocationCount;
    if (m_chatListRenderInvocationCount % 120 == 0)
        qCInfo(lcUi, "[KavloPerf] chat list render passes=%lld", m_chatListRenderInvocationCount);
}

// The signal comes after the clearing, so a listener that reads rows inside it triggers a new
// build instead of getting the old state.
void ChatTimelineRenderer::markAllConversationRenderStateDirty()
{
    takeEngineMarks();
    m_conversationRenderStateByConversation.clear();
    emit allRowsInvalidated();
}

void ChatTimelineRenderer::markAllThreadRenderStateDirty()
{
    takeEngineMarks();
    m_threadRenderedRowsByRootMessageID.clear();
    emit allRowsInvalidated();
}

// Drops only states that contain a message accepted by `shows`, and signals the ids of those
// messages. With a test for one author, a conversation without that author keeps its state, and if
// nothing matches no signal is sent.
void ChatTimelineRenderer::markMessageRowsDirty(const std::function<bool(const Message &)> &shows)
{
    takeEngineMarks();
    // Rows are drawn for the conversation shown and the open thread alone (and a thread's rows kept
    // since): only theirs can be stale.
    QSet<QUuid> messageIDs;
    const auto collect = [&](const MessageTimeline *timeline) {
        // The loop does not stop at the first match, since the signal needs the id of each
        // matching message.
        bool found = false;
        for (qsizetype i = 0; timeline && i < timeline->size(); ++i) {
            if (shows(timeline->at(i))) {
                messageIDs.insert(timeline->at(i).id());
                found = true;
            }
        }
        return found;
    };
    // The keys are copied into a set because the loop below removes entries from the hash they
    // come from.
    QSet<QUuid> conversations(
        m_conversationRenderStateByConversation.keyBegin(), m_conversationRenderStateByConversation.keyEnd());
    // The selected conversation is added even without a kept state: views may still be showing
    // rows from a state already dropped.
    if (const std::optional<QUuid> selected = m_host.selectedConversationID())
        conversations.insert(*selected);
    for (const QUuid &conversationID : std::as_const(conversations)) {
        if (collect(m_engine.messages(conversationID)))
            m_conversationRenderStateByConversation.remove(conversationID);
    }
    QSet<QUuid> threadRoots(
        m_threadRenderedRowsByRootMessageID.keyBegin(), m_threadRenderedRowsByRootMessageID.keyEnd());
    // The open thread is added for the same reason as the selected conversation.
    if (const std::optional<QUuid> open = m_engine.activeThreadRootMessageID())
        threadRoots.insert(*open);
    for (const QUuid &rootID : std::as_const(threadRoots)) {
        if (collect(m_engine.threadMessages(rootID)))
            m_threadRenderedRowsByRootMessageID.remove(rootID);
    }
    if (!messageIDs.isEmpty())
        emit messageRowsInvalidated(messageIDs);
}

// Keeps segments for the loaded messages of every listed conversation, a wider set than
// keepSegmentsOfShown, which keeps those on screen.
void ChatTimelineRenderer::pruneMessagePresentationCaches()
{
    QSet<QUuid> loaded;
    for (const Conversation &conversation : m_engine.conversations()->conversations()) {
        if (const MessageTimeline *timeline = m_engine.messages(conversation.id())) {
            for (qsizetype i = 0; i < timeline->size(); ++i)
                loaded.insert(timeline->at(i).id());
        }
    }
    m_segments.prune(loaded);
}

void ChatTimelineRenderer::resetForWorkspace()
{
    takeEngineMarks();
    m_conversationRenderStateByConversation.clear();
    m_threadRenderedRowsByRootMessageID.clear();
    // Forgotten so that the next conversation built counts as newly shown and sets off the pruning
    // of segments again.
    m_shownConversationID.reset();
    m_segments.clear();
    emit allRowsInvalidated();
}

} // namespace kavlo
