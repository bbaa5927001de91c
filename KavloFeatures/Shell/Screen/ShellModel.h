#pragma once
//! The window's view of the application model: the values the shell, gates, sidebar and menus show,
//! in forms QML reads, and the one model operation behind each of their controls.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloFeatures/Administration/View/WorkspaceAdministrationContext.h"
#include "KavloFeatures/Administration/View/WorkspaceSetupContext.h"
#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Dashboard/Model/DashboardScreenContext.h"
#include "KavloFeatures/Settings/View/SettingsScreenContext.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Shell/Screen/MenuCommandRules.h"
#include "KavloFeatures/Shell/Screen/ShellGates.h"
#include "KavloFeatures/Shell/Screen/SidebarRows.h"
#include "KavloFeatures/Shell/View/ShellContext.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <QFlags>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

// The model keeps the design's value types (optionals, UUIDs, lists of domain values); QML reads
// strings, numbers and maps. This object converts once per change of the model and keeps no state of
// its own: every control calls straight through to the model, and every rule it shows comes from the
// tested presenters (ShellGates, MenuCommandRules, SidebarRowPresentation, SidebarDensity).
//
// The derived values fall into groups; each model signal recomputes only the groups that read what it
// announces, and each group has its own notification, sent only when a value in it changed, so a
// model change re-evaluates just the bindings that read what it changed (`stateChanged` follows
// whenever any of them did). The sidebar's rows are a list model of their own (`sidebarRows`), told
// only what changed, so an event that changes one conversation redraws one row and one that moves it
// up its group moves one row. Not final: QML derives its element wrapper from it.
class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the screen models and sheets are given, from the application model: a context per
    // screen or family of sheets, and the toast.
    Q_PROPERTY(kavlo::ChatScreenContext *chatContext READ chatContext NOTIFY modelChanged)
    Q_PROPERTY(kavlo::DashboardScreenContext *dashboardContext READ dashboardContext NOTIFY modelChanged)
    Q_PROPERTY(kavlo::TasksScreenContext *tasksContext READ tasksContext NOTIFY modelChanged)
    Q_PROPERTY(kavlo::SettingsScreenContext *settingsContext READ settingsContext NOTIFY modelChanged)
    Q_PROPERTY(
        kavlo::WorkspaceAdministrationContext *administrationContext READ administrationContext NOTIFY modelChanged)
    Q_PROPERTY(kavlo::WorkspaceSetupContext *workspaceSetupContext READ workspaceSetupContext NOTIFY modelChanged)
    Q_PROPERTY(kavlo::ToastSink *toasts READ toasts NOTIFY modelChanged)
    Q_PROPERTY(QString rootContent READ rootContent NOTIFY rootContentChanged)
    Q_PROPERTY(QString appPhase READ appPhase NOTIFY appPhaseChanged)
    Q_PROPERTY(QVariantMap authenticationGate READ authenticationGate NOTIFY authenticationGateChanged)
    Q_PROPERTY(QVariantMap failureGate READ failureGate NOTIFY failureGateChanged)
    Q_PROPERTY(QVariantMap sidebar READ sidebar NOTIFY sidebarChanged)
    Q_PROPERTY(QVariantMap density READ density NOTIFY densityChanged)
    Q_PROPERTY(QVariantMap menuEnabled READ menuEnabled NOTIFY menuEnabledChanged)
    Q_PROPERTY(QVariantList menuCommands READ menuCommands CONSTANT)
    Q_PROPERTY(QVariantList workspaceItems READ workspaceItems NOTIFY workspaceItemsChanged)
    Q_PROPERTY(int workspacePickerIndex READ workspacePickerIndex NOTIFY workspaceItemsChanged)
    Q_PROPERTY(bool compactSidebarEnabled READ compactSidebarEnabled NOTIFY densityChanged)
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QString authenticationMode READ authenticationMode NOTIFY authenticationFieldsChanged)
    Q_PROPERTY(QString authEmail READ authEmail WRITE setAuthEmail NOTIFY authenticationFieldsChanged)
    Q_PROPERTY(QString authPassword READ authPassword WRITE setAuthPassword NOTIFY authenticationFieldsChanged)
    Q_PROPERTY(QString authPasswordConfirmation READ authPasswordConfirmation WRITE setAuthPasswordConfirmation NOTIFY
            authenticationFieldsChanged)
    Q_PROPERTY(QString authConfirmationLink READ authConfirmationLink WRITE setAuthConfirmationLink NOTIFY
            authenticationFieldsChanged)
    Q_PROPERTY(kavlo::SidebarRows *sidebarRows READ sidebarRows CONSTANT)

