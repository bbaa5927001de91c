#pragma once
//! The open workspace's tasks, in presentation order once changed locally.

#include "KavloCore/Domain/Task.h"
#include "KavloFeatures/Shared/ValueListModel.h"

namespace kavlo {

// A workspace load installs the tasks in the backend's order; the presentation order (due date,
// then most recent update, then id) applies from the first local change on. A local upsert or
// removal of a sorted list is one insert, one move (plus the row's change) or one removal, its row
// found by its place among the others rather than by sorting them again.
class TaskListModel final : public ValueListModel<Task> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        TitleRole,
        DetailRole,
        StatusRole, // raw value
        StatusTitleRole,
        StatusSymbolRole,
        PriorityRole, // raw value
        ProjectIDRole,
        AssigneeIDRole,
        DueDateRole, // microseconds since 1970, absent without a due date
        AttachmentCountRole,
        SubtaskCountRole,
        CompletedSubtaskCountRole,
        IsDoneRole,
    };

    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

    //! Replaces the whole list as given (a snapshot), in one reset.
    void install(QList<Task> tasks);
    //! Replaces the task with the same id, or adds it, and sorts.
    void upsert(const Task &task);
    //! Removes every task with the id and sorts the rest.
    void remove(const QUuid &taskID);
    //! Sorts the list in place, moving rows.
    void sortForPresentation();

protected:
    QUuid rowID(const Task &task) const override { return task.id(); }
    QVariant value(const Task &task, int role) const override;

private:
    //! The rows stand in presentation order (from the first local change since an install).
    bool m_inPresentationOrder = false;
};

} // namespace kavlo
