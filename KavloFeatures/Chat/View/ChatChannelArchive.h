#pragma once
//! Archiving and restoring channels from the administration sheet.

#include "KavloCore/Async/TaskScope.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatChannelArchiveHost.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Chat/View/ChatViewHost.h"

#include <QObject>

namespace kavlo {

// Owners and admins only, one administration change at a time (the administration's busy flag). The local
// lists are never edited here: the archived channel leaves, and the restored one returns, through
// the full reload of the workspace and its administration data that follows a success.
class ChatChannelArchive final : public QObject {
    Q_OBJECT

public:
    ChatChannelArchive(ChatEngine &engine, ChatComposerState &composer, ChatViewHost &host,
        ChatChannelArchiveHost &administration, QObject *parent = nullptr);

    [[nodiscard]] bool canManageChannelArchive() const { return m_host.isWorkspaceManager(); }
    void archiveChannel(const QUuid &channelID);
    void restoreArchivedChannel(const QUuid &channelID);

private:
    void start(QUuid channelID, bool archiving);

    ChatEngine &m_engine;
    ChatComposerState &m_composer;
    ChatViewHost &m_host;
    ChatChannelArchiveHost &m_administration;
    TaskScope m_tasks;
};

} // namespace kavlo
