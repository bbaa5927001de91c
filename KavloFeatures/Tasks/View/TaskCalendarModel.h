#pragma once
//! The calendar layout's day groups as a list model: one entry per due day, then the undated tasks.

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QAbstractListModel>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

namespace kavlo {

// Each entry is one group: its title ("key") and its rows ("rows", a list of maps with "taskId",
// "title", "meta" and "trailing", the texts a calendar row shows). While the days stay the same,
// a change announces only the groups whose rows changed, so the view keeps its position.
class TaskCalendarModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        keyRole = Qt::UserRole + 1,
        rowsRole,
    };
    Q_ENUM(Role)

    explicit TaskCalendarModel(QObject *parent = nullptr);

    void setTasks(
        const QList<Task> &tasks, const QList<Project> &projects, const QTimeZone &zone, const QLocale &locale);

    //! Where the task whose id is `taskID` (UUID text in either letter case) stands: `group`, its
    //! day's entry, and `row`, its place among that day's rows; where the calendar puts the keys for
    //! a task a navigation opened. Empty when no group holds it, or the text names no task.
    [[nodiscard]] Q_INVOKABLE QVariantMap placeOfTask(const QString &taskID) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    struct Group {
        QString key;
        QVariantList rows;
    };
    QList<Group> m_groups;
};

} // namespace kavlo
