#pragma once
//! The dashboard's view of its context: the values gathered into the snapshot QML reads, and the
//! one operation behind each control.

#include "KavloFeatures/Dashboard/Model/DashboardScreenContext.h"
#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"
#include "KavloFeatures/Dashboard/View/DashboardDateTexts.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kavlo {

//! The dashboard's inputs read from its context; `dates` writes the due dates and activity times (it
//! must outlive the inputs).
[[nodiscard]] DashboardInputs dashboardInputs(const DashboardScreenContext &context, const DashboardDateTexts &dates);

// Derives the snapshot once per event-loop turn after the context reports a change, and announces
// it only when it differs. It lives as long as the shell, while its view is built each time the
// dashboard comes on screen: the view says so (`appeared`, `disappeared`), and each appearance fetches
// the workspace's members again, so a member who joined while another screen showed is listed. Opening a notification
// runs in a task this object owns, so it outlives the row that started it. Not final: QML derives its element wrapper
// from it.
class DashboardScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavlo::DashboardScreenContext *context READ context WRITE setContext NOTIFY contextChanged)
    //! A context is set; without one the snapshot is the empty workspace's.
    Q_PROPERTY(bool isReady READ isReady NOTIFY contextChanged)
    Q_PROPERTY(QVariantMap snapshot READ snapshot NOTIFY snapshotChanged)

public:
    explicit DashboardScreenModel(QObject *parent = nullptr);
    ~DashboardScreenModel() override;

    [[nodiscard]] DashboardScreenContext *context() const;
    void setContext(DashboardScreenContext *context);
    [[nodiscard]] bool isReady() const { return !m_context.isNull(); }
    [[nodiscard]] QVariantMap snapshot() const { return m_snapshot; }

    Q_INVOKABLE void openTasks();
    Q_INVOKABLE void openChatFromDashboard();
    Q_INVOKABLE void selectTask(const QString &taskID);
    Q_INVOKABLE void openTaskSource(const QString &taskID);
    Q_INVOKABLE void selectConversation(const QString &conversationID);
    Q_INVOKABLE void openNotification(const QString &notificationID);

    //! The dashboard came on screen (its view is built each time it does): the members are fetched
    //! again, and again for each workspace selected while it shows.
    Q_INVOKABLE void appeared();
    //! The dashboard left the screen: a workspace selected meanwhile fetches nothing until it shows.
    Q_INVOKABLE void disappeared();

    //! Derives now instead of on the next turn.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void scheduleRefresh();

signals:
    void contextChanged();
    void snapshotChanged();

private:
    void refreshMembersIfWorkspaceChanged();
    //! The date texts of the user's locale and zone, kept until either changes.
    [[nodiscard]] const DashboardDateTexts &dateTexts(const QLocale &locale, const QTimeZone &timeZone);

    QPointer<DashboardScreenContext> m_context;
    QList<QMetaObject::Connection> m_connections;
    QVariantMap m_snapshot;
    std::unique_ptr<DashboardDateTexts> m_dateTexts;
    bool m_refreshScheduled = false;
    std::optional<QUuid> m_refreshedWorkspaceID;
    bool m_hasRefreshedMembers = false;
    //! Views on screen now.
    int m_shownViews = 0;
};

} // namespace kavlo
