#pragma once
//! What a tasks screen model is given from QML: the task side and the context over the rest of the
//! model, with the notice that the context's values changed.

#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <QObject>

namespace kavlo {

class TasksController;

// The application model makes one for the window; QML hands it to each tasks screen model
// (`TasksScreenModel.source`): the tasks screen's and the task editor sheet's.
class TasksScreenSource : public QObject {
    Q_OBJECT

public:
    TasksScreenSource(TasksController &tasks, TasksScreenContext &context, QObject *parent = nullptr)
        : QObject(parent)
        , m_tasks(tasks)
        , m_context(context)
    {
    }

    [[nodiscard]] TasksController &tasks() const noexcept { return m_tasks; }
    [[nodiscard]] TasksScreenContext &context() const noexcept { return m_context; }

signals:
    //! The context's values changed: the workspace, members, capabilities or the stream's pause.
    void contextChanged();

private:
    TasksController &m_tasks;
    TasksScreenContext &m_context;
};

} // namespace kavlo
