#pragma once
//! The application model's own small types: the chat focus target of a deep link, a stored
//! notification route and the editors' error texts.

#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloFeatures/Chat/Model/ChatComposerSheet.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Chat/Model/ConversationPaginationState.h"
#include "KavloFeatures/Chat/Model/LiveUpdatesStream.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace kavlo {

// A message the chat screen is to scroll to and highlight as soon as it shows it: one of the
// conversation's timeline, or a reply inside a thread.
class ChatDeepLinkFocusTarget final {
public:
    enum class Kind { timeline, thread };

    [[nodiscard]] static ChatDeepLinkFocusTarget timeline(const QUuid &conversationID, const QUuid &messageID)
    {
        return ChatDeepLinkFocusTarget(Kind::timeline, conversationID, {}, messageID);
    }
    [[nodiscard]] static ChatDeepLinkFocusTarget thread(
        const QUuid &conversationID, const QUuid &rootMessageID, const QUuid &messageID)
    {
        return ChatDeepLinkFocusTarget(Kind::thread, conversationID, rootMessageID, messageID);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const QUuid &conversationID() const noexcept { return m_conversationID; }
    //! The thread's root; nil for a timeline target.
    [[nodiscard]] const QUuid &rootMessageID() const noexcept { return m_rootMessageID; }
    [[nodiscard]] const QUuid &messageID() const noexcept { return m_messageID; }

    friend bool operator==(const ChatDeepLinkFocusTarget &, const ChatDeepLinkFocusTarget &) = default;

private:
    ChatDeepLinkFocusTarget(Kind kind, const QUuid &conversationID, const QUuid &rootMessageID, const QUuid &messageID)
        : m_kind(kind)
        , m_conversationID(conversationID)
        , m_rootMessageID(rootMessageID)
        , m_messageID(messageID)
    {
    }

    Kind m_kind;
    QUuid m_conversationID;
    QUuid m_rootMessageID;
    QUuid m_messageID;
};

//! Where a received push notification leads, kept until it can be applied.
struct PendingNotificationRoute {
    QUuid workspaceID;
    SearchResultDestination destination = SearchResultDestination::dashboard();

    friend bool operator==(const PendingNotificationRoute &, const PendingNotificationRoute &) = default;
};

[[nodiscard]] inline size_t qHash(const PendingNotificationRoute &route, size_t seed = 0)
{
    return qHash(route.destination, ::qHash(route.workspaceID, seed));
}

//! Saving the task editor was refused before anything was sent.
class TaskEditorMutationError final : public KavloError {
public:
    enum class Kind { titleRequired, projectRequired, taskNotFound };
    [[nodiscard]] static TaskEditorMutationError titleRequired()
    {
        return TaskEditorMutationError(Kind::titleRequired);
    }
    [[nodiscard]] static TaskEditorMutationError projectRequired()
    {
        return TaskEditorMutationError(Kind::projectRequired);
    }
    [[nodiscard]] static TaskEditorMutationError taskNotFound() { return TaskEditorMutationError(Kind::taskNotFound); }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    friend bool operator==(const TaskEditorMutationError &a, const TaskEditorMutationError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    explicit TaskEditorMutationError(Kind kind);
    Kind m_kind;
};

//! Editing or saving a project was refused before anything was sent.
class ProjectEditorMutationError final : public KavloError {
public:
    enum class Kind { nameRequired, projectNotFound };
    [[nodiscard]] static ProjectEditorMutationError nameRequired()
    {
        return ProjectEditorMutationError(Kind::nameRequired);
    }
    [[nodiscard]] static ProjectEditorMutationError projectNotFound()
    {
        return ProjectEditorMutationError(Kind::projectNotFound);
    }
    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    friend bool operator==(const ProjectEditorMutationError &a, const ProjectEditorMutationError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    explicit ProjectEditorMutationError(Kind kind);
    Kind m_kind;
};

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::ChatDeepLinkFocusTarget)
Q_DECLARE_METATYPE(kavlo::PendingNotificationRoute)
