#pragma once
//! The tasks of a layout as a list model: every task, the tasks of one board lane, or of one
//! calendar day.

#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Foundation/UserTimeZone.h"
#include "KavloFeatures/Shared/ValueListModel.h"
#include "KavloFeatures/Tasks/View/TasksScreenPresenter.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace kavlo {

// The tasks in model order (and an index by id) behind the views' list model. A new list announces
// only what changed (the list model's keyed comparison), as a row shows it: a row whose task changed
// in what it draws (its title, detail, status, priority, attachments, due text or assignee) is
// updated with those roles, and one changed elsewhere only is not; tasks added or removed are
// inserted or removed in runs of rows; a task that moved is moved, or, when many did, the rows are
// reordered in one layout change. The delegates on screen stay and the view keeps its position. Only a first fill, a
// list emptied, one with nothing in common with this one or with more than a few dozen separate runs of rows coming and
// going resets the model. The whole list (no status) is held as the caller's own, shared until either changes, so it
// costs no copy, and a list shared with the one held is known unchanged at once.
class TaskLayoutRowModel final : public ValueListModel<Task> {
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
        //! A calendar row's meta line: the project's name (TasksScreenPresenter::calendarRowMeta).
        metaRole,
        //! A calendar row's trailing text: the due text, or "No date".
        trailingRole,
    };
    Q_ENUM(Role)

    //! With a status, the model holds only the tasks of that status (one board lane).
    explicit TaskLayoutRowModel(std::optional<TaskStatus> status = std::nullopt, QObject *parent = nullptr);

    void setTasks(const QList<Task> &tasks);
    //! What the due and assignee texts are made from; a change updates those texts in every row.
    void setPresentation(MembersByID membersByID, QTimeZone zone, QLocale locale);
    //! The projects the meta lines name; a change of a name the rows show updates those lines.
    void setProjects(const QList<Project> &projects);

    [[nodiscard]] const QList<Task> &tasks() const noexcept { return values(); }
    //! The row of a task, -1 when the model does not hold it.
    [[nodiscard]] int rowOf(const QUuid &id) const;
    //! The row of the task whose id is `taskID` (UUID text in either letter case, as the screens
    //! hand ids around): where a layout puts the keys for a task a navigation opened. -1 when the
    //! model does not hold it, or the text names no task.
    [[nodiscard]] Q_INVOKABLE int rowOfTask(const QString &taskID) const;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    [[nodiscard]] QUuid rowID(const Task &task) const override { return task.id(); }
    [[nodiscard]] QVariant value(const Task &task, int role) const override;
    [[nodiscard]] bool resetsFor(const ListChange &change) const override;
    [[nodiscard]] qsizetype mostRowsMovedOneByOne() const override;
    //! What a row shows of its task, field by field: none when it draws the same.
    [[nodiscard]] std::optional<QList<int>> changedRoles(const Task &shown, const Task &next) const override;

private:
    void rebuildIndex() const;

    std::optional<TaskStatus> m_status;
    mutable QHash<QUuid, int> m_rowByID;
    mutable bool m_indexIsStale = false;
    [[nodiscard]] QString metaOf(const Task &task) const;

    MembersByID m_membersByID;
    QTimeZone m_zone = userTimeZone();
    QLocale m_locale;
    QList<Project> m_projects;
    QHash<QUuid, QString> m_projectNames;
};

} // namespace kavlo
