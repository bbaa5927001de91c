/*
 * Provides the test doubles behind the chat views. FakeChatViewHost takes phase, workspace, user
 * and selection straight from the engine's FakeChatHost, so engine and views cannot disagree on
 * them, and answers other queries from fields the test fills in. ChannelRepository serves as the
 * conversation repository once a test points `repository` at it: it logs a channel request first
 * and then leaves the caller waiting on `answers`.
 */
#pragma once
//! A fake of the rest of the application model for the chat screens' side, sharing the selection
//! with the chat engine's fake host.

#include "KavloFeatures/Chat/View/ChatViewHost.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"

#include <QHash>

namespace kavlo::test::chat {

// One typing state as sent, stamped with the repository's own clock, so under a manual clock the
// times are exact.
struct TypingCall {
    QUuid conversationID;
    bool isTyping = false;
    Timestamp at;
};

// Which optional fields are filled depends on the kind: channelID for update, archive and restore,
// draft for create and update, participantIDs for open alone.
struct ChannelRequest {
    QString kind; // "create", "update", "open", "archive", "restore"
    QUuid workspaceID;
    std::optional<QUuid> channelID;
    std::optional<ChannelDraft> draft;
    QList<QUuid> participantIDs;
};

// The sheets' and typing calls of a conversation repository: requests are recorded, typing calls
// answer at once (or fail), channel calls wait at a gate.
class ChannelRepository final : public IdleConversationRepository {
public:
    // The clock is kept by reference and must outlive the repository.
    explicit ChannelRepository(const Clock &clock)
        : m_clock(clock)
    {
    }

    QList<TypingCall> typingCalls;
    // While this is set, each typing call throws a BackendError with this text.
    std::optional<QString> typingFailure;
    QList<ChannelRequest> requests;
    // All five channel calls wait at this one gate, whatever their kind.
    Gate<Conversation> answers;

    QCoro::Task<Conversation> createChannel(QUuid workspaceID, ChannelDraft draft) override
    {
        // This method is no coroutine itself: it logs the request during the call and hands back
        // the gate's task, so the request is visible before anything is awaited.
        requests.append({ u"create"_qs, workspaceID, std::nullopt, draft, {} });
        return answers.wait();
    }
    QCoro::Task<Conversation> updateChannel(QUuid channelID, QUuid workspaceID, ChannelDraft draft) override
    {
        // The method takes the channel first, the record the workspace first. Both are QUuid, so
        // swapping them would still compile.
        requests.append({ u"update"_qs, workspaceID, channelID, draft, {} });
        return answers.wait();
    }
    QCoro::Task<Conversation> archiveChannel(QUuid channelID, QUuid workspaceID) override
    {
        requests.append({ u"archive"_qs, workspaceID, channelID, std::nullopt, {} });
        return answers.wait();
    }
    QCoro::Task<Conversation> restoreChannel(QUuid channelID, QUuid workspaceID) override
    {
        requests.append({ u"restore"_qs, workspaceID, channelID, std::nullopt, {} });
        return answers.wait();
    }
    QCoro::Task<Conversation> openDirectMessage(QUuid workspaceID, QList<QUuid> participantIDs) override
    {
        requests.append({ u"open"_qs, workspaceID, std::nullopt, std::nullopt, participantIDs });
        return answers.wait();
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override { co_return; }
    QCoro::Task<> setTypingState(QUuid conversationID, QUuid, bool isTyping) override
    {
        // Logged before the failure is thrown, so attempts that fail show up in the trace too.
        typingCalls.append({ conversationID, isTyping, m_clock.now() });
        if (typingFailure)
            throw BackendError(*typingFailure);
        co_return;
    }

    //! The typing states sent so far, as "1@2s" (state, then seconds since `start`).
    [[nodiscard]] QStringList typingTrace(Timestamp start) const
    {
        QStringList trace;
        for (const TypingCall &call : typingCalls) {
            trace.append((call.isTyping ? u"1@"_qs : u"0@"_qs)
                + QString::number(double((call.at - start).count()) / 1e6) + u's');
        }
        return trace;
    }

private:
    const Clock &m_clock;
};

class FakeChatViewHost final : public ChatViewHost {
public:
    explicit FakeChatViewHost(FakeChatHost &engineHost)
        : m_engineHost(engineHost)
    {
    }

