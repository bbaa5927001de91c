// The chat screens' side of the model: how the view parts follow the selection, the workspace and
// the task list, and the lookups they share with the screens.

#include "KavloFeatures/AppModel/KavloAppModelChatViewHost.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QNetworkAccessManager>

namespace kavlo {

void KavloAppModel::connectChatViewParts()
{
    // The composer's text and send button read the selected conversation's draft and files.
    connect(m_chatComposer.get(), &ChatComposerState::composerDraftsChanged, this, &KavloAppModel::composerTextChanged);
    connect(m_chatComposer.get(), &ChatComposerState::composerAttachmentDraftsChanged, this,
        &KavloAppModel::composerTextChanged);
    // The one place the row lists learn that the selection moved (the thread's rows follow the open
    // thread themselves).
    connect(this, &KavloAppModel::selectionChanged, this, [this] {
        m_timelineRows->selectionChanged();
        m_threadRows->selectionChanged();
        emit composerTextChanged();
    });
    // The segment caches keep only messages some timeline still holds.
    connect(m_chat->conversations(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_chatTimeline) // not while the model goes
            m_chatTimeline->pruneMessagePresentationCaches();
    });
    // Rows show their linked task's title: a changed task list renders again only the rows whose
    // title may differ (a task moving between lanes changes none).
    connect(m_tasksController.get(), &TasksController::tasksChanged, this, [this] {
        const LinkedTaskTitleChanges changes = m_chatViewHost->takeLinkedTaskTitleChanges();
        if (!changes.isEmpty())
            m_chatTimeline->markMessageRowsDirty(
                [&changes](const Message &message) { return changes.affects(message); });
    });
}

void KavloAppModel::chatViewWorkspaceInstalled()
{
    // Own typing stops without telling the backend (the new snapshot knows nobody is typing);
    // drafts and staged files stay with their conversations.
    m_chatComposer->workspaceInstalled();
    m_chatTimeline->resetForWorkspace();
    m_timelineRows->selectionChanged();
    m_threadRows->selectionChanged();
}

void KavloAppModel::chatViewWorkspaceCleared()
{
    m_chatComposer->workspaceCleared();
    m_chatSheets->workspaceCleared();
    m_chatTimeline->resetForWorkspace();
    m_timelineRows->selectionChanged();
    m_threadRows->selectionChanged();
}

void KavloAppModel::setAttachmentNetwork(std::shared_ptr<QNetworkAccessManager> network)
{
    if (!network)
        return;
    m_attachmentNetwork = std::move(network);
    m_chatDownloads->setNetwork(*m_attachmentNetwork);
}

} // namespace kavlo
