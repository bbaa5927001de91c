#pragma once
//! The application model's types as QML names them (module Kavlo.Model), so screens declare typed
//! inputs the QML compiler and qmllint check.

#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/AppModel/Settings/SettingsScreenState.h"
#include "KavloFeatures/AppModel/TaskScreens/TasksScreenState.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace kavlo {

// Screens receive these objects from the program or from a screen model and never create one.

struct KavloAppModelForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::KavloAppModel)
    QML_NAMED_ELEMENT(KavloAppModel)
    QML_UNCREATABLE("The program makes the application model and hands it to the window.")
};

struct SettingsScreenStateForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::SettingsScreenState)
    QML_NAMED_ELEMENT(SettingsScreenState)
    QML_UNCREATABLE("SettingsScreenBinding makes the settings views' state.")
};

struct TasksScreenStateForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::TasksScreenState)
    QML_NAMED_ELEMENT(TasksScreenState)
    QML_UNCREATABLE("TasksScreenBinding makes the task views' state.")
};

} // namespace kavlo
