#pragma once
//! What the workspace administration sheet's model is given: administration, channel archiving and
//! the conversations it lists, what it reads and runs beyond them, and the notice that any of that
//! changed.

#include "KavloFeatures/Shared/ToastState.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace kavlo {

class ChatChannelArchive;
class ConversationListModel;
class WorkspaceAdministration;

//! The parts the administration sheet reads; the archive and the conversations may be missing (the
//! channel lists then show nothing).
struct WorkspaceAdministrationParts {
    WorkspaceAdministration *administration = nullptr;
    ChatChannelArchive *channelArchive = nullptr;
    ConversationListModel *conversations = nullptr;
};

// The application model makes one for the window; QML hands it to the sheet's model
// (`AdministrationSheetModel.context`), and tests fake it. Every call comes from the main thread.
class WorkspaceAdministrationContext : public QObject {
    Q_OBJECT

public:
    explicit WorkspaceAdministrationContext(WorkspaceAdministrationParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const WorkspaceAdministrationParts &parts() const noexcept { return m_parts; }

    //! The signed-in user, whose member row is marked "You"; none while signed out.
    [[nodiscard]] virtual std::optional<QUuid> currentUserID() const = 0;
    //! Shows the window's toast (the copy toasts).
    virtual void showToast(const ToastState &toast) = 0;

signals:
    //! The signed-in user changed.
    void changed();

private:
    WorkspaceAdministrationParts m_parts;
};

} // namespace kavlo
