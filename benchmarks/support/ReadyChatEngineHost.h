#pragma once
//! The rest of the model as a benchmark's chat engine needs it: a workspace in the ready phase, its
//! user signed in, no conversation open, the conversations the benchmark's repository; nothing else
//! is uploaded, counted, shown or reloaded.

#include "KavloFeatures/Chat/Model/ChatEngineHost.h"
#include "tests/support/IdleServices.h"

#include <QUuid>

namespace kavlo::bench {

class ReadyChatEngineHost final : public ChatEngineHost {
public:
    ReadyChatEngineHost(QUuid workspace, QUuid user, ConversationRepository &conversations)
        : m_workspace(workspace)
        , m_user(user)
        , m_conversations(conversations)
    {
    }

    KavloAppPhase appPhase() const override { return KavloAppPhase::ready; }
    std::optional<QUuid> selectedWorkspaceID() const override { return m_workspace; }
    std::optional<QUuid> currentUserID() const override { return m_user; }
    std::optional<QUuid> selectedConversationID() const override { return std::nullopt; }
    void selectDashboard() override { }
    ConversationRepository &conversationRepository() override { return m_conversations; }
    UploadService &uploadService() override { return m_uploads; }
    KavloTelemetry &telemetry() override { return m_telemetry; }
    void showToast(const ToastState &) override { }
    QCoro::Task<bool> reloadWorkspace(std::optional<QUuid>) override { co_return false; }
    bool hasUnreadNotification(const SearchResultDestination &, const QUuid &) const override { return false; }
    void markNotificationsReadLocally(const SearchResultDestination &, const QUuid &) override { }
    QCoro::Task<void> syncNotificationReadState(SearchResultDestination, QUuid, bool) override { co_return; }
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &) override { return {}; }

private:
    QUuid m_workspace;
    QUuid m_user;
    ConversationRepository &m_conversations;
    test::IdleUploadService m_uploads;
    NoOpKavloTelemetry m_telemetry;
};

} // namespace kavlo::bench
