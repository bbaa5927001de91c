/*
 * Gathers what the window's overlays show (toolbar, toast, search, notifications, setup gate,
 * sheets) from the current ShellContext into cached values. A change in the context or one of its
 * parts calls `refresh`, which reads all of them again, stores them and only then emits its
 * signals. User actions go the other way, as thin calls into the context, and their effect comes
 * back through `refresh`. `setShell` and `setContext` choose the context; it is held by a guarded
 * pointer, and the actions do nothing without one.
 */
#include "KavloFeatures/Shell/Screen/OverlayModel.h"

#include "KavloCore/Domain/NotificationItem.h"
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/View/ChatScreenState.h"
#include "KavloFeatures/Search/Model/SearchResultsModel.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shared/PropertyUpdate.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Shell/View/ShellContext.h"
#include "KavloFeatures/Shell/View/ToolbarPresenter.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"

namespace kavlo {

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

OverlayModel::OverlayModel(QObject *parent)
    : QObject(parent)
{
    // There is no context yet, so this `refresh` gives the cached values their empty form; the
    // application's state is followed from the start.
    setApplicationStateSource(&m_systemApplicationState);
    refresh();
}

OverlayModel::~OverlayModel()
{
    // The navigation task captures the context and not this model, so it has to be stopped here by
    // its handle.
    m_navigation.cancel();
}

void OverlayModel::setShell(ShellModel *shell)
{
    if (shell == m_shell)
        return;
    // On the first call the handle is still empty, and disconnecting an empty handle does nothing.
    disconnect(m_shellConnection);
    m_shell = shell;
    if (shell)
        m_shellConnection = connect(shell, &ShellModel::modelChanged, this, [this] { setContext(m_shell->context()); });
    // Comes before `shellChanged`, so whoever hears that signal already finds the new shell's
    // context here.
    setContext(shell ? shell->context() : nullptr);
    emit shellChanged();
}

ShellContext *OverlayModel::context() const
{
    return m_context.data();
}

void OverlayModel::setContext(ShellContext *context)
{
    if (context == m_context)
        return;
    // This model can outlive a context, and one left connected would go on calling `refresh`. The
    // handles are kept because the connections lead to several different senders.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // A navigation still running belongs to the context being left.
    m_navigation.cancel();
    m_context = context;
    if (context) {
        // The overlays read the application model, its search panel and the profile drafts' name
        // and address (the setup gate's account box).
        m_connections.append(connect(context, &ShellContext::changed, this, &OverlayModel::refresh));
        WorkspaceSearch *search = context->parts().workspaceSearch;
        // The braces compile only while the signals listed have the same parameter types, since
        // the loop variable has one type. A signal with other parameters needs its own connect;
        // the same goes for the two loops below.
        for (const auto signal : { &WorkspaceSearch::searchQueryChanged, &WorkspaceSearch::isSearchPresentedChanged })
            m_connections.append(connect(search, signal, this, &OverlayModel::refresh));
        TasksController *tasks = context->parts().tasksController;
        for (const auto signal :
            { &TasksController::taskEditorStateChanged, &TasksController::projectEditorStateChanged })
            m_connections.append(connect(tasks, signal, this, &OverlayModel::refresh));
        ProfileDraftForm *drafts = context->parts().profileDraftForm;
        for (const auto signal :
            { &ProfileDraftForm::profileDisplayNameChanged, &ProfileDraftForm::profileEmailChanged })
            m_connections.append(connect(drafts, signal, this, &OverlayModel::refresh));
        // A second connection to the query signal. Slots run in the order they were connected, so
        // `refresh` has stored the new query before this one schedules a search.
        m_connections.append(connect(context->parts().workspaceSearch, &WorkspaceSearch::searchQueryChanged, this,
            &OverlayModel::searchQueryChanged));
        QAbstractItemModel *results = context->parts().workspaceSearch->searchResults();
        // Of the result list only the number of rows is cached here, so edits inside a row need no
        // connection.
        m_connections.append(connect(results, &QAbstractItemModel::modelReset, this, &OverlayModel::refresh));
        m_connections.append(connect(results, &QAbstractItemModel::rowsInserted, this, &OverlayModel::refresh));
        m_connections.append(connect(results, &QAbstractItemModel::rowsRemoved, this, &OverlayModel::refresh));
        // Queued so that `refresh` runs from the event loop, after the context's destruction is
        // over. The guarded pointer is null by then, and the values fall back to their empty form.
        m_connections.append(connect(context, &QObject::destroyed, this, &OverlayModel::refresh, Qt::QueuedConnection));
    }
    // First the signal for what is read straight from the context, such as `context()` and
    // `searchResults()`; the cached values follow in `refresh`, which announces them itself.
    emit modelChanged();
    refresh();
}

void OverlayModel::setApplicationStateSource(ApplicationStateSource *source)
{
    disconnect(m_applicationStateConnection);
    // Null means going back to the real application, so there is always a source connected.
    if (!source)
        source = &m_systemApplicationState;
    m_applicationStateConnection = connect(
        source, &ApplicationStateSource::applicationStateChanged, this, &OverlayModel::applicationStateChanged);
}

SearchResultsModel *OverlayModel::searchResults() const
{
    return m_context ? m_context->parts().workspaceSearch->searchResults() : nullptr;
}

void OverlayModel::refresh()
{
    const ShellContext *m = m_context;
    bool changed = false;

    QVariantList toolbar;
    QList<NotificationItem> unread;
    if (m) {
        unread = m->unreadNotifications();
        for (const ToolbarItem &item : ToolbarPresenter::items(
                 m->appPhase(), m->supportsWorkspaceSearch(), m->supportsNotifications(), !unread.isEmpty())) {
            // The action names written here are the ones `performToolbarAction` compares with;
            // change them in both places.
            toolbar.append(QVariantMap {
                { QStringLiteral("action"),
                    item.action == ToolbarAction::presentSearch ? QStringLiteral("presentSearch")
                                                                : QStringLiteral("toggleNotifications") },
                { QStringLiteral("symbol"), item.symbol },
                { QStringLiteral("accessibilityLabel"), item.accessibilityLabel },
                { QStringLiteral("accessibilityHint"), item.accessibilityHint },
                { QStringLiteral("tooltip"), item.tooltip },
            });
        }
    }
    // `|=` evaluates its right side even when `changed` is already true, so every value is stored.
    // Written with `||`, the first change would keep the later values from being updated.
    changed |= storeIfChanged(m_toolbarItems, toolbar);

    QVariantMap toast;
    // The dismissal behavior is not copied: a toast with the same three texts but another delay
    // gives an equal map. Without a toast the map is empty.
    if (m && m->toast()) {
        toast = QVariantMap {
            { QStringLiteral("title"), m->toast()->title },
            { QStringLiteral("detail"), m->toast()->detail },
            { QStringLiteral("symbol"), m->toast()->symbol },
        };
    }
    changed |= storeIfChanged(m_toast, toast);

    changed |= storeIfChanged(m_isSearchPresented, m && m->parts().workspaceSearch->isSearchPresented());
    changed |= storeIfChanged(m_searchQuery, m ? m->parts().workspaceSearch->searchQuery() : QString());
    changed |= storeIfChanged(
        m_searchResultCount, m ? int(m_context->parts().workspaceSearch->searchResults()->results().size()) : 0);
    changed |= storeIfChanged(m_isNotificationsPresented, m && m->isNotificationsPresented());

    // The rows change as little as the list did: those it touched, and none while it stays.
    if (unread != m_unreadNotificationRows.values()) {
        // Views of the rows hear of changes from the row model itself, so only a new count adds to
        // `stateChanged`. Going from three unread to two counts; three replaced by another three
        // does not.
        const qsizetype unreadBefore = m_unreadNotificationRows.size();
        m_unreadNotificationRows.replaceAll(unread);
        changed |= m_unreadNotificationRows.size() != unreadBefore;
    }
    const std::optional<QString> pause = m ? m->notificationLiveUpdatesPauseDetail() : std::nullopt;
    // The flag is kept apart from the text because a pause whose detail is empty would otherwise
    // look like no pause.
    changed |= storeIfChanged(m_hasNotificationPause, pause.has_value());
    changed |= storeIfChanged(m_notificationPauseDetail, pause.value_or(QString()));

    QString workspaceName;
    // The name stays empty when nothing is selected or the selected id is not in the list.
    if (m && m->selectedWorkspaceID()) {
        for (const Workspace &workspace : m->workspaces()) {
            if (workspace.id() == *m->selectedWorkspaceID())
                workspaceName = workspace.name;
        }
    }
    changed |= storeIfChanged(m_selectedWorkspaceName, workspaceName);

    // Made again only from another list of candidates: the chat side keeps the list while the
    // members stay.
    const QList<UserProfile> profiles = m ? m->parts().chatScreen->directMessageCandidates() : QList<UserProfile>();
    bool candidatesChanged = false;
    // Compares storage, not contents, so an unchanged list costs nothing however long it is. This
    // works because the member holds a share of the list: whoever edits the other copy gets new
    // storage. An empty list always goes through, and the comparison of the built maps then
    // decides whether anything is announced.
    if (!profiles.isSharedWith(m_directMessageCandidateProfiles) || profiles.isEmpty()) {
        m_directMessageCandidateProfiles = profiles;
        QVariantList candidates;
        candidates.reserve(profiles.size());
        for (const UserProfile &profile : profiles) {
            candidates.append(QVariantMap {
                { QStringLiteral("id"), uuidText(profile.id()) },
                { QStringLiteral("displayName"), profile.displayName },
                { QStringLiteral("roleTitle"), profile.roleTitle },
            });
        }
        candidatesChanged = storeIfChanged(m_directMessageCandidates, candidates);
    }

    // `profileEmail` is the address in the draft, `accountEmail` the signed-in user's. The latter
    // is empty both without a user and for a user without an address, which
    // `SheetTexts::accountHelperText` treats alike.
    QVariantMap setup {
        { QStringLiteral("profileName"), m ? m->parts().profileDraftForm->profileDisplayName() : QString() },
        { QStringLiteral("profileEmail"), m ? m->parts().profileDraftForm->profileEmail() : QString() },
        { QStringLiteral("accountEmail"), m && m->currentUser() ? m->currentUser()->email : QString() },
        { QStringLiteral("canSignOut"), m && m->canSignOut() },
        { QStringLiteral("canOpenPreview"), m && m->canSwitchToPreviewFallback() },
    };
    changed |= storeIfChanged(m_setupGate, setup);

    // Without a context the pointer is null and both sheets count as closed.
    const TasksController *tasks = m ? m->parts().tasksController : nullptr;
    changed |= storeIfChanged(m_isTaskEditorPresented, tasks && tasks->isTaskEditorSheetPresented());
    changed |= storeIfChanged(m_isProjectManagementPresented, tasks && tasks->isProjectManagementSheetPresented());

    // Emitted after the last value is stored, so a slot that reads several of them gets one
    // consistent state.
    if (changed)
        emit stateChanged();
    // The candidates have their own signal, so a list built from them is not made again whenever a
    // toast or the query changes.
    if (candidatesChanged)
        emit directMessageCandidatesChanged();
}

void OverlayModel::searchQueryChanged()
{
    // A query that changes while the search panel is closed, for instance when it is cleared,
    // starts no search.
    if (m_context && m_context->parts().workspaceSearch->isSearchPresented())
        m_context->parts().workspaceSearch->scheduleSearchRefresh();
}

void OverlayModel::applicationStateChanged(Qt::ApplicationState state)
{
    // Only becoming active leads to a reload of the projects; the other states pass without
    // effect.
    if (state != Qt::ApplicationActive)
        return;
    // The controller checks the phase, the capability and the selection itself.
    if (m_context)
        m_context->parts().tasksController->refreshProjectsForCurrentWorkspaceIfPossible(std::nullopt);
}

void OverlayModel::setSearchQuery(const QString &query)
{
    // An equal query is not passed on, so a text field that writes back the value it was just
    // given does not set it again.
    if (m_context && m_context->parts().workspaceSearch->searchQuery() != query)
        m_context->parts().workspaceSearch->setSearchQuery(query);
}

void OverlayModel::setNotificationsPresented(bool presented)
{
    if (m_context)
        m_context->setIsNotificationsPresented(presented);
}

void OverlayModel::performToolbarAction(const QString &action)
{
    if (!m_context)
        return;
    // Any other name is ignored without a message.
    if (action == u"presentSearch")
        m_context->parts().workspaceSearch->presentSearch();
    else if (action == u"toggleNotifications")
        m_context->setIsNotificationsPresented(!m_context->isNotificationsPresented());
}

void OverlayModel::dismissToast()
{
    if (m_context)
        m_context->dismissToast();
}

void OverlayModel::holdToast(bool held)
{
    // The toast part is tested too: a context may come without one, and there is then nothing to
    // hold.
    if (m_context && m_context->parts().toasts)
        m_context->parts().toasts->setToastHeld(held);
}

void OverlayModel::dismissSearch()
{
    if (m_context)
        m_context->parts().workspaceSearch->dismissSearch();
}

void OverlayModel::navigate(SearchResultDestination destination, QUuid workspaceID)
{
    // The task captures a guarded pointer because the context may be gone by the time its body
    // runs; it then ends without navigating.
    QPointer<ShellContext> context = m_context;
    // The handle is kept in the member so that `setContext` and the destructor can cancel the
    // navigation.
    m_navigation = TaskHandle::start([context, destination, workspaceID](std::stop_token) -> QCoro::Task<void> {
        if (context)
            co_await context->navigate(destination, workspaceID);
    });
}

void OverlayModel::openSearchResult(int row)
{
    if (!m_context)
        return;
    const QList<SearchResult> &results = m_context->parts().workspaceSearch->searchResults()->results();
    // The row comes from a view and may be out of date, as the results can have changed since it
    // was drawn.
    if (row < 0 || row >= results.size())
        return;
    // Both arguments are taken by value, so the results may be replaced while the navigation is
    // still running.
    navigate(results.at(row).destination, results.at(row).workspaceID());
}

void OverlayModel::openNotification(const QString &notificationID)
{
    if (m_context)
        m_context->openNotification(notificationID);
}

void OverlayModel::markNotificationsRead()
{
    if (m_context)
        m_context->markNotificationsRead();
}

void OverlayModel::retryNotificationLiveUpdates()
{
    if (m_context)
        m_context->retryNotificationLiveUpdates();
}

void OverlayModel::dismissProjectManagement()
{
    if (m_context)
        m_context->parts().tasksController->dismissProjectManagementSheet();
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_OverlayModel.cpp"