public:
    //! The groups of derived values, each recomputed and announced as one.
    enum class Value : unsigned {
        rootContent = 1U << 0,
        appPhase = 1U << 1,
        authenticationGate = 1U << 2,
        failureGate = 1U << 3,
        sidebar = 1U << 4, //!< with the sidebar's rows
        density = 1U << 5,
        menuEnabled = 1U << 6,
        workspaceItems = 1U << 7,
        selection = 1U << 8,
        authenticationFields = 1U << 9,
    };
    Q_DECLARE_FLAGS(Values, Value)
    static constexpr Values allValues = Values(0x3ff);

    //! The groups that read what a signal of the model (or of its conversation list) announces: the
    //! groups that signal recomputes. None for a signal that nothing here reads.
    [[nodiscard]] static Values valuesFollowing(const QMetaMethod &modelSignal);

    explicit ShellModel(QObject *parent = nullptr);
    ~ShellModel() override;

    //! The program gives the window's shell the application model's context for it; QML never sees
    //! the model.
    [[nodiscard]] ShellContext *context() const { return m_context.data(); }
    void setContext(ShellContext *context);

    // Null without a model.
    [[nodiscard]] ChatScreenContext *chatContext() const;
    [[nodiscard]] DashboardScreenContext *dashboardContext() const;
    [[nodiscard]] TasksScreenContext *tasksContext() const;
    [[nodiscard]] SettingsScreenContext *settingsContext() const;
    [[nodiscard]] WorkspaceAdministrationContext *administrationContext() const;
    [[nodiscard]] WorkspaceSetupContext *workspaceSetupContext() const;
    [[nodiscard]] ToastSink *toasts() const;

    [[nodiscard]] QString rootContent() const { return m_rootContent; }
    [[nodiscard]] QString appPhase() const { return m_appPhase; }
    [[nodiscard]] QVariantMap authenticationGate() const { return m_authenticationGate; }
    [[nodiscard]] QVariantMap failureGate() const { return m_failureGate; }
    [[nodiscard]] QVariantMap sidebar() const { return m_sidebar; }
    [[nodiscard]] QVariantMap density() const { return m_density; }
    [[nodiscard]] QVariantMap menuEnabled() const { return m_menuEnabled; }
    [[nodiscard]] QVariantList menuCommands() const;
    [[nodiscard]] QVariantList workspaceItems() const { return m_workspaceItems; }
    [[nodiscard]] int workspacePickerIndex() const { return m_workspacePickerIndex; }
    [[nodiscard]] bool compactSidebarEnabled() const { return m_compactSidebarEnabled; }
    [[nodiscard]] QString selection() const { return m_selection; }
    [[nodiscard]] QString authenticationMode() const { return m_authenticationMode; }
    [[nodiscard]] QString authEmail() const { return m_authEmail; }
    [[nodiscard]] QString authPassword() const { return m_authPassword; }
    [[nodiscard]] QString authPasswordConfirmation() const { return m_authPasswordConfirmation; }
    [[nodiscard]] QString authConfirmationLink() const { return m_authConfirmationLink; }
    void setAuthEmail(const QString &value);
    void setAuthPassword(const QString &value);
    void setAuthPasswordConfirmation(const QString &value);
    void setAuthConfirmationLink(const QString &value);
    [[nodiscard]] SidebarRows *sidebarRows() { return &m_sidebarRows; }

    //! What the menu rules read of the model; `hasModel` is false without one.
    [[nodiscard]] MenuCommandInputs menuCommandInputs() const;
    [[nodiscard]] AuthenticationGateInputs authenticationGateInputs() const;

    // The controls' actions. Each calls one model operation; the model checks its own rules again.
    Q_INVOKABLE void chooseAuthenticationMode(const QString &mode);
    Q_INVOKABLE void submitAuthentication();
    Q_INVOKABLE void usePastedConfirmationLink();
    Q_INVOKABLE void resendConfirmation();
    //! The preview switch of every gate: acts only while the preview fallback is still allowed.
    Q_INVOKABLE void openPreviewData();
    Q_INVOKABLE void retryBootstrap();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void switchWorkspace(const QString &workspaceID);
    Q_INVOKABLE void navigateToDashboard();
    Q_INVOKABLE void navigateToTasks();
    Q_INVOKABLE void navigateToSettings();
    Q_INVOKABLE void presentNewChannelComposer();
    Q_INVOKABLE void presentNewDirectMessageComposer();
    Q_INVOKABLE void selectConversation(const QString &conversationID);
    //! What the sidebar row `row` of `sidebarRows` does: a screen shown, a sheet presented or a
    //! conversation selected; nothing for a row that does not act.
    Q_INVOKABLE void activateSidebarRow(int row);
    //! Runs a menu command by its id; nothing without a model or for an unknown id.
    Q_INVOKABLE void performMenuCommand(const QString &commandID);

