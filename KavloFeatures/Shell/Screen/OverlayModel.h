#pragma once
//! The window-wide layers' view of the application model: the toolbar, the toast, the search and
//! notifications presentations, the setup gate's account values, and which task sheets are shown.
//! The sheets themselves take their contexts from the shell.

#include "KavloCore/Async/TaskHandle.h"
#include "KavloFeatures/Notifications/Model/NotificationListModel.h"
#include "KavloFeatures/Shell/Screen/ApplicationStateSource.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("KavloFeatures/Search/Model/SearchResultsModel.h")

namespace kavlo {

class SearchResultsModel;
class ShellContext;

// Like ShellModel, this converts the model's values for QML and keeps no state of its own; every
// control calls one model operation. It also owns the root view's two change handlers:
// - a change of the search query (never its first value) schedules a search refresh, but only while
//   the search panel is shown, so typing refreshes once after the last keystroke and closing the
//   search (which hides the panel before it empties the query) refreshes nothing;
// - the application becoming active reloads the open workspace's projects.
// Not final: QML derives its element wrapper from it.
class OverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    //! The window's shell: the overlays show its application model.
    Q_PROPERTY(kavlo::ShellModel *shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(QVariantList toolbarItems READ toolbarItems NOTIFY stateChanged)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap toast READ toast NOTIFY stateChanged)
    Q_PROPERTY(bool isSearchPresented READ isSearchPresented NOTIFY stateChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY stateChanged)
    Q_PROPERTY(kavlo::SearchResultsModel *searchResults READ searchResults NOTIFY modelChanged)
    Q_PROPERTY(int searchResultCount READ searchResultCount NOTIFY stateChanged)
    Q_PROPERTY(
        bool isNotificationsPresented READ isNotificationsPresented WRITE setNotificationsPresented NOTIFY stateChanged)
    //! The unread notifications as rows ("notificationID", "title", "body", ...), unread first as the
    //! list orders them: a change inserts, removes or moves the rows it touches.
    Q_PROPERTY(QAbstractItemModel *unreadNotificationRows READ unreadNotificationRows CONSTANT)
    Q_PROPERTY(int unreadNotificationCount READ unreadNotificationCount NOTIFY stateChanged)
    Q_PROPERTY(bool hasNotificationPause READ hasNotificationPause NOTIFY stateChanged)
    Q_PROPERTY(QString notificationPauseDetail READ notificationPauseDetail NOTIFY stateChanged)
    Q_PROPERTY(QString selectedWorkspaceName READ selectedWorkspaceName NOTIFY stateChanged)
    //! Every member but the user, by name: a notice of its own, so a change of anything else reads
    //! none of them again.
    Q_PROPERTY(QVariantList directMessageCandidates READ directMessageCandidates NOTIFY directMessageCandidatesChanged)
    //! The setup gate's account box and ways out: profileName, profileEmail, accountEmail (the
    //! signed-in user's), canSignOut, canOpenPreview.
    Q_PROPERTY(QVariantMap setupGate READ setupGate NOTIFY stateChanged)
    //! The task side presents its editor sheet, or the project management card.
    Q_PROPERTY(bool isTaskEditorPresented READ isTaskEditorPresented NOTIFY stateChanged)
    Q_PROPERTY(bool isProjectManagementPresented READ isProjectManagementPresented NOTIFY stateChanged)

public:
    explicit OverlayModel(QObject *parent = nullptr);
    ~OverlayModel() override;

    [[nodiscard]] ShellModel *shell() const { return m_shell.data(); }
    //! Shows the shell's application model, and the one it is given later.
    void setShell(ShellModel *shell);
    [[nodiscard]] ShellContext *context() const;
    //! Shows this context of the application model (tests, and `setShell`).
    void setContext(ShellContext *context);
    //! Where application activation comes from; the running application unless a test gives one.
    void setApplicationStateSource(ApplicationStateSource *source);

    [[nodiscard]] QVariantList toolbarItems() const { return m_toolbarItems; }
    [[nodiscard]] bool hasToast() const { return !m_toast.isEmpty(); }
    [[nodiscard]] QVariantMap toast() const { return m_toast; }
    [[nodiscard]] bool isSearchPresented() const { return m_isSearchPresented; }
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    [[nodiscard]] SearchResultsModel *searchResults() const;
    [[nodiscard]] int searchResultCount() const { return m_searchResultCount; }
    [[nodiscard]] bool isNotificationsPresented() const { return m_isNotificationsPresented; }
    void setNotificationsPresented(bool presented);
    [[nodiscard]] QAbstractItemModel *unreadNotificationRows() { return &m_unreadNotificationRows; }
    [[nodiscard]] int unreadNotificationCount() const { return int(m_unreadNotificationRows.size()); }
    [[nodiscard]] bool hasNotificationPause() const { return m_hasNotificationPause; }
    [[nodiscard]] QString notificationPauseDetail() const { return m_notificationPauseDetail; }
    [[nodiscard]] QString selectedWorkspaceName() const { return m_selectedWorkspaceName; }
    [[nodiscard]] QVariantList directMessageCandidates() const { return m_directMessageCandidates; }
    [[nodiscard]] QVariantMap setupGate() const { return m_setupGate; }
    [[nodiscard]] bool isTaskEditorPresented() const { return m_isTaskEditorPresented; }
    [[nodiscard]] bool isProjectManagementPresented() const { return m_isProjectManagementPresented; }

    //! A toolbar button by its action: "presentSearch" or "toggleNotifications".
    Q_INVOKABLE void performToolbarAction(const QString &action);
    Q_INVOKABLE void dismissToast();
    //! Whether the toast's card holds the keys or the pointer: its time stands still meanwhile.
    Q_INVOKABLE void holdToast(bool held);
    Q_INVOKABLE void dismissSearch();
    //! Opens the destination of the search result in `row` of the results.
    Q_INVOKABLE void openSearchResult(int row);
    Q_INVOKABLE void openNotification(const QString &notificationID);
    Q_INVOKABLE void markNotificationsRead();
    Q_INVOKABLE void retryNotificationLiveUpdates();
    //! The project management backdrop and Escape: hides the card, then resets the editor.
    Q_INVOKABLE void dismissProjectManagement();

    //! The root view's handler for the application's state.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void shellChanged();
    void modelChanged();
    void stateChanged();
    void directMessageCandidatesChanged();

private:
    void refresh();
    void searchQueryChanged();
    void navigate(SearchResultDestination destination, QUuid workspaceID);

    QPointer<ShellModel> m_shell;
    QMetaObject::Connection m_shellConnection;
    QPointer<ShellContext> m_context;
    QList<QMetaObject::Connection> m_connections;
    ApplicationStateSource m_systemApplicationState;
    QMetaObject::Connection m_applicationStateConnection;
    TaskHandle m_navigation;
    QVariantList m_toolbarItems;
    QVariantMap m_toast;
    bool m_isSearchPresented = false;
    QString m_searchQuery;
    int m_searchResultCount = 0;
    bool m_isNotificationsPresented = false;
    NotificationListModel m_unreadNotificationRows;
    bool m_hasNotificationPause = false;
    QString m_notificationPauseDetail;
    QString m_selectedWorkspaceName;
    QVariantList m_directMessageCandidates;
    //! What the candidates above were made from (shared, not copied).
    QList<UserProfile> m_directMessageCandidateProfiles;
    QVariantMap m_setupGate;
    bool m_isTaskEditorPresented = false;
    bool m_isProjectManagementPresented = false;
};

} // namespace kavlo
