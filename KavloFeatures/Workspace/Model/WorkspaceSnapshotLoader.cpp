#include "KavloFeatures/Workspace/Model/WorkspaceSnapshotLoader.h"

#include "KavloCore/Async/TaskGroup.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloCore/Services/SearchRepository.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/WorkspaceRepository.h"

namespace kavlo::WorkspaceSnapshotLoader {

namespace {

// The fetched pages' messages by conversation, as a snapshot carries them.
QHash<QUuid, QList<Message>> messagesOf(const QHash<QUuid, MessagePage> &pages)
{
    QHash<QUuid, QList<Message>> messages;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        messages.insert(it.key(), it.value().messages);
    return messages;
}

// One fetch of the deferred hydration: its value, or nothing when it failed. Failures stay quiet:
// what did not arrive stays as the first install left it.
template <typename T> QCoro::Task<std::optional<T>> outcomeOf(QCoro::Task<T> fetch)
{
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(fetch));
    } catch (...) {
    }
    co_return std::optional<T>(std::move(value));
}

} // namespace

QCoro::Task<QHash<QUuid, MessagePage>> initialConversationMessagePages(QList<Conversation> conversations,
    std::shared_ptr<ConversationRepository> repository, int pageSize, std::stop_token stopToken)
{
    // A workspace with hundreds of conversations must not open hundreds of requests at once: a
    // few run side by side, and each answer starts the next request in list order. One failure
    // fails the whole map; the requests still running are stopped (a live one is aborted) and
    // waited for first.
    std::vector<TaskGroupChild<MessagePage>> loads;
    loads.reserve(size_t(conversations.size()));
    for (const Conversation &conversation : std::as_const(conversations)) {
        const QUuid id = conversation.id();
        loads.push_back([repository, id, pageSize](std::stop_token stop) {
            return repository->messagesPage(id, std::nullopt, pageSize, std::move(stop));
        });
    }
    QCoro::Task<std::vector<MessagePage>> group
        = runTaskGroup<MessagePage>(messageLoadConcurrency, std::move(loads), std::move(stopToken));
    const std::vector<MessagePage> pages = co_await std::move(group);
    QHash<QUuid, MessagePage> pagesByConversation;
    for (qsizetype i = 0; i < conversations.size(); ++i)
        pagesByConversation.insert(conversations.at(i).id(), pages.at(size_t(i)));
    co_return QHash<QUuid, MessagePage>(pagesByConversation);
}

QHash<QUuid, ConversationPaginationState> conversationPaginationMap(const QHash<QUuid, MessagePage> &pages)
{
    QHash<QUuid, ConversationPaginationState> states;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        ConversationPaginationState state;
        state.hasOlderMessages = it.value().hasMore;
        // The next older page starts before the oldest top-level message, as everywhere in the
        // chat; the page's own cursor is not needed.
        for (const Message &message : it.value().messages) {
            if (!message.parentMessageID && (!state.oldestLoadedAt || message.createdAt < *state.oldestLoadedAt))
                state.oldestLoadedAt = message.createdAt;
        }
        states.insert(it.key(), state);
    }
    return states;
}

QCoro::Task<WorkspaceSnapshot> primarySnapshot(KavloServiceContainer services, QUuid workspaceID,
    std::function<std::optional<QUuid>()> shownConversation, std::stop_token stopToken)
{
    const auto snapshot = std::make_shared<WorkspaceSnapshot>();
    snapshot->workspaceID = workspaceID;
    snapshot->listsDeferred = true;
    std::vector<TaskGroupChild<void>> fetches;
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<WorkspaceMember>> reading
            = services.workspaceRepository()->workspaceMembers(workspaceID, stop);
        snapshot->workspaceMembers = co_await std::move(reading);
    });
    fetches.push_back([services, workspaceID, snapshot, shownConversation](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<Conversation>> listing = services.conversationRepository()->conversations(workspaceID, stop);
        snapshot->conversations = co_await std::move(listing);
        // Only the conversation on screen gets its first page now (the selection as it is once
        // the list is known); the others follow in the background.
        QList<Conversation> shown;
        if (const auto selected = shownConversation()) {
            for (const Conversation &conversation : std::as_const(snapshot->conversations)) {
                if (conversation.id() == *selected) {
                    shown.append(conversation);
                    break;
                }
            }
        }
        QCoro::Task<QHash<QUuid, MessagePage>> loading
            = initialConversationMessagePages(shown, services.conversationRepository(), messagePageSize, stop);
        const QHash<QUuid, MessagePage> pages = co_await std::move(loading);
        snapshot->messagesByConversation = messagesOf(pages);
        snapshot->paginationByConversation = conversationPaginationMap(pages);
    });
    // Every fetch at once.
    QCoro::Task<void> all = runTaskGroup<void>(std::move(fetches), std::move(stopToken));
    co_await std::move(all);
    co_return WorkspaceSnapshot(*snapshot);
}

