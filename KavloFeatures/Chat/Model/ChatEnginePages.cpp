// Loaded timelines and threads: first pages, older pages, and the thread panel.

#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ChatFailureClassifier.h"

#include <QPointer>

namespace kavlo {

namespace {

// The cursor of the next older page moves only with page results: it is the oldest top-level
// message a page brought, never a message that an event or a lookup inserted, so no message
// between the pages is skipped.
std::optional<Timestamp> advancedCursor(std::optional<Timestamp> cursor, const QList<Message> &page, bool topLevelOnly)
{
    // Takes the minimum without relying on the page's order. With the cursor at 10:00 and a page
    // of 09:50 plus a reply from 09:40, a timeline gets 09:50 and a thread 09:40. An empty page
    // returns the cursor it was given.
    for (const Message &message : page) {
        if (topLevelOnly && message.parentMessageID)
            continue;
        if (!cursor || message.createdAt < *cursor)
            cursor = message.createdAt;
    }
    return cursor;
}

// A cancelled request is no failure the user should read about: the loading flag is cleared and
// the last error text stays as it was.
std::optional<QString> pageErrorMessage(const std::exception_ptr &failure)
{
    if (isCancellation(failure))
        return std::nullopt;
    return failureDescription(failure, QString());
}

} // namespace

// The pointer leads into the hash, so it is good until the hash next changes; don't keep it across
// a merge or a co_await. Null means no timeline is held, which differs from a held timeline with
// no rows.
const MessageTimeline *ChatEngine::messages(const QUuid &conversationID) const
{
    const auto timeline = m_messagesByConversation.constFind(conversationID);
    return timeline == m_messagesByConversation.cend() ? nullptr : &*timeline;
}

QList<Message> ChatEngine::messagesByConversation(const QUuid &conversationID) const
{
    const MessageTimeline *timeline = messages(conversationID);
    return timeline ? timeline->toList() : QList<Message>();
}

// Kept apart from whether a timeline exists: an optimistic send creates a timeline before any page
// was read, and the first page must still be fetched then.
bool ChatEngine::isFirstPageLoaded(const QUuid &conversationID) const
{
    return m_firstPageLoadedConversationIDs.contains(conversationID);
}

void ChatEngine::markConversationLoaded(const QUuid &conversationID)
{
    const ChangeScope scope(*this);
    // The conversation starts empty: whatever was held for the id goes, so its timeline shows no
    // rows and no older page to load.
    m_messagesByConversation.insert(conversationID, MessageTimeline());
    // Counted as loaded without a request, so hydrateConversationMessagesIfNeeded returns early
    // for this conversation.
    m_firstPageLoadedConversationIDs.insert(conversationID);
    setMessagePagination(conversationID, ConversationPaginationState());
    markConversationDirty(conversationID);
    noteMessagesChanged(conversationID);
}

// Returns a copy, default-constructed for an unknown conversation. Changing it has no effect until
// it is handed back through setMessagePagination.
ConversationPaginationState ChatEngine::messagePagination(const QUuid &conversationID) const
{
    return m_messagePaginationByConversation.value(conversationID);
}

ConversationPaginationState ChatEngine::threadPagination(const QUuid &rootMessageID) const
{
    return m_threadPaginationByRootMessageID.value(rootMessageID);
}

const MessageTimeline *ChatEngine::threadMessages(const QUuid &rootMessageID) const
{
    const auto thread = m_threadMessagesByRootMessageID.constFind(rootMessageID);
    return thread == m_threadMessagesByRootMessageID.cend() ? nullptr : &*thread;
}

QSet<QUuid> ChatEngine::unreadThreadReplyRootMessageIDs(const QUuid &conversationID) const
{
    return m_unreadThreadReplyRootMessageIDsByConversation.value(conversationID);
}

QHash<QUuid, qint64> ChatEngine::threadReplyCountByConversation(const QUuid &conversationID) const
{
    const MessageTimeline *timeline = messages(conversationID);
    return timeline ? timeline->heldReplyCounts() : QHash<QUuid, qint64>();
}

// Runs once per merged page, for timelines and threads alike, and logs at 50, 100, 150 and so on.
void ChatEngine::countMerge()
{
    ++m_mergeMessagesInvocationCount;
    if (m_mergeMessagesInvocationCount % 50 == 0)
        qCInfo(lcStore, "[KavloPerf] mergeMessages invocations=%lld", m_mergeMessagesInvocationCount);
}

// Older timeline pages ----------------------------------------------------------------------------

void ChatEngine::loadOlderMessages()
{
    if (const auto selected = m_host.selectedConversationID())
        loadOlderMessages(*selected);
}

void ChatEngine::loadOlderMessages(const QUuid &conversationID)
{
    // Without a timeline there is nothing for a page to be older than. The same check is made
    // again when the page arrives, as the timeline may be gone by then.
    if (m_host.appPhase() != KavloAppPhase::ready || !m_messagesByConversation.contains(conversationID))
        return;
    startPageLoad({ conversationID, std::nullopt, std::nullopt, false });
}

// First page of a conversation --------------------------------------------------------------------

void ChatEngine::hydrateConversationMessagesIfNeeded(const QUuid &conversationID)
{
    // The loaded mark is set when a page is merged, not when it is requested, so a first page that
    // failed is requested again by the next call.
    if (!m_conversations->find(conversationID) || m_firstPageLoadedConversationIDs.contains(conversationID))
        return;
    if (m_inFlightConversationHydrationIDs.contains(conversationID))
        return;
    // Entered before the task starts, so a second call while the request is out sends nothing.
    // runPageLoad takes the id out again on success and on failure.
    m_inFlightConversationHydrationIDs.insert(conversationID);
    startPageLoad({ conversationID, std::nullopt, std::nullopt, true });
}

void ChatEngine::mergeFirstPage(const QUuid &conversationID, const MessagePage &page)
{
    mergeFirstPageRead(conversationID, page, std::nullopt);
}

void ChatEngine::mergeFirstPageRead(
    const QUuid &conversationID, const MessagePage &page, std::optional<quint64> readBegan)
{
    // The conversation may have been removed while the page was being read. Going on would
    // recreate its timeline through operator[] below.
    if (!m_conversations->find(conversationID))
        return;
    const ChangeScope scope(*this);
    // Whatever is held (own sends, live messages, replies) stays beside the page; the page's
    // copies win, but for attachments and mentions the page could not read.
    const QList<Message> incoming = heldVersionsOf(page.messages, readBegan);
    // Has to be asked before mergePage puts the page into the timeline. The result is offered to
    // the sends at the end, once the messages are held and the pagination is set.
    const QList<Message> unheld = unheldOwnMessages(conversationID, incoming);
    noteStoredMessages(incoming);
    countMerge();
    m_messagesByConversation[conversationID].mergePage(incoming, true);
    m_firstPageLoadedConversationIDs.insert(conversationID);
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
    ConversationPaginationState state = messagePagination(conversationID);
    state.hasOlderMessages = page.hasMore;
    state.isLoadingOlderMessages = false;
    // Starts from no cursor, unlike the end of runPageLoad, so a first page merged again resets
    // the position: a cursor at 08:00 becomes 09:30 if that is the oldest top-level message of the
    // new page. A page without one leaves no cursor.
    state.oldestLoadedAt = advancedCursor(std::nullopt, page.messages, true);
    state.loadErrorMessage.reset();
    setMessagePagination(conversationID, state);
    offerOwnMessages(conversationID, unheld);
}

// Threads ----------------------------------------------------------------------------------------

void ChatEngine::openThread(const QUuid &rootMessageID)
{
    const auto selected = m_host.selectedConversationID();
    if (!selected)
        return;
    const ChangeScope scope(*this);
    const std::optional<QUuid> previous = m_activeThreadRootMessageID;
    // Must be set before the hydration below, because runPageLoad discards a thread page whose
    // root is not the active one.
    m_activeThreadRootMessageID = rootMessageID;
    if (previous != m_activeThreadRootMessageID)
        m_activeThreadChanged = true;
    // Both the thread left and the one entered are marked. Opening the thread that is already open
    // raises no active-thread change, but still marks it and reads its newest page again.
    if (previous)
        markThreadDirty(*previous);
    markThreadDirty(rootMessageID);
    markConversationDirty(*selected);
    clearUnreadThreadReplyIndicator(rootMessageID, *selected);
    hydrateThreadMessagesIfNeeded(rootMessageID);
}

void ChatEngine::closeThread()
{
    const ChangeScope scope(*this);
    if (const auto selected = m_host.selectedConversationID())
        markConversationDirty(*selected);
    if (m_activeThreadRootMessageID) {
        // Marked before the reset, while the optional still holds the id. The thread's messages
        // and pagination are kept, so opening it again continues from them.
        markThreadDirty(*m_activeThreadRootMessageID);
        m_activeThreadRootMessageID.reset();
        m_activeThreadChanged = true;
    }
}

void ChatEngine::clearUnreadThreadReplyIndicator(const QUuid &rootMessageID, const QUuid &conversationID)
{
    const auto roots = m_unreadThreadReplyRootMessageIDsByConversation.find(conversationID);
    if (roots == m_unreadThreadReplyRootMessageIDsByConversation.end())
        return;
    const ChangeScope scope(*this);
    roots->remove(rootMessageID);
    // An emptied set is erased with its key, so a conversation without unread replies has no entry
    // and the next call returns early. The iterator is invalid after the erase and must not be
    // used below.
    if (roots->isEmpty())
        m_unreadThreadReplyRootMessageIDsByConversation.erase(roots);
    m_changedUnreadThreadReplies.insert(conversationID);
    markConversationDirty(conversationID);
}

// Threads have no loaded mark, so each opening reads the newest page unless one is already on its
// way. If the user opens A, then B, then A again before A's page arrives, no second request goes
// out and the first answer is still used.
void ChatEngine::hydrateThreadMessagesIfNeeded(const QUuid &rootMessageID)
{
    const auto selected = m_host.selectedConversationID();
    if (!selected || m_inFlightThreadHydrationRootMessageIDs.contains(rootMessageID))
        return;
    m_inFlightThreadHydrationRootMessageIDs.insert(rootMessageID);
    startPageLoad({ *selected, rootMessageID, std::nullopt, true });
}

void ChatEngine::loadOlderThreadMessages()
{
    const auto selected = m_host.selectedConversationID();
    if (!selected || !m_activeThreadRootMessageID)
        return;
    startPageLoad({ *selected, *m_activeThreadRootMessageID, std::nullopt, false });
}

// Page loads ---------------------------------------------------------------------------------------

ConversationPaginationState ChatEngine::pagination(const PageLoad &load) const
{
    // A load with a root id belongs to a thread, one without to the conversation's timeline. This
    // and setPagination must choose alike, or a state would be read from one and written to the
    // other.
    return load.rootMessageID ? threadPagination(*load.rootMessageID) : messagePagination(load.conversationID);
}

void ChatEngine::setPagination(const PageLoad &load, const ConversationPaginationState &state)
{
    if (load.rootMessageID)
        setThreadPagination(*load.rootMessageID, state);
    else
        setMessagePagination(load.conversationID, state);
}

// Common entry for the four kinds of load: first or older page, timeline or thread. First pages
// leave the pagination alone here and rely on their callers' in-flight sets against duplicates;
// older pages use the loading flag for that.
void ChatEngine::startPageLoad(PageLoad load)
{
    if (!load.isFirstPage) {
        // One older page at a time, from the cursor the pages so far left.
        ConversationPaginationState state = pagination(load);
        if (!state.hasOlderMessages || state.isLoadingOlderMessages)
            return;
        const ChangeScope scope(*this);
        // Set before the task starts, so a second scroll to the top returns at the check above
        // instead of requesting the same page twice.
        state.isLoadingOlderMessages = true;
        state.loadErrorMessage.reset();
        setPagination(load, state);
        load.cursor = state.oldestLoadedAt;
    }
    // Taken before the request goes out, so that the merge and the settling of sends can tell what
    // happened before the read from what happened during it.
    load.began = readStartsNow();
    const quint64 generation = m_workspaceGeneration;
    m_tasks.start(
        [this, load = std::move(load), generation](std::stop_token) { return runPageLoad(load, generation); });
}

// Takes the load by value, so the coroutine frame owns its copy and does not depend on the lambda
// that started it. The members it touches after the await are read afresh, as events may have
// changed them meanwhile.
QCoro::Task<void> ChatEngine::runPageLoad(PageLoad load, quint64 generation)
{
    const QPointer<ChatEngine> self(this);
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    std::exception_ptr failure;
    try {
        if (load.rootMessageID) {
            page.emplace(co_await repository.threadMessagesPage(
                load.conversationID, *load.rootMessageID, load.cursor, messagePageSize));
        } else {
            page.emplace(co_await repository.messagesPage(load.conversationID, load.cursor, messagePageSize));
        }
    } catch (...) {
        // Kept for later instead of handled here, so that a failure passes the same check for a
        // living engine and an unchanged workspace as a page does.
        failure = std::current_exception();
    }
    // The pointer is tested first, since reading the generation of a destroyed engine would be
    // invalid. An answer for an earlier workspace changes nothing, not even the in-flight sets,
    // whose entry may belong to a newer load.
    if (!self || m_workspaceGeneration != generation)
        co_return;
    const ChangeScope scope(*this);
    // Done ahead of the failure branch; otherwise a failed first page would stay in flight and
    // block every later attempt.
    if (load.isFirstPage) {
        if (load.rootMessageID)
            m_inFlightThreadHydrationRootMessageIDs.remove(*load.rootMessageID);
        else
            m_inFlightConversationHydrationIDs.remove(load.conversationID);
    }
    if (failure) {
        // The cursor and hasOlderMessages stay as they were, so the next attempt asks for the same
        // page: one that failed at cursor 09:50 is requested from 09:50 again.
        ConversationPaginationState state = pagination(load);
        state.isLoadingOlderMessages = false;
        state.loadErrorMessage = pageErrorMessage(failure);
        setPagination(load, state);
        co_return;
    }

    if (!load.rootMessageID) {
        if (load.isFirstPage) {
            // Writes the pagination itself, which is why this branch returns before the common
            // ending below.
            mergeFirstPageRead(load.conversationID, *page, load.began.order);
            // The newest page, read after a send's attempt ended, tells whether it was stored.
            noteSettlingPage({ load.conversationID, QUuid() }, load.began, std::nullopt, *page);
            co_return;
        }
        if (!m_messagesByConversation.contains(load.conversationID))
            co_return;
        const QList<Message> unheld = unheldOwnMessages(load.conversationID, page->messages);
        noteStoredMessages(page->messages);
        countMerge();
        m_messagesByConversation[load.conversationID].mergePage(page->messages, false);
        noteMessagesChanged(load.conversationID);
        markConversationDirty(load.conversationID);
        offerOwnMessages(load.conversationID, unheld);
    } else {
        const QUuid rootMessageID = *load.rootMessageID;
        // Also true when no thread is open, since an empty optional differs from any id. A first
        // page is then dropped whole; opening the thread again requests a new one.
        if (m_activeThreadRootMessageID != rootMessageID) {
            // A thread closed meanwhile: its older page only stops loading.
            if (!load.isFirstPage) {
                ConversationPaginationState state = pagination(load);
                state.isLoadingOlderMessages = false;
                setPagination(load, state);
            }
            co_return;
        }
        const QList<Message> incoming = heldVersionsOf(page->messages, load.began.order);
        const QList<Message> unheld = unheldOwnMessages(load.conversationID, incoming);
        noteStoredMessages(incoming);
        countMerge();
        m_threadMessagesByRootMessageID[rootMessageID].mergePage(incoming, load.isFirstPage);
        noteThreadMessagesChanged(rootMessageID);
        markThreadDirty(rootMessageID);
        offerOwnMessages(load.conversationID, unheld);
        if (load.isFirstPage)
            noteSettlingPage({ load.conversationID, rootMessageID }, load.began, std::nullopt, *page);
    }
    // Reached by older timeline pages and by both kinds of thread page. A thread's messages are
    // replies, so its cursor counts them: at 09:00, a re-read newest page reaching back to 11:00
    // leaves it at 09:00.
    ConversationPaginationState state = pagination(load);
    state.hasOlderMessages = page->hasMore;
    state.isLoadingOlderMessages = false;
    // A re-opened thread keeps the cursor of the older pages it loaded before; a timeline's cursor
    // counts only top-level messages.
    state.oldestLoadedAt = advancedCursor(state.oldestLoadedAt, page->messages, !load.rootMessageID);
    state.loadErrorMessage.reset();
    setPagination(load, state);
}

// Adds a single message outside the pages, so the pagination cursor is left alone. A reply goes
// into both the conversation's timeline and its thread, and the offer to the sends comes last,
// when both hold it.
void ChatEngine::insertLookedUpMessage(const Message &lookedUp)
{
    const ChangeScope scope(*this);
    const QUuid cid = lookedUp.conversationID();
    // A lookup that reads no attachments or mentions leaves those the message shows.
    const Message message = heldVersionOf(lookedUp);
    const QList<Message> unheld = unheldOwnMessages(cid, { message });
    noteStoredMessage(message);
    upsertMessageLocally(message, cid);
    if (message.parentMessageID) {
        refreshThreadReplyCountLocally(*message.parentMessageID, cid);
        upsertThreadMessageLocally(message, *message.parentMessageID);
    }
    offerOwnMessages(cid, unheld);
}

} // namespace kavlo
