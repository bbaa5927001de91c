/*
 * Archives and restores channels through the repository, then brings the host's view up to date.
 * Both entry points pass through begin(), which claims the host's shared admin-mutation flag, and
 * then start run() as a task. run() reports a failure or reloads the workspace and its admin data,
 * and releases the flag as the last step of either path. Since this object can go away during a
 * wait, a guard is checked before members are used again.
 */
#include "KavloFeatures/AppModel/ChatView/ChatChannelArchive.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Services/ConversationRepository.h"

#include <QPointer>

namespace kavlo {

namespace {

QString describe(const std::exception &error)
{
    if (const auto *kavloError = dynamic_cast<const KavloError *>(&error))
        return kavloError->description();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

ChatChannelArchive::ChatChannelArchive(ChatEngine &engine, ChatComposer &composer, ChatViewHost &host, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_composer(composer)
    , m_host(host)
{
}

std::optional<QUuid> ChatChannelArchive::begin()
{
    const std::optional<QUuid> workspaceID = m_host.selectedWorkspaceID();
    // A mutation already under way makes the request a silent no-op, so two changes do not
    // overlap.
    if (!workspaceID || !canManageChannelArchive() || m_host.isMutatingWorkspaceAdmin())
        return std::nullopt;
    // Set before the task starts, so a second call made before run() gets its turn is already
    // refused.
    m_host.setMutatingWorkspaceAdmin(true);
    m_host.setWorkspaceAdminErrorMessage(std::nullopt);
    return workspaceID;
}

void ChatChannelArchive::archiveChannel(const QUuid &channelID)
{
    if (const std::optional<QUuid> workspaceID = begin()) {
        const QUuid workspace = *workspaceID;
        m_tasks.start([this, channelID, workspace](std::stop_token) { return run(channelID, workspace, true); });
    }
}

void ChatChannelArchive::restoreArchivedChannel(const QUuid &channelID)
{
    if (const std::optional<QUuid> workspaceID = begin()) {
        const QUuid workspace = *workspaceID;
        m_tasks.start([this, channelID, workspace](std::stop_token) { return run(channelID, workspace, false); });
    }
}

// The ids are taken by value so that the coroutine keeps its own copies across the waits.
QCoro::Task<void> ChatChannelArchive::run(QUuid channelID, QUuid workspaceID, bool archiving)
{
    QPointer<ChatChannelArchive> guard(this);
    const QString symbol = archiving ? QStringLiteral("archivebox") : QStringLiteral("arrow.uturn.backward.circle");
    std::optional<Conversation> changed;
    try {
        ConversationRepository &repository = m_host.conversationRepository();
        if (archiving)
            changed = co_await repository.archiveChannel(channelID, workspaceID);
        else
            changed = co_await repository.restoreChannel(channelID, workspaceID);
    } catch (const CancellationError &) {
        // Passed on to the task, so a cancellation shows neither an error message nor a toast.
        throw;
    } catch (const std::exception &error) {
        // The failure may arrive after this object is gone; `m_host` is then out of reach.
        if (!guard)
            co_return;
        const QString detail = describe(error);
        m_host.setWorkspaceAdminErrorMessage(detail);
        m_host.showToast(ToastState::after(
            archiving ? QStringLiteral("Unable to archive channel") : QStringLiteral("Unable to restore channel"),
            detail, symbol, std::chrono::seconds(8)));
        m_host.setMutatingWorkspaceAdmin(false);
        co_return;
    }
    if (!guard)
        co_return;
    // An archived channel that is still open is left before the reload; a restore, or archiving
    // another channel, keeps the selection.
    if (archiving && m_host.selectedConversationID() == channelID) {
        m_composer.clearTypingState(channelID);
        m_engine.closeThread();
        m_host.selectDashboard();
    }
    // The workspace selected now: a user who switched meanwhile gets the new one reloaded.
    const std::optional<QUuid> selectedWorkspace = m_host.selectedWorkspaceID();
    (void)co_await m_host.loadWorkspace(selectedWorkspace, false, false);
    // The admin data below is loaded for the workspace the change was made in, even if the
    // selection has moved on.
    if (!guard)
        co_return;
    (void)co_await m_host.loadWorkspaceAdminData(workspaceID);
    if (!guard)
        co_return;
    // `changed` holds a value here, because each catch block above leaves the function.
    const QString name = m_host.displayName(*changed);
    m_host.showToast(archiving ? ToastState::after(QStringLiteral("Channel archived"),
                         name + QStringLiteral(" moved to archived channels."), symbol, std::chrono::seconds(4))
                               : ToastState::after(QStringLiteral("Channel restored"),
                                   name + QStringLiteral(" is active again."), symbol, std::chrono::seconds(4)));
    // Released only after both reloads, so further admin changes wait until the lists are fresh.
    m_host.setMutatingWorkspaceAdmin(false);
}

} // namespace kavlo
