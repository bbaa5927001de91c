#pragma once
//! The application model's types as QML names them (module Kavlo.Model), so screens declare typed
//! inputs the QML compiler and qmllint check.

#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Administration/Model/WorkspaceSetup.h"
#include "KavloFeatures/Administration/View/WorkspaceAdministrationContext.h"
#include "KavloFeatures/Administration/View/WorkspaceSetupContext.h"
#include "KavloFeatures/Chat/View/ChatChannelArchive.h"
#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"
#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"
#include "KavloFeatures/Dashboard/Model/DashboardScreenContext.h"
#include "KavloFeatures/Settings/View/SettingsScreenContext.h"
#include "KavloFeatures/Shared/ToastSink.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "KavloFeatures/Tasks/View/TasksScreenContext.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqml.h>

namespace kavlo {

// Screens receive these objects from the program or from a screen model and never create one. The
// application model itself is not among them: the program hands the window a shell model, which
// gives each screen its context. The model's final list models are left out: Qt 6.4 registers a
// final class only with a default constructor it can derive from.

struct ChatScreenContextForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::ChatScreenContext)
    QML_NAMED_ELEMENT(ChatScreenContext)
    QML_UNCREATABLE("The application model makes the chat screen's context.")
};

struct DashboardScreenContextForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::DashboardScreenContext)
    QML_NAMED_ELEMENT(DashboardScreenContext)
    QML_UNCREATABLE("The application model makes the dashboard's context.")
};

struct TasksScreenContextForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::TasksScreenContext)
    QML_NAMED_ELEMENT(TasksScreenContext)
    QML_UNCREATABLE("The application model makes the tasks screens' context.")
};

struct WorkspaceAdministrationContextForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::WorkspaceAdministrationContext)
    QML_NAMED_ELEMENT(WorkspaceAdministrationContext)
    QML_UNCREATABLE("The application model makes the administration sheet's context.")
};

struct WorkspaceSetupContextForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::WorkspaceSetupContext)
    QML_NAMED_ELEMENT(WorkspaceSetupContext)
    QML_UNCREATABLE("The application model makes the setup gate's context.")
};

struct SettingsScreenContextForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::SettingsScreenContext)
    QML_NAMED_ELEMENT(SettingsScreenContext)
    QML_UNCREATABLE("The application model makes the settings screens' context.")
};

struct ToastSinkForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::ToastSink)
    QML_NAMED_ELEMENT(ToastSink)
    QML_UNCREATABLE("The application model owns the window's toast.")
};

struct TasksControllerForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::TasksController)
    QML_NAMED_ELEMENT(TasksController)
    QML_UNCREATABLE("The application model owns its task side.")
};

struct WorkspaceSetupForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::WorkspaceSetup)
    QML_NAMED_ELEMENT(WorkspaceSetup)
    QML_UNCREATABLE("The application model owns the workspace setup.")
};

struct WorkspaceAdministrationForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::WorkspaceAdministration)
    QML_NAMED_ELEMENT(WorkspaceAdministration)
    QML_UNCREATABLE("The application model owns the workspace administration.")
};

struct ChatSheetsForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::ChatSheets)
    QML_NAMED_ELEMENT(ChatSheets)
    QML_UNCREATABLE("The application model owns the chat sheets.")
};

struct ChatChannelArchiveForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::ChatChannelArchive)
    QML_NAMED_ELEMENT(ChatChannelArchive)
    QML_UNCREATABLE("The application model owns the channel archive.")
};

// The chat screen's row lists: final, but without a default constructor, so Qt registers the class
// without deriving from it.
struct ChatMessageRowListModelForeign {
    Q_GADGET
    QML_FOREIGN(kavlo::ChatMessageRowListModel)
    QML_NAMED_ELEMENT(ChatMessageRowListModel)
    QML_UNCREATABLE("The application model owns the chat's row lists.")
};

// The type of the list models the screens' models hand out as plain item models, so QML tooling
// checks what a view's `model` is given. Abstract: never created in QML.
struct QAbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace kavlo
