/*
 * Stands in for the application model behind ChatViewHost, so that chat screen code can run
 * against plain data. Getters answer from public fields that a test fills in first, and commands
 * append to lists or raise counters that it reads afterwards. Phase, workspace, user, selected
 * conversation, repository and upload service come from the engine side's FakeChatHost, so both
 * fakes hold one selection between them.
 */
#pragma once
//! A fake of the rest of the application model for the chat screens' side, sharing the selection
//! with the chat engine's fake host.

#include "KavloFeatures/AppModel/ChatView/ChatViewHost.h"
#include "tests/KavloFeatures/Chat/ChatEngineFixture.h"

#include <QHash>

namespace kavlo::test {

class FakeChatViewHost final : public ChatViewHost {
public:
    explicit FakeChatViewHost(FakeChatHost &engineHost)
        : m_engineHost(engineHost)
    {
    }

    QList<UserProfile> memberList;
    // A message with no entry here has no linked task title.
    QHash<QUuid, QString> taskTitlesByMessageID;
    QList<Task> taskList;
    bool manager = true;
    std::optional<ChatDeepLinkFocusTarget> focusTarget;
    // Counts calls, so a clear with no target set still adds one.
    int focusClears = 0;
    QList<ChatToast> toasts;
    QList<std::pair<QUuid, bool>> selections;
    int dashboardSelections = 0;
    bool mutatingAdmin = false;
    // Keeps the whole sequence in call order, repeats included, whereas mutatingAdmin holds just
    // the last value.
    QList<bool> mutatingChanges;
    std::optional<QString> adminError;
    QList<std::optional<QUuid>> workspaceLoads;
    QList<QUuid> adminDataLoads;

    KavloAppPhase appPhase() const override { return m_engineHost.phase; }
    std::optional<QUuid> selectedWorkspaceID() const override { return m_engineHost.workspaceID; }
    std::optional<QUuid> currentUserID() const override { return m_engineHost.userID; }
    std::optional<QUuid> selectedConversationID() const override { return m_engineHost.selectedConversation; }
    void selectConversation(const QUuid &id, bool clearFocus) override
    {
        // The clearFocus flag is recorded but not acted on: focusTarget stays until
        // clearPendingChatDeepLinkFocus() is called.
        selections.append({ id, clearFocus });
        m_engineHost.selectedConversation = id;
    }
    void selectDashboard() override
    {
        ++dashboardSelections;
        m_engineHost.selectedConversation.reset();
    }
    QList<UserProfile> members() const override { return memberList; }
    std::optional<UserProfile> memberProfile(const QUuid &userID) const override
    {
        // If two profiles share an ID, the earlier one in memberList wins.
        for (const UserProfile &profile : memberList) {
            if (profile.id() == userID)
                return profile;
        }
        return std::nullopt;
    }
    std::optional<QString> linkedTaskTitle(const Message &message) const override
    {
        const auto title = taskTitlesByMessageID.constFind(message.id());
        return title == taskTitlesByMessageID.cend() ? std::nullopt : std::optional<QString>(*title);
    }
    QList<Task> tasks() const override { return taskList; }
    bool isWorkspaceManager() const override { return manager; }
    std::optional<ChatDeepLinkFocusTarget> pendingChatDeepLinkFocusTarget() const override { return focusTarget; }
    void clearPendingChatDeepLinkFocus() override
    {
        ++focusClears;
        focusTarget.reset();
    }
    ConversationRepository &conversationRepository() override { return m_engineHost.conversationRepository(); }
    UploadService &uploadService() override { return m_engineHost.uploadService(); }
    void showToast(const ChatToast &toast) override { toasts.append(toast); }
    bool isMutatingWorkspaceAdmin() const override { return mutatingAdmin; }
    void setMutatingWorkspaceAdmin(bool mutating) override
    {
        mutatingAdmin = mutating;
        mutatingChanges.append(mutating);
    }
    void setWorkspaceAdminErrorMessage(std::optional<QString> message) override { adminError = std::move(message); }
    QCoro::Task<bool> loadWorkspace(std::optional<QUuid> workspaceID, bool, bool) override
    {
        // The two flags are ignored, and the load reports success without changing the selected
        // workspace.
        workspaceLoads.append(workspaceID);
        co_return true;
    }
    QCoro::Task<bool> loadWorkspaceAdminData(QUuid workspaceID) override
    {
        adminDataLoads.append(workspaceID);
        co_return true;
    }

private:
    // Held by reference, so the engine host must outlive this object.
    FakeChatHost &m_engineHost;
};

// The default ID is new at each call, so pass one when a member must match a message author or the
// current user.
inline UserProfile profile(const QString &displayName, const QString &handle, QUuid id = QUuid::createUuid())
{
    return UserProfile(id, displayName, handle, QString(), QString(), QString(), QString(), true);
}

} // namespace kavlo::test
