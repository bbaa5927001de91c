#include "KavloApp/KavloDesktopApp.h"

#include "KavloFeatures/AppModel/KavloAppModelShellContext.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"

#include <QGuiApplication>
#include <QWindow>

namespace kavlo {

KavloDesktopApp::KavloDesktopApp(PushRelay &relay)
    : m_appDelegate(relay)
    , m_model(KavloAppModel::systemDefault(serviceDependencies()))
{
}

KavloLiveServiceDependencies KavloDesktopApp::serviceDependencies()
{
    KavloLiveServiceDependencies dependencies;
    // A window in the background needs no reconciliation of its chat every few seconds; the
    // realtime channel keeps delivering, and the first tick after it comes back reconciles.
    dependencies.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    return dependencies;
}

KavloAppModel *FocusedValues::kavloAppModel()
{
    QWindow *window = QGuiApplication::focusWindow();
    const auto *shell = window ? qobject_cast<ShellModel *>(window->property("shell").value<QObject *>()) : nullptr;
    const auto *context = shell ? qobject_cast<KavloAppModelShellContext *>(shell->context()) : nullptr;
    return context ? &context->model() : nullptr;
}

} // namespace kavlo
