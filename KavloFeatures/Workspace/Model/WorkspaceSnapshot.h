#pragma once
//! Everything one workspace load fetched, installed in one step.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/NotificationItem.h"
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/SearchResult.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/WorkspaceMember.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

struct WorkspaceSnapshot {
    QUuid workspaceID;
    QList<WorkspaceMember> workspaceMembers;
    QList<Conversation> conversations;
    QHash<QUuid, QList<Message>> messagesByConversation;
    QHash<QUuid, ConversationPaginationState> paginationByConversation;
    QList<Project> projects;
    QList<Task> tasks;
    QList<NotificationItem> notifications;
    QList<SearchResult> searchResults;
    //! A fast first install's: the projects, tasks, notifications and recent searches are left for
    //! the hydration that follows, and the lists above stand empty for them.
    bool listsDeferred = false;
    //! When the reads of its messages began, in the chat engine's order (`ChatEngine::readBegins`).
    std::optional<quint64> messagesReadBegan;
};

} // namespace kavlo
