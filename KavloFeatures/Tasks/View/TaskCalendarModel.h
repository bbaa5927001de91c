#pragma once
//! The calendar layout's day groups as a list model: one entry per due day, then the undated tasks.

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloFeatures/Tasks/View/TaskLayoutRowModel.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <QVariantMap>

#include <memory>

namespace kavlo {

// Each entry is one group: its title ("key") and its rows ("rows", a task row model of that day's
// tasks whose "taskId", "title", "meta" and "trailing" are the texts a calendar row shows). A change
// announces only what it changes: a day that comes or goes is inserted or removed as an entry, and
// within a day a task that comes, goes, moves or changes what its row shows is told by the day's
// own rows, so the view keeps its place and redraws only the rows a change touches. Another zone or
// locale writes every date anew: one reset.
class TaskCalendarModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        keyRole = Qt::UserRole + 1,
        rowsRole,
    };
    Q_ENUM(Role)

    explicit TaskCalendarModel(QObject *parent = nullptr);
    ~TaskCalendarModel() override;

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
        //! The local day; invalid for the undated tasks, which come last.
        QDate day;
        QString key;
        //! A child of the model; a group that goes has it deleted once the view has let go of it.
        TaskLayoutRowModel *rows = nullptr;
    };
    [[nodiscard]] Group makeGroup(const TaskDateGroup &day, const QList<Project> &projects);
    static void release(Group &group);

    QList<Group> m_groups;
    QTimeZone m_zone;
    QLocale m_locale;
    bool m_hasPresentation = false;
};

} // namespace kavlo