QCoro::Task<WorkspaceSnapshot> fullSnapshot(
    KavloServiceContainer services, QUuid workspaceID, std::stop_token stopToken)
{
    const auto snapshot = std::make_shared<WorkspaceSnapshot>();
    snapshot->workspaceID = workspaceID;
    std::vector<TaskGroupChild<void>> fetches;
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<WorkspaceMember>> reading
            = services.workspaceRepository()->workspaceMembers(workspaceID, stop);
        snapshot->workspaceMembers = co_await std::move(reading);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<Conversation>> listing = services.conversationRepository()->conversations(workspaceID, stop);
        snapshot->conversations = co_await std::move(listing);
        // The pages start as soon as the conversations are known, while the other lists load.
        QCoro::Task<QHash<QUuid, MessagePage>> loading = initialConversationMessagePages(
            snapshot->conversations, services.conversationRepository(), messagePageSize, stop);
        const QHash<QUuid, MessagePage> pages = co_await std::move(loading);
        snapshot->messagesByConversation = messagesOf(pages);
        snapshot->paginationByConversation = conversationPaginationMap(pages);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<Project>> reading = services.taskRepository()->projects(workspaceID, stop);
        snapshot->projects = co_await std::move(reading);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<Task>> reading = services.taskRepository()->tasks(workspaceID, stop);
        snapshot->tasks = co_await std::move(reading);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<NotificationItem>> reading
            = services.notificationRepository()->notifications(workspaceID, stop);
        snapshot->notifications = co_await std::move(reading);
    });
    fetches.push_back([services, workspaceID, snapshot](std::stop_token stop) -> QCoro::Task<void> {
        QCoro::Task<QList<SearchResult>> reading = services.searchRepository()->recent(workspaceID, stop);
        snapshot->searchResults = co_await std::move(reading);
    });
    // Every fetch at once.
    QCoro::Task<void> all = runTaskGroup<void>(std::move(fetches), std::move(stopToken));
    co_await std::move(all);
    co_return WorkspaceSnapshot(*snapshot);
}

QCoro::Task<DeferredWorkspaceData> deferredData(
    KavloServiceContainer services, QUuid workspaceID, QList<Conversation> deferred, std::stop_token stopToken)
{
    // Five fetches side by side, each succeeding or failing on its own; a stop ends them all.
    QCoro::Task<std::optional<QList<Project>>> projectsFetch
        = outcomeOf(services.taskRepository()->projects(workspaceID, stopToken));
    QCoro::Task<std::optional<QList<Task>>> tasksFetch
        = outcomeOf(services.taskRepository()->tasks(workspaceID, stopToken));
    QCoro::Task<std::optional<QList<NotificationItem>>> notificationsFetch
        = outcomeOf(services.notificationRepository()->notifications(workspaceID, stopToken));
    QCoro::Task<std::optional<QList<SearchResult>>> recentFetch
        = outcomeOf(services.searchRepository()->recent(workspaceID, stopToken));
    QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> pagesFetch = outcomeOf(
        initialConversationMessagePages(deferred, services.conversationRepository(), messagePageSize, stopToken));
    DeferredWorkspaceData data;
    data.projects = co_await std::move(projectsFetch);
    data.tasks = co_await std::move(tasksFetch);
    data.notifications = co_await std::move(notificationsFetch);
    data.recentSearchResults = co_await std::move(recentFetch);
    data.pages = co_await std::move(pagesFetch);
    co_return DeferredWorkspaceData(std::move(data));
}

QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> firstPagesIfAvailable(
    std::shared_ptr<ConversationRepository> repository, QList<Conversation> conversations, std::stop_token stopToken)
{
    QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> loading = outcomeOf(
        initialConversationMessagePages(std::move(conversations), std::move(repository), messagePageSize, stopToken));
    co_return co_await std::move(loading);
}

} // namespace kavlo::WorkspaceSnapshotLoader