signals:
    void modelChanged();
    //! After any of the groups below changed.
    void stateChanged();
    void rootContentChanged();
    void appPhaseChanged();
    void authenticationGateChanged();
    void failureGateChanged();
    void sidebarChanged();
    //! `density` and `compactSidebarEnabled`.
    void densityChanged();
    void menuEnabledChanged();
    //! `workspaceItems` and `workspacePickerIndex`.
    void workspaceItemsChanged();
    void selectionChanged();
    //! The authentication mode and the four fields of the authentication gate.
    void authenticationFieldsChanged();
    //! A destination chosen away from the screens (a notification, a search result, a push route)
    //! is shown: the screen puts the keys on the item it opened.
    void destinationOpened();

private:
    //! Recomputes the given groups, then announces those that changed.
    void recompute(Values values);
    //! The sidebar's values and rows; true when a sidebar value changed.
    bool recomputeSidebar(const std::optional<Workspace> &selectedWorkspace);
    [[nodiscard]] bool canCreateChannels() const;

    //! The sidebar's conversation rows and what they were made from: a change of anything else (a
    //! task, the workspace's name, a setting) makes none of them again.
    struct SidebarConversationRows {
        QList<Conversation> conversations;
        QHash<QUuid, UserProfile> members;
        std::optional<QUuid> userID;
        std::optional<QUuid> selectedConversation;
        QList<SidebarListRow> channels;
        QList<SidebarListRow> directMessages;
    };

    QPointer<ShellContext> m_context;
    QList<QMetaObject::Connection> m_connections;
    SidebarRows m_sidebarRows;
    SidebarConversationRows m_sidebarConversationRows;
    QString m_rootContent;
    QString m_appPhase;
    QVariantMap m_authenticationGate;
    QVariantMap m_failureGate;
    QVariantMap m_sidebar;
    QVariantMap m_density;
    QVariantMap m_menuEnabled;
    QVariantList m_workspaceItems;
    int m_workspacePickerIndex = -1;
    bool m_compactSidebarEnabled = false;
    QString m_selection;
    QString m_authenticationMode;
    QString m_authEmail;
    QString m_authPassword;
    QString m_authPasswordConfirmation;
    QString m_authConfirmationLink;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ShellModel::Values)

} // namespace kavlo
