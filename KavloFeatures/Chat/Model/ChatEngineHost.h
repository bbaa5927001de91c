#pragma once
//! What the chat engine needs from the rest of the application model, in one small interface the
//! model implements (and tests fake).

#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloFeatures/Chat/Model/PendingComposerAttachmentDraft.h"
#include "KavloFeatures/Shared/LiveUpdatesHost.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <chrono>
#include <exception>
#include <optional>

namespace kavlo {

class BackendReachability;
class ConversationRepository;
class UploadService;

// Every call comes from the main thread. Repositories are read when an operation starts, so an
// operation keeps using the container that was current when it began. The phase, the open
// workspace, the telemetry and the toast come from `LiveUpdatesHost`, which the chat stream uses.
class ChatEngineHost : public LiveUpdatesHost {
public:
    ChatEngineHost() = default;
    ~ChatEngineHost() override = default;
    Q_DISABLE_COPY_MOVE(ChatEngineHost)

    // Session and selection.
    [[nodiscard]] virtual std::optional<QUuid> currentUserID() const = 0;
    //! The conversation of the sidebar selection, when the selection is one.
    [[nodiscard]] virtual std::optional<QUuid> selectedConversationID() const = 0;
    //! The selected conversation went away: select the dashboard.
    virtual void selectDashboard() = 0;

    // The services of the current container (never null).
    [[nodiscard]] virtual ConversationRepository &conversationRepository() = 0;
    [[nodiscard]] virtual UploadService &uploadService() = 0;
    //! Where every request of the backend's services answered with a success status is told (the
    //! live client core's), or null where nothing goes over a network. Read once, as the engine is
    //! made.
    [[nodiscard]] virtual BackendReachability *backendReachability() { return nullptr; }

    // The rest of the model.
    //! Reloads a workspace without committing the selection and without deferring (an empty id
    //! clears the workspace state); resolves to whether a snapshot was installed.
    virtual QCoro::Task<bool> reloadWorkspace(std::optional<QUuid> workspaceID) = 0;
    [[nodiscard]] virtual bool hasUnreadNotification(
        const SearchResultDestination &destination, const QUuid &workspaceID) const = 0;
    virtual void markNotificationsReadLocally(const SearchResultDestination &destination, const QUuid &workspaceID) = 0;
    //! Tells the backend that the destination's notifications are read (the notification read
    //! marks); awaited before the conversation's read mark counts as done.
    virtual QCoro::Task<void> syncNotificationReadState(
        SearchResultDestination destination, QUuid workspaceID, bool shouldShowToast)
        = 0;
    //! A conversation was removed: end the user's own typing there, drop its composer text and
    //! return its staged files (the engine deletes them with the sends' files).
    virtual QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &conversationID) = 0;
    //! Deletes staged copies off the main thread, ignoring failures. The default removes the files
    //! on the global thread pool.
    virtual void deleteStagedFiles(const QList<PendingComposerAttachmentDraft> &drafts);
};

} // namespace kavlo
