// Loaded timelines and threads: first pages, older pages, and the thread panel.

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
    return errorDescription(failure);
}

} // namespace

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
    m_firstPageLoadedConversationIDs.insert(conversationID);
    setMessagePagination(conversationID, ConversationPaginationState());
    markConversationDirty(conversationID);
    noteMessagesChanged(conversationID);
}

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
    if (m_host.appPhase() != KavloAppPhase::ready || !m_messagesByConversation.contains(conversationID))
        return;
    ConversationPaginationState state = messagePagination(conversationID);
    if (!state.hasOlderMessages || state.isLoadingOlderMessages)
        return;
    const ChangeScope scope(*this);
    state.isLoadingOlderMessages = true;
    state.loadErrorMessage.reset();
    setMessagePagination(conversationID, state);
    const std::optional<Timestamp> cursor = state.oldestLoadedAt;
    const quint64 generation = m_workspaceGeneration;
    m_tasks.start([this, conversationID, cursor, generation](
                      std::stop_token) { return runOlderPage(conversationID, cursor, generation); });
}

QCoro::Task<void> ChatEngine::runOlderPage(QUuid conversationID, std::optional<Timestamp> cursor, quint64 generation)
{
    const QPointer<ChatEngine> self(this);
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    std::exception_ptr failure;
    try {
        page.emplace(co_await repository.messagesPage(conversationID, cursor, messagePageSize));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_workspaceGeneration != generation)
        co_return;
    const ChangeScope scope(*this);
    if (failure) {
        ConversationPaginationState state = messagePagination(conversationID);
        state.isLoadingOlderMessages = false;
        state.loadErrorMessage = pageErrorMessage(failure);
        setMessagePagination(conversationID, state);
        co_return;
    }
    const auto timeline = m_messagesByConversation.find(conversationID);
    if (timeline == m_messagesByConversation.end())
        co_return;
    countMerge();
    timeline->mergePage(page->messages, false);
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
    ConversationPaginationState state = messagePagination(conversationID);
    state.hasOlderMessages = page->hasMore;
    state.isLoadingOlderMessages = false;
    state.oldestLoadedAt = advancedCursor(state.oldestLoadedAt, page->messages, true);
    state.loadErrorMessage.reset();
    setMessagePagination(conversationID, state);
}

// First page of a conversation --------------------------------------------------------------------

void ChatEngine::hydrateConversationMessagesIfNeeded(const QUuid &conversationID)
{
    if (!m_conversations->find(conversationID) || m_firstPageLoadedConversationIDs.contains(conversationID))
        return;
    if (m_inFlightConversationHydrationIDs.contains(conversationID))
        return;
    m_inFlightConversationHydrationIDs.insert(conversationID);
    const quint64 generation = m_workspaceGeneration;
    m_tasks.start([this, conversationID, generation](
                      std::stop_token) { return runConversationFirstPage(conversationID, generation); });
}

QCoro::Task<void> ChatEngine::runConversationFirstPage(QUuid conversationID, quint64 generation)
{
    const QPointer<ChatEngine> self(this);
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    std::exception_ptr failure;
    try {
        page.emplace(co_await repository.messagesPage(conversationID, std::nullopt, messagePageSize));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_workspaceGeneration != generation)
        co_return;
    const ChangeScope scope(*this);
    m_inFlightConversationHydrationIDs.remove(conversationID);
    if (failure) {
        ConversationPaginationState state = messagePagination(conversationID);
        state.isLoadingOlderMessages = false;
        state.loadErrorMessage = pageErrorMessage(failure);
        setMessagePagination(conversationID, state);
        co_return;
    }
    mergeFirstPage(conversationID, *page);
}

void ChatEngine::mergeFirstPage(const QUuid &conversationID, const MessagePage &page)
{
    if (!m_conversations->find(conversationID))
        return;
    const ChangeScope scope(*this);
    // Whatever is held (own sends, live messages, replies) stays beside the page; the page's
    // copies win.
    countMerge();
    m_messagesByConversation[conversationID].mergePage(page.messages, true);
    m_firstPageLoadedConversationIDs.insert(conversationID);
    noteMessagesChanged(conversationID);
    markConversationDirty(conversationID);
    ConversationPaginationState state = messagePagination(conversationID);
    state.hasOlderMessages = page.hasMore;
    state.isLoadingOlderMessages = false;
    state.oldestLoadedAt = advancedCursor(std::nullopt, page.messages, true);
    state.loadErrorMessage.reset();
    setMessagePagination(conversationID, state);
}

// Threads ----------------------------------------------------------------------------------------

void ChatEngine::openThread(const QUuid &rootMessageID)
{
    const auto selected = m_host.selectedConversationID();
    if (!selected)
        return;
    const ChangeScope scope(*this);
    const std::optional<QUuid> previous = m_activeThreadRootMessageID;
    m_activeThreadRootMessageID = rootMessageID;
    if (previous != m_activeThreadRootMessageID)
        m_activeThreadChanged = true;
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
    if (roots->isEmpty())
        m_unreadThreadReplyRootMessageIDsByConversation.erase(roots);
    m_changedUnreadThreadReplies.insert(conversationID);
    markConversationDirty(conversationID);
}

