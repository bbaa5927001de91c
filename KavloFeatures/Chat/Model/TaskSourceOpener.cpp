#include "KavloFeatures/Chat/Model/TaskSourceOpener.h"

#include "KavloFeatures/Chat/Model/ChatEngine.h"

#include <QPointer>
#include <QScopeGuard>

namespace kavlo {

using namespace std::chrono_literals;

TaskSourceOpener::TaskSourceOpener(ChatEngine &chat, Host host, QObject *parent)
    : QObject(parent)
    , m_chat(chat)
    , m_host(std::move(host))
{
}

TaskSourceOpener::~TaskSourceOpener()
{
    m_request.cancel();
    m_tasks.cancelAll();
}

void TaskSourceOpener::open(const QUuid &taskID)
{
    if (!m_host.isWorkspaceReady())
        return;
    const std::optional<Task> found = m_host.task(taskID);
    if (!found || !found->sourceConversationID)
        return;
    if (m_requestTaskID == taskID && !m_request.isFinished())
        return;
    invalidate();
    const int generation = m_requestGeneration;
    m_requestTaskID = taskID;
    const Task task = *found;
    QPointer<TaskSourceOpener> self(this);
    m_request = m_tasks.start([self, task, generation](std::stop_token stop) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->run(task, generation, stop);
        if (self && self->m_requestGeneration == generation) {
            self->m_request = {};
            self->m_requestTaskID.reset();
        }
    });
}

void TaskSourceOpener::invalidate()
{
    ++m_requestGeneration;
    m_request.cancel();
    m_request = {};
    m_requestTaskID.reset();
}

QCoro::Task<void> TaskSourceOpener::run(Task task, int requestGeneration, std::stop_token stopToken)
{
    QPointer<TaskSourceOpener> self(this);
    const auto navigated = std::make_shared<bool>(false);
    // The request is cut off once a newer request or a user move moved the counter, or once the
    // workspace the navigation opened is no longer the open one. Held by value: the lookup below
    // asks it too, and may be woken after this request has gone.
    const std::function<bool()> overtaken = [self, requestGeneration, workspaceID = task.workspaceID(), navigated] {
        return !self || self->m_requestGeneration != requestGeneration
            || (*navigated && self->m_host.selectedWorkspaceID() != workspaceID);
    };
    const auto stale = [&] { return stopToken.stop_requested() || overtaken(); };
    if (stale() || !task.sourceConversationID)
        co_return;
    const QUuid conversationID = *task.sourceConversationID;
    std::optional<ChatDeepLinkFocusTarget> target;
    if (task.sourceMessageID)
        target = ChatDeepLinkFocusTarget::timeline(conversationID, *task.sourceMessageID);

    // The lookup runs while the navigation is under way; its answer is awaited afterwards. It is
    // this request's own: once the request is cut off, or leaves by whatever way, the lookup is
    // cancelled with it, so an answer that comes later merges nothing into the chat data (by then
    // perhaps another workspace's).
    std::stop_source lookupStop;
    const std::stop_callback cancelLookupWithRequest(stopToken, [&lookupStop] { lookupStop.request_stop(); });
    const auto cancelLookupOnLeaving = qScopeGuard([&lookupStop] { lookupStop.request_stop(); });
    const std::function<bool()> lookupCancelled
        = [stop = lookupStop.get_token(), overtaken] { return stop.stop_requested() || overtaken(); };
    std::optional<QCoro::Task<std::optional<Message>>> lookup;
    if (task.sourceMessageID)
        lookup.emplace(resolveSourceMessage(*task.sourceMessageID, conversationID, lookupCancelled));

    m_host.setPendingFocusTarget(target);
    QCoro::Task<bool> opening = m_host.openConversation(conversationID, task.workspaceID(), stopToken);
    const bool opened = co_await std::move(opening);
    if (!self || self->m_requestGeneration != requestGeneration || stopToken.stop_requested())
        co_return;
    *navigated = true;
    if (!opened) {
        self->m_host.setPendingFocusTarget(std::nullopt);
        co_return;
    }
    if (stale())
        co_return;
    self->m_host.setPendingFocusTarget(target);
    if (!task.sourceMessageID) {
        self->fallBackToConversation();
        co_return;
    }
    const std::optional<Message> found = co_await std::move(*lookup);
    if (!found) {
        if (!stale())
            self->fallBackToConversation();
        co_return;
    }
    if (stale())
        co_return;
    if (!found->parentMessageID) {
        if (found->id() == *task.sourceMessageID)
            self->m_host.setPendingFocusTarget(ChatDeepLinkFocusTarget::timeline(conversationID, found->id()));
        co_return;
    }
    const QUuid rootID = *found->parentMessageID;
    const auto rootLoaded = [&] {
        const MessageTimeline *loaded = self->m_chat.messages(conversationID);
        return loaded && loaded->find(rootID);
    };
    if (!rootLoaded()) {
        std::optional<Message> root;
        try {
            const std::shared_ptr<ConversationRepository> repository = self->m_host.conversationRepository();
            root = co_await repository->sourceLookupMessage(conversationID, rootID);
        } catch (...) {
            // The outcome is decided by whether the root is loaded below.
        }
        if (root && !stale())
            self->insertLookedUpMessage(*root, conversationID);
    }
    if (stale())
        co_return;
    if (rootLoaded()) {
        self->m_host.setPendingFocusTarget(ChatDeepLinkFocusTarget::thread(conversationID, rootID, found->id()));
        self->m_chat.openThread(rootID);
        QCoro::Task<void> preloading
            = self->preloadThreadFocusMessage(conversationID, rootID, found->id(), lookupCancelled);
        co_await std::move(preloading);
        co_return;
    }
    self->fallBackToConversation();
}

