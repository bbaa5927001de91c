#pragma once
//! The dashboard's view of the application model: the model's values gathered into the snapshot
//! QML reads, and the one model operation behind each control.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloFeatures/Dashboard/Screen/DashboardSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kavlo {

class KavloAppModel;

//! The dashboard's inputs read from the application model; `now` measures "due soon".
[[nodiscard]] DashboardInputs dashboardInputs(
    const KavloAppModel &model, Timestamp now, const QTimeZone &timeZone, const QLocale &locale);

// Derives the snapshot once per event-loop turn after the model reports a change, and announces
// it only when it differs. Opening a notification runs in a task this object owns, so it outlives
// the row that started it.
// Not final: QML derives its element wrapper from it.
class DashboardScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavlo::KavloAppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    //! An application model is set; without one the snapshot is the empty workspace's.
    Q_PROPERTY(bool isReady READ isReady NOTIFY appModelChanged)
    Q_PROPERTY(QVariantMap snapshot READ snapshot NOTIFY snapshotChanged)

public:
    explicit DashboardScreenModel(QObject *parent = nullptr);
    ~DashboardScreenModel() override;

    [[nodiscard]] KavloAppModel *appModel() const;
    void setAppModel(KavloAppModel *model);
    [[nodiscard]] bool isReady() const { return !m_model.isNull(); }
    [[nodiscard]] QVariantMap snapshot() const { return m_snapshot; }
    //! The time the due-soon tile measures from; the system time unless a test sets it.
    void setNow(std::function<Timestamp()> now);

    Q_INVOKABLE void openTasks();
    Q_INVOKABLE void openChatFromDashboard();
    Q_INVOKABLE void selectTask(const QString &taskID);
    Q_INVOKABLE void openTaskSource(const QString &taskID);
    Q_INVOKABLE void selectConversation(const QString &conversationID);
    Q_INVOKABLE void openNotification(const QString &notificationID);

    //! Derives now instead of on the next turn.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void scheduleRefresh();

signals:
    void appModelChanged();
    void snapshotChanged();

private:
    void refreshMembersIfWorkspaceChanged();

    QPointer<KavloAppModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    std::function<Timestamp()> m_now;
    QVariantMap m_snapshot;
    bool m_refreshScheduled = false;
    std::optional<QUuid> m_refreshedWorkspaceID;
    bool m_hasRefreshedMembers = false;
};

} // namespace kavlo
