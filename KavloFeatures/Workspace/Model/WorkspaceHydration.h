#pragma once
//! Completing a fast first install of a workspace: the first pages and lists it left out.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/MessagePage.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloData/Assembly/KavloServiceContainer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <stop_token>

namespace kavlo {

class ChatEngine;
class TasksController;
class WorkspaceSearch;

//! The parts the hydration writes into.
struct WorkspaceHydrationParts {
    ChatEngine *chat = nullptr;
    TasksController *tasks = nullptr;
    WorkspaceSearch *search = nullptr;
};

//! What the hydration reads from its owner when it runs.
struct WorkspaceHydrationSources {
    //! The services as they are when a hydration starts running.
    std::function<KavloServiceContainer()> services;
    //! The conversation on screen, whose first page came with the install.
    std::function<std::optional<QUuid>()> shownConversation;
    //! Whether the load numbered `reloadGeneration` of that workspace is still the current one.
    std::function<bool(int reloadGeneration, const QUuid &workspaceID)> isCurrentLoad;
};

// Every result is written only while its load is still the current one, with no wait between the
// check and the writes; a first page the chat loaded meanwhile is kept over a later fetched one.
class WorkspaceHydration final : public QObject {
    Q_OBJECT

public:
    WorkspaceHydration(WorkspaceHydrationParts parts, WorkspaceHydrationSources sources, QObject *parent = nullptr);
    ~WorkspaceHydration() override;

    //! Starts, on the next turn, fetching what the install of load `reloadGeneration` left out:
    //! the first pages of the conversations still without one, projects, tasks, notifications and
    //! recent search results. Replaces a hydration under way.
    void start(QUuid workspaceID, int reloadGeneration);
    //! Stops the hydration under way; a retry of first pages it started goes on and checks by itself.
    void cancel();
    //! Stops everything, the retries too.
    void cancelAll();

signals:
    //! First pages were merged into the chat: every cached row must be rebuilt.
    void firstPagesMerged();
    //! The workspace's notifications arrived; the owner installs them.
    void notificationsLoaded(const QList<NotificationItem> &notifications);

private:
    QCoro::Task<void> hydrate(QUuid workspaceID, int reloadGeneration, std::stop_token stopToken);
    //! Tries the deferred first pages once more in a task of its own (after the hydration's failed).
    void preloadFirstPagesInBackground(QList<Conversation> conversations, int reloadGeneration, QUuid workspaceID);
    //! Merges first pages fetched after the install into the chat side, skipping conversations whose
    //! first page the chat loaded meanwhile.
    void mergeFirstPages(const QHash<QUuid, MessagePage> &pages);

    WorkspaceHydrationParts m_parts;
    WorkspaceHydrationSources m_sources;
    TaskHandle m_hydration;
    // Last: cancels the tasks before the state they touch goes.
    TaskScope m_tasks;
};

} // namespace kavlo
