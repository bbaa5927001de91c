/*
 * Builds the delegate and the model, and looks up a model through the focused window's appModel
 * property.
 */
#include "KavloApp/KavloMacApp.h"

#include <QGuiApplication>
#include <QWindow>

namespace kavlo {

KavloMacApp::KavloMacApp(PushRelay &relay)
    : m_appDelegate(relay)
    , m_model(KavloAppModel::systemDefault())
{
}

KavloAppModel *FocusedValues::kavloAppModel()
{
    QWindow *window = QGuiApplication::focusWindow();
    // A missing property or an object of another type also gives null.
    return window ? qobject_cast<KavloAppModel *>(window->property("appModel").value<QObject *>()) : nullptr;
}

} // namespace kavlo
