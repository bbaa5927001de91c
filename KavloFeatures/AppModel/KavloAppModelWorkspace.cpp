// Loading a workspace into the model (WorkspaceSnapshotInstaller puts it into the parts) and taking
// it out again.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/AppModel/KavloAppModelChatHost.h"
#include "KavloFeatures/AppModel/KavloAppModelParts.h"

#include <QPointer>
#include <QScopeGuard>

namespace kavlo {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// MARK: Loading

QCoro::Task<bool> KavloAppModel::loadWorkspace(std::optional<QUuid> workspaceID, bool commitSelectionOnSuccess,
    bool deferHeavyHydration, std::stop_token stopToken)
{
    if (!workspaceID) {
        m_snapshotInstaller->clear();
        co_return false;
    }
    QPointer<KavloAppModel> self(this);
    const QUuid id = *workspaceID;
    const int token = ++m_reloadGeneration;
    // The start clears the invite access; the end, whichever way the load goes, tells the open
    // administration sheet to fetch again what the load cleared.
    const auto loadEnded = qScopeGuard([administration = QPointer(m_workspaceAdministration.get()),
                                           load = m_workspaceAdministration->workspaceLoadStarted()] {
        if (administration)
            administration->workspaceLoadEnded(load);
    });
    m_hydration->cancel();
    const QMap<QString, QString> properties { { QStringLiteral("workspace_id"), lowercaseUUIDString(id) },
        { QStringLiteral("commit_selection"), flag(commitSelectionOnSuccess) },
        { QStringLiteral("deferred_hydration"), flag(deferHeavyHydration) } };

    std::optional<WorkspaceSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        // Started in a statement of its own, then awaited (no temporaries in the awaiting statement).
        // The conversation on screen is the selection as it is once the list is known.
        const auto shownConversation = [self]() -> std::optional<QUuid> {
            if (!self)
                throw CancellationError();
            return self->m_selection.conversationID();
        };
        // A copy of a message the load reads is what the backend holds after every copy heard by now.
        const quint64 readBegan = m_chat->readBegins();
        QCoro::Task<WorkspaceSnapshot> loading = deferHeavyHydration
            ? WorkspaceSnapshotLoader::primarySnapshot(m_services, id, shownConversation, stopToken)
            : WorkspaceSnapshotLoader::fullSnapshot(m_services, id, stopToken);
        snapshot = co_await std::move(loading);
        snapshot->messagesReadBegan = readBegan;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_reloadGeneration != token || stopToken.stop_requested())
        co_return false;
    if (!commitSelectionOnSuccess && m_selectedWorkspaceID != id)
        co_return false;
    if (failure) {
        const QString description = failureDescription(failure, somethingWentWrong);
        setBootstrapErrorMessage(description);
        m_toasts->setToast(ToastState::persistent(
            QStringLiteral("Workspace reload failed"), description, QStringLiteral("rectangle.3.group")));
        m_telemetry->captureFailure(failure, QStringLiteral("workspace_load_failed"), properties);
        co_return false;
    }
    if (commitSelectionOnSuccess)
        setSelectedWorkspaceID(id);
    m_snapshotInstaller->install(*snapshot);
    setBootstrapErrorMessage(std::nullopt);
    if (deferHeavyHydration)
        m_hydration->start(id, token);
    m_telemetry->track(QStringLiteral("workspace_load_succeeded"), properties);
    co_return true;
}

// MARK: Clearing

void KavloAppModel::clearWorkspaceData(bool clearIdentity)
{
    m_snapshotInstaller->clear();
    if (!clearIdentity)
        return;
    m_routing->clearRoutes();
    setCurrentUser(std::nullopt);
    m_workspaceAdministration->rebuildMemberIndex();
    m_profileForm->clear();
    m_workspaceSetup->resetWorkspaceSetupState(true);
}

void KavloAppModel::dismissTransientChrome()
{
    m_search->dismissSearch();
    setIsNotificationsPresented(false);
    m_chatSheets->dismissChatComposer();
}

} // namespace kavlo
