#pragma once
//! What archiving and restoring a channel share with the workspace administration: its one busy
//! flag, its error line and the reload of its data.

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

// Every call comes from the main thread. The administration side owns this state; the channel
// archive is the only chat part that reads or changes it.
class ChatChannelArchiveHost {
public:
    ChatChannelArchiveHost() = default;
    virtual ~ChatChannelArchiveHost() = default;
    Q_DISABLE_COPY_MOVE(ChatChannelArchiveHost)

    //! One administration change at a time: set while any of them runs.
    [[nodiscard]] virtual bool isMutatingWorkspaceAdmin() const = 0;
    virtual void setMutatingWorkspaceAdmin(bool mutating) = 0;
    virtual void setWorkspaceAdminErrorMessage(std::optional<QString> message) = 0;
    virtual QCoro::Task<bool> loadWorkspaceAdminData(QUuid workspaceID) = 0;
};

} // namespace kavlo
