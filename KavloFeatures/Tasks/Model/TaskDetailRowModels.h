/*
 * Declares three list models over plain value rows, each a thin subclass of ValueListModel. The
 * base is given the row type and calls back through two overrides: rowID() names the row's
 * identity and value() reads one role from it. The inherited constructors are reused as they are,
 * since the subclasses hold no state of their own.
 */
#pragma once
//! The selected task's attachment rows, activity rows, and the task editor's subtask lines.

#include "KavloFeatures/Shared/ValueListModel.h"
#include "KavloFeatures/Tasks/Model/TaskEditorTypes.h"
#include "KavloFeatures/Tasks/Model/TaskRenderedRows.h"

namespace kavlo {

class TaskAttachmentRowsModel final : public ValueListModel<TaskRenderedAttachment> {
public:
    enum Roles {
        // Numbering starts just above Qt::UserRole, which keeps these roles apart from Qt's
        // built-in ones such as Qt::DisplayRole.
        IDRole = Qt::UserRole + 1,
        SymbolRole,
        TitleRole,
        DetailRole,
        CanOpenRole,
    };
    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const TaskRenderedAttachment &row) const override { return row.id; }
    QVariant value(const TaskRenderedAttachment &row, int role) const override;
};

class TaskActivityRowsModel final : public ValueListModel<TaskRenderedActivityEntry> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        ActorNameRole,
        ActionTextRole,
        TimestampTextRole,
    };
    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    // Identity is the entry's id alone, so two entries with the same text remain different rows.
    QUuid rowID(const TaskRenderedActivityEntry &row) const override { return row.id; }
    QVariant value(const TaskRenderedActivityEntry &row, int role) const override;
};

// Typing into a line changes that one row, so its text field keeps its focus.
class SubtaskLinesModel final : public ValueListModel<TaskEditorSubtaskDraft> {
public:
    enum Roles {
        IDRole = Qt::UserRole + 1,
        TitleRole,
        IsDoneRole,
    };
    using ValueListModel::ValueListModel;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QUuid rowID(const TaskEditorSubtaskDraft &line) const override { return line.id; }
    QVariant value(const TaskEditorSubtaskDraft &line, int role) const override;
};

} // namespace kavlo
