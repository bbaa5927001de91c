#pragma once
//! Opening the message a task was made from: its conversation (in its workspace), then the message
//! in the timeline or inside its thread, looked up when it is not loaded.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Domain/Message.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloFeatures/Chat/Model/ChatDeepLinkFocusTarget.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo {

class ChatEngine;

// One request at a time: a new one (or a user move, through `invalidate`) cuts off the one under
// way, which then changes nothing more. A request survives the workspace install its own
// navigation causes; it checks by itself that its workspace is still the open one.
class TaskSourceOpener final : public QObject {
    Q_OBJECT

public:
    struct Host {
        std::function<bool()> isWorkspaceReady;
        //! The listed task with that id.
        std::function<std::optional<Task>(const QUuid &taskID)> task;
        std::function<std::optional<QUuid>()> selectedWorkspaceID;
        std::function<std::shared_ptr<ConversationRepository>()> conversationRepository;
        //! Opens the conversation in its workspace, loading that first, and keeps the pending focus;
        //! whether it is open. A stop on the token stops the workspace's load and the opening.
        std::function<QCoro::Task<bool>(QUuid conversationID, QUuid workspaceID, std::stop_token stop)>
            openConversation;
        //! The message the chat screen scrolls to and highlights once it shows it.
        std::function<void(std::optional<ChatDeepLinkFocusTarget>)> setPendingFocusTarget;
        std::function<void(ToastState)> showToast;
    };

    TaskSourceOpener(ChatEngine &chat, Host host, QObject *parent = nullptr);
    ~TaskSourceOpener() override;

    //! In a ready workspace: opens the source of the listed task with that id, unless a request
    //! for that task is still under way.
    void open(const QUuid &taskID);
    //! Ends the request under way: its late answers change nothing.
    void invalidate();

private:
    QCoro::Task<void> run(Task task, int requestGeneration, std::stop_token stopToken);
    //! The message, from the chat data or else the repository, which merges it (and a reply's
    //! root) into the chat data. Once `cancelled` holds after a wait, it merges nothing and answers
    //! none.
    QCoro::Task<std::optional<Message>> resolveSourceMessage(
        QUuid messageID, QUuid conversationID, std::function<bool()> cancelled);
    void insertLookedUpMessage(const Message &message, const QUuid &conversationID);
    QCoro::Task<void> preloadThreadFocusMessage(
        QUuid conversationID, QUuid rootMessageID, QUuid messageID, std::function<bool()> cancelled);
    //! The conversation is open but the message is not to be found.
    void fallBackToConversation();

    ChatEngine &m_chat;
    Host m_host;
    int m_requestGeneration = 0;
    TaskHandle m_request;
    std::optional<QUuid> m_requestTaskID;
    // Last: cancels the request before the state it touches goes.
    TaskScope m_tasks;
};

} // namespace kavlo