    QList<UserProfile> memberList;
    QHash<QUuid, QString> taskTitlesByMessageID;
    QList<Task> taskList;
    bool manager = true;
    std::optional<ChatViewFocusTarget> focusTarget;
    int focusClears = 0;
    QList<ToastState> toasts;
    QList<std::pair<QUuid, bool>> selections;
    int dashboardSelections = 0;
    QList<std::optional<QUuid>> workspaceLoads;
    // Neither this pointer nor `uploads` is owned; what they point to must outlive its use here.
    ConversationRepository *repository = nullptr; // when set, used instead of the engine host's
    UploadService *uploads = nullptr; // likewise

    KavloAppPhase appPhase() const override { return m_engineHost.phase; }
    std::optional<QUuid> selectedWorkspaceID() const override { return m_engineHost.workspaceID; }
    std::optional<QUuid> currentUserID() const override { return m_engineHost.userID; }
    std::optional<QUuid> selectedConversationID() const override { return m_engineHost.selectedConversation; }
    void selectConversation(const QUuid &id, bool clearFocus) override
    {
        // clearFocus is only logged. The pending focus target stays until
        // clearPendingChatDeepLinkFocus() is called.
        selections.append({ id, clearFocus });
        m_engineHost.selectedConversation = id;
    }
    void selectDashboard() override
    {
        ++dashboardSelections;
        // The dashboard is represented by having no conversation selected.
        m_engineHost.selectedConversation.reset();
    }
    QList<UserProfile> members() const override { return memberList; }
    std::optional<UserProfile> memberProfile(const QUuid &userID) const override
    {
        for (const UserProfile &profile : memberList) {
            if (profile.id() == userID)
                return profile;
        }
        // A user outside memberList is an ordinary case; the renderer then shows the author as
        // "Unknown".
        return std::nullopt;
    }
    std::optional<QString> linkedTaskTitle(const Message &message) const override
    {
        const auto title = taskTitlesByMessageID.constFind(message.id());
        // A missing entry gives no title at all, which differs from an entry whose title is empty.
        return title == taskTitlesByMessageID.cend() ? std::nullopt : std::optional<QString>(*title);
    }
    QList<Task> tasks() const override { return taskList; }
    QString displayName(const Conversation &conversation) const override { return u"#"_qs + conversation.name; }
    bool isWorkspaceManager() const override { return manager; }
    std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const override { return focusTarget; }
    void clearPendingChatDeepLinkFocus() override
    {
        // Counted even when no target is pending, so a test can notice needless clears.
        ++focusClears;
        focusTarget.reset();
    }
    ConversationRepository &conversationRepository() override
    {
        return repository ? *repository : m_engineHost.conversationRepository();
    }
    UploadService &uploadService() override { return uploads ? *uploads : m_engineHost.uploadService(); }
    void showToast(const ToastState &toast) override { toasts.append(toast); }
    QCoro::Task<bool> loadWorkspace(std::optional<QUuid> workspaceID, bool, bool) override
    {
        // The request is logged and reported as successful, but the selected workspace does not
        // change and the two flags are ignored.
        workspaceLoads.append(workspaceID);
        co_return true;
    }

private:
    FakeChatHost &m_engineHost;
};

// The default ID is evaluated anew at each call, so profiles made without one are different users.
inline UserProfile profile(const QString &displayName, const QString &handle, QUuid id = QUuid::createUuid())
{
    return UserProfile(id, displayName, handle, QString(), QString(), QString(), QString(), true);
}

} // namespace kavlo::test::chat