void ChatEngine::hydrateThreadMessagesIfNeeded(const QUuid &rootMessageID)
{
    const auto selected = m_host.selectedConversationID();
    if (!selected || m_inFlightThreadHydrationRootMessageIDs.contains(rootMessageID))
        return;
    m_inFlightThreadHydrationRootMessageIDs.insert(rootMessageID);
    const QUuid conversationID = *selected;
    const quint64 generation = m_workspaceGeneration;
    m_tasks.start([this, conversationID, rootMessageID, generation](
                      std::stop_token) { return runThreadFirstPage(conversationID, rootMessageID, generation); });
}

QCoro::Task<void> ChatEngine::runThreadFirstPage(QUuid conversationID, QUuid rootMessageID, quint64 generation)
{
    const QPointer<ChatEngine> self(this);
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    std::exception_ptr failure;
    try {
        page.emplace(
            co_await repository.threadMessagesPage(conversationID, rootMessageID, std::nullopt, messagePageSize));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_workspaceGeneration != generation)
        co_return;
    const ChangeScope scope(*this);
    m_inFlightThreadHydrationRootMessageIDs.remove(rootMessageID);
    if (failure) {
        ConversationPaginationState state = threadPagination(rootMessageID);
        state.isLoadingOlderMessages = false;
        state.loadErrorMessage = pageErrorMessage(failure);
        setThreadPagination(rootMessageID, state);
        co_return;
    }
    if (m_activeThreadRootMessageID != rootMessageID)
        co_return;
    countMerge();
    m_threadMessagesByRootMessageID[rootMessageID].mergePage(page->messages, true);
    noteThreadMessagesChanged(rootMessageID);
    markThreadDirty(rootMessageID);
    ConversationPaginationState state = threadPagination(rootMessageID);
    state.hasOlderMessages = page->hasMore;
    state.isLoadingOlderMessages = false;
    // A re-opened thread keeps the cursor of the older pages it loaded before.
    state.oldestLoadedAt = advancedCursor(state.oldestLoadedAt, page->messages, false);
    state.loadErrorMessage.reset();
    setThreadPagination(rootMessageID, state);
}

void ChatEngine::loadOlderThreadMessages()
{
    const auto selected = m_host.selectedConversationID();
    if (!selected || !m_activeThreadRootMessageID)
        return;
    const QUuid rootMessageID = *m_activeThreadRootMessageID;
    ConversationPaginationState state = threadPagination(rootMessageID);
    if (!state.hasOlderMessages || state.isLoadingOlderMessages)
        return;
    const ChangeScope scope(*this);
    state.isLoadingOlderMessages = true;
    state.loadErrorMessage.reset();
    setThreadPagination(rootMessageID, state);
    const QUuid conversationID = *selected;
    const std::optional<Timestamp> cursor = state.oldestLoadedAt;
    const quint64 generation = m_workspaceGeneration;
    m_tasks.start([this, conversationID, rootMessageID, cursor, generation](std::stop_token) {
        return runOlderThreadPage(conversationID, rootMessageID, cursor, generation);
    });
}

QCoro::Task<void> ChatEngine::runOlderThreadPage(
    QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> cursor, quint64 generation)
{
    const QPointer<ChatEngine> self(this);
    ConversationRepository &repository = m_host.conversationRepository();
    std::optional<MessagePage> page;
    std::exception_ptr failure;
    try {
        page.emplace(co_await repository.threadMessagesPage(conversationID, rootMessageID, cursor, messagePageSize));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_workspaceGeneration != generation)
        co_return;
    const ChangeScope scope(*this);
    ConversationPaginationState state = threadPagination(rootMessageID);
    state.isLoadingOlderMessages = false;
    if (failure) {
        state.loadErrorMessage = pageErrorMessage(failure);
        setThreadPagination(rootMessageID, state);
        co_return;
    }
    if (m_activeThreadRootMessageID != rootMessageID) {
        setThreadPagination(rootMessageID, state);
        co_return;
    }
    countMerge();
    m_threadMessagesByRootMessageID[rootMessageID].mergePage(page->messages, false);
    noteThreadMessagesChanged(rootMessageID);
    markThreadDirty(rootMessageID);
    state.hasOlderMessages = page->hasMore;
    state.oldestLoadedAt = advancedCursor(state.oldestLoadedAt, page->messages, false);
    state.loadErrorMessage.reset();
    setThreadPagination(rootMessageID, state);
}

void ChatEngine::insertLookedUpMessage(const Message &message)
{
    const ChangeScope scope(*this);
    const QUuid cid = message.conversationID();
    upsertMessageLocally(message, cid);
    if (message.parentMessageID) {
        refreshThreadReplyCountLocally(*message.parentMessageID, cid);
        upsertThreadMessageLocally(message, *message.parentMessageID);
    }
}

} // namespace kavlo
