/*
 * Archives and restores channels. Both public methods lead to start, which checks that a change
 * may begin and hands startGuardedMutation the busy switch, the request, and the steps for success
 * and failure. Success leaves the channel if it was open, reloads the workspace and then the
 * administration data, and ends with a toast; failure stores the message and shows it.
 */
#include "KavloFeatures/Chat/View/ChatChannelArchive.h"

#include "KavloCore/Async/GuardedMutation.h"
#include "KavloCore/Services/ConversationRepository.h"

#include <QPointer>

namespace kavlo {

ChatChannelArchive::ChatChannelArchive(ChatEngine &engine, ChatComposerState &composer, ChatViewHost &host,
    ChatChannelArchiveHost &administration, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_composer(composer)
    , m_host(host)
    , m_administration(administration)
{
}

void ChatChannelArchive::archiveChannel(const QUuid &channelID)
{
    start(channelID, true);
}

void ChatChannelArchive::restoreArchivedChannel(const QUuid &channelID)
{
    start(channelID, false);
}

void ChatChannelArchive::start(QUuid channelID, bool archiving)
{
    const std::optional<QUuid> selectedWorkspace = m_host.selectedWorkspaceID();
    // The busy flag belongs to the administration host, so an administration change already under
    // way there also blocks this one. A refused call returns silently.
    if (!selectedWorkspace || !canManageChannelArchive() || m_administration.isMutatingWorkspaceAdmin())
        return;
    // Fixed for the whole operation: the request and the administration reload stay with this
    // workspace even if the user selects another while they run.
    const QUuid workspaceID = *selectedWorkspace;
    const QString symbol = archiving ? QStringLiteral("archivebox") : QStringLiteral("arrow.uturn.backward.circle");
    startGuardedMutation(
        m_tasks, *this,
        { [](ChatChannelArchive &archive, bool on) { archive.m_administration.setMutatingWorkspaceAdmin(on); } },
        // The repository of the moment of the call, not of the request.
        [host = &m_host, channelID, workspaceID, archiving] {
            ConversationRepository &repository = host->conversationRepository();
            return archiving ? repository.archiveChannel(channelID, workspaceID)
                             : repository.restoreChannel(channelID, workspaceID);
        },
        [channelID, workspaceID, archiving, symbol](
            QPointer<ChatChannelArchive> self, Conversation changed) -> QCoro::Task<void> {
            // The selection is read after the request, since the user may have moved on meanwhile.
            // Restoring does not change what is open.
            if (archiving && self->m_host.selectedConversationID() == channelID) {
                self->m_composer.clearTypingState(channelID);
                self->m_engine.closeThread();
                self->m_host.selectDashboard();
            }
            // The workspace selected now: a user who switched meanwhile gets the new one reloaded.
            const std::optional<QUuid> selectedWorkspace = self->m_host.selectedWorkspaceID();
            (void)co_await self->m_host.loadWorkspace(selectedWorkspace, false, false);
            // Each reload may outlast this object, so self is tested again after both before its
            // members are used.
            if (!self)
                co_return;
            (void)co_await self->m_administration.loadWorkspaceAdminData(workspaceID);
            if (!self)
                co_return;
            // Named from the conversation the request returned, so the toast does not depend on
            // the channel being in the reloaded lists.
            const QString name = self->m_host.displayName(changed);
            self->m_host.showToast(archiving
                    ? ToastState::after(QStringLiteral("Channel archived"),
                        name + QStringLiteral(" moved to archived channels."), symbol, std::chrono::seconds(4))
                    : ToastState::after(QStringLiteral("Channel restored"), name + QStringLiteral(" is active again."),
                        symbol, std::chrono::seconds(4)));
        },
        [archiving, symbol](ChatChannelArchive &archive, const QString &message) {
            // The message is kept for the administration screen as well as shown, since the toast
            // goes away after eight seconds.
            archive.m_administration.setWorkspaceAdminErrorMessage(message);
            archive.m_host.showToast(ToastState::after(
                archiving ? QStringLiteral("Unable to archive channel") : QStringLiteral("Unable to restore channel"),
                message, symbol, std::chrono::seconds(8)));
        });
    // Clears the message of an earlier failure when a new attempt starts. The early return above
    // leaves it in place.
    m_administration.setWorkspaceAdminErrorMessage(std::nullopt);
}

} // namespace kavlo