QCoro::Task<std::optional<Message>> TaskSourceOpener::resolveSourceMessage(
    QUuid messageID, QUuid conversationID, std::function<bool()> cancelled)
{
    if (const MessageTimeline *loaded = m_chat.messages(conversationID)) {
        if (const Message *message = loaded->find(messageID))
            co_return std::optional<Message>(*message);
    }
    QPointer<TaskSourceOpener> self(this);
    const std::shared_ptr<ConversationRepository> repository = m_host.conversationRepository();
    std::optional<Message> fetched;
    try {
        fetched = co_await repository->sourceLookupMessage(conversationID, messageID);
    } catch (...) {
        co_return std::optional<Message>();
    }
    if (!self || cancelled() || !fetched)
        co_return std::optional<Message>();
    self->insertLookedUpMessage(*fetched, conversationID);
    if (fetched->parentMessageID) {
        const QUuid rootID = *fetched->parentMessageID;
        const MessageTimeline *loaded = self->m_chat.messages(conversationID);
        const bool rootLoaded = loaded && loaded->find(rootID);
        if (!rootLoaded) {
            std::optional<Message> root;
            try {
                root = co_await repository->sourceLookupMessage(conversationID, rootID);
            } catch (...) {
            }
            if (self && !cancelled() && root)
                self->insertLookedUpMessage(*root, conversationID);
        }
    }
    co_return std::optional<Message>(fetched);
}

void TaskSourceOpener::insertLookedUpMessage(const Message &message, const QUuid &conversationID)
{
    // The chat side places it in its timeline (and a reply in its thread) without moving the
    // paging cursor, so the messages in between still load.
    if (message.conversationID() != conversationID)
        return;
    m_chat.insertLookedUpMessage(message);
}

QCoro::Task<void> TaskSourceOpener::preloadThreadFocusMessage(
    QUuid conversationID, QUuid rootMessageID, QUuid messageID, std::function<bool()> cancelled)
{
    // Opening the thread loads its newest page; a reply older than that page is looked up on its
    // own so the focus finds it.
    if (const MessageTimeline *thread = m_chat.threadMessages(rootMessageID); thread && thread->find(messageID))
        co_return;
    QPointer<TaskSourceOpener> self(this);
    const std::shared_ptr<ConversationRepository> repository = m_host.conversationRepository();
    std::optional<Message> reply;
    try {
        reply = co_await repository->sourceLookupMessage(conversationID, messageID);
    } catch (...) {
        co_return;
    }
    if (self && !cancelled() && reply && reply->parentMessageID == rootMessageID)
        self->insertLookedUpMessage(*reply, conversationID);
}

void TaskSourceOpener::fallBackToConversation()
{
    m_chat.closeThread();
    m_host.setPendingFocusTarget(std::nullopt);
    m_host.showToast(ToastState::after(QStringLiteral("Source message unavailable"),
        QStringLiteral("Opened the conversation, but the exact source message could not be found."),
        QStringLiteral("exclamationmark.bubble"), 6s));
}

} // namespace kavlo
