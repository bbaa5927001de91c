#pragma once
//! Connects the tasks screen, inspector and editor sheet to the application model's task side.

#include "KavloFeatures/Tasks/View/TasksScreenState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kavlo {

class KavloAppModel;
class TasksController;

// Given the application model, makes the screens' TasksScreenState over the model's task side
// (`tasksController()`) and a context over the model itself. Without a model `state` is null and the
// screens show nothing of their own.
//
// Attachment transfers started through it belong to the model (one transfer part per model, made on
// first use), so they outlive the screen.
// Not final: QML derives its element wrapper from it.
class TasksScreenBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavlo::KavloAppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(kavlo::TasksScreenState *state READ state NOTIFY stateChanged)

public:
    explicit TasksScreenBinding(QObject *parent = nullptr);
    ~TasksScreenBinding() override;

    [[nodiscard]] KavloAppModel *appModel() const;
    void setAppModel(KavloAppModel *model);
    [[nodiscard]] TasksScreenState *state() const { return m_state.get(); }

signals:
    void appModelChanged();
    void stateChanged();

private:
    class Context;

    QPointer<KavloAppModel> m_model;
    std::unique_ptr<Context> m_context;
    std::unique_ptr<TasksScreenState> m_state;
};

} // namespace kavlo
