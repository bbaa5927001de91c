#pragma once
//! The tasks of a layout as a list model: every task, or the tasks of one board lane.

#include "KavloCore/Domain/Task.h"
#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace kavlo {

// A plain store (the tasks in model order and an index by id) behind the views' list model. A new
// list announces only what changed: rows whose task changed are updated in place, and a few tasks
// added or removed (a task moving between board lanes) are inserted or removed as rows, so the
// delegates on screen stay and the view keeps its position. A reordering, or a list that is
// mostly new, resets the model.
class TaskLayoutRowModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        idRole = Qt::UserRole + 1,
        titleRole,
        detailRole,
        statusTitleRole,
        priorityTitleRole,
        attachmentCountRole,
        //! The abbreviated due date, or an invalid value (undefined in QML) for an undated task.
        dueTextRole,
        //! The assignee's display name, or "Unassigned".
        assigneeNameRole,
        //! What a card says after its title (TasksScreenPresenter::cardDescription).
        spokenDescriptionRole,
    };
    Q_ENUM(Role)

    //! With a status, the model holds only the tasks of that status (one board lane).
    explicit TaskLayoutRowModel(std::optional<TaskStatus> status = std::nullopt, QObject *parent = nullptr);

    void setTasks(const QList<Task> &tasks);
    //! What the due and assignee texts are made from; a change updates those texts in every row.
    void setPresentation(MembersByID membersByID, QTimeZone zone, QLocale locale);

    [[nodiscard]] const QList<Task> &tasks() const noexcept { return m_tasks; }
    //! The row of a task, -1 when the model does not hold it.
    [[nodiscard]] int rowOf(const QUuid &id) const;
    //! The row of the task whose id is `taskID` (UUID text in either letter case, as the screens
    //! hand ids around): where a layout puts the keys for a task a navigation opened. -1 when the
    //! model does not hold it, or the text names no task.
    [[nodiscard]] Q_INVOKABLE int rowOfTask(const QString &taskID) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void rebuildIndex();

    std::optional<TaskStatus> m_status;
    QList<Task> m_tasks;
    QHash<QUuid, int> m_rowByID;
    MembersByID m_membersByID;
    QTimeZone m_zone = userTimeZone();
    QLocale m_locale;
};

} // namespace kavlo
