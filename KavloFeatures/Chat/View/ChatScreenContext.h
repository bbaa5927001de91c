#pragma once
//! What the chat screen's model is given: the chat view parts, what it reads and runs beyond them,
//! and the notice of changes the parts do not report.

#include "KavloCore/Domain/Conversation.h"
#include "KavloFeatures/Shared/ToastState.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

namespace kavlo {

class ChatAttachmentDownloads;
class ChatComposerState;
class ChatEngine;
class ChatMessageRowListModel;
class ChatScreenState;
class ChatSheets;
class ChatTimelineRenderer;

//! The chat view parts one screen model presents; all but the downloads and the sheets are needed.
struct ChatScreenParts {
    ChatEngine *engine = nullptr;
    ChatScreenState *screenState = nullptr;
    ChatComposerState *composer = nullptr;
    ChatTimelineRenderer *renderer = nullptr;
    ChatMessageRowListModel *timelineRows = nullptr;
    ChatMessageRowListModel *threadRows = nullptr;
    ChatAttachmentDownloads *downloads = nullptr;
    ChatSheets *sheets = nullptr;
};

// The application model makes one for the window's chat screen; QML hands it to the screen model
// (`ChatScreenModel.context`) and to the channel and direct-message sheets' model. The parts are
// fixed for its life. Beyond them the screen needs the role rule, names, toasts, the search and task
// sides, and handing a link to the system: the application model answers in the window; tests
// record the calls.
class ChatScreenContext : public QObject {
    Q_OBJECT

public:
    explicit ChatScreenContext(ChatScreenParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const ChatScreenParts &parts() const noexcept { return m_parts; }

    //! The owner or admin rule of the selected workspace's membership.
    [[nodiscard]] virtual bool isWorkspaceManager() const = 0;
    //! The name the app shows for a conversation (a direct message is named after its people).
    [[nodiscard]] virtual QString displayName(const Conversation &conversation) const = 0;
    virtual void showToast(const ToastState &toast) = 0;
    [[nodiscard]] virtual bool supportsWorkspaceSearch() const = 0;
    [[nodiscard]] virtual bool canCreateTaskFromMessage() const = 0;
    virtual void presentSearch() = 0;
    virtual void selectTask(const QUuid &taskID) = 0;
    virtual void presentTaskEditorFromMessage(const QUuid &messageID) = 0;
    //! Hands a link (an attachment's signed address) to the system to open.
    virtual void openURL(const QUrl &url) = 0;

signals:
    //! Something the screen shows changed that the parts do not report: the selection, members,
    //! tasks, memberships, projects, a focus target, the stream's pause, the mode or phase.
    void changed();

private:
    ChatScreenParts m_parts;
};

} // namespace kavlo
