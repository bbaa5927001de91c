#pragma once
//! Fetching a workspace's snapshot from the services: the whole of it, the part a fast first
//! install shows, and what such an install left out. Nothing here touches a model's state.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/SearchResult.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"
#include "KavloFeatures/Workspace/Model/WorkspaceSnapshot.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

//! What the deferred hydration fetched: each list on its own, none where its fetch failed.
struct DeferredWorkspaceData {
    std::optional<QList<Project>> projects;
    std::optional<QList<Task>> tasks;
    std::optional<QList<NotificationItem>> notifications;
    std::optional<QList<SearchResult>> recentSearchResults;
    std::optional<QHash<QUuid, MessagePage>> pages;
};

// Each loader's fetches run as one group, so the first failure stops the others (a live request is
// aborted, and no page request starts after it), waits for them to end, and is then the loader's
// error: a load fails as soon as one of its reads does, not when the slowest of the others ends.
namespace WorkspaceSnapshotLoader {

//! How many first pages load side by side.
inline constexpr int messageLoadConcurrency = 6;

//! Members, conversations, every conversation's first page, projects, tasks, notifications and
//! recent search results. A stop on `stopToken` stops every read still running.
QCoro::Task<WorkspaceSnapshot> fullSnapshot(
    KavloServiceContainer services, QUuid workspaceID, std::stop_token stopToken = {});
//! Members and conversations, with the first page of the conversation `shownConversation` names
//! once the list is known (it may throw to stop the load); the rest follows with `deferredData`.
QCoro::Task<WorkspaceSnapshot> primarySnapshot(KavloServiceContainer services, QUuid workspaceID,
    std::function<std::optional<QUuid>()> shownConversation, std::stop_token stopToken = {});
//! The lists and first pages a primary snapshot left out, side by side, each failing on its own.
QCoro::Task<DeferredWorkspaceData> deferredData(
    KavloServiceContainer services, QUuid workspaceID, QList<Conversation> deferred, std::stop_token stopToken);
//! The first pages of `conversations`, or nothing when a request failed.
QCoro::Task<std::optional<QHash<QUuid, MessagePage>>> firstPagesIfAvailable(
    std::shared_ptr<ConversationRepository> repository, QList<Conversation> conversations, std::stop_token stopToken);

//! The first page of each conversation, a few requests at a time; fails as a whole on the first
//! failed request, once the requests still running have ended.
QCoro::Task<QHash<QUuid, MessagePage>> initialConversationMessagePages(QList<Conversation> conversations,
    std::shared_ptr<ConversationRepository> repository, int pageSize, std::stop_token stopToken = {});
//! Each page's paging state: whether older messages remain, and the oldest top-level message's time.
[[nodiscard]] QHash<QUuid, ConversationPaginationState> conversationPaginationMap(
    const QHash<QUuid, MessagePage> &pages);

} // namespace WorkspaceSnapshotLoader

} // namespace kavlo
