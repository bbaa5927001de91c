/*
 * Passes activation changes on as its own signal, whether they come from the running application
 * or from a direct call of `setApplicationState`.
 */
#include "KavloFeatures/Shell/Screen/ApplicationStateSource.h"

#include <QGuiApplication>

namespace kavlo {

ApplicationStateSource::ApplicationStateSource(QObject *parent)
    : QObject(parent)
{
    // Looked up once, here: an application object created later is not picked up.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ApplicationStateSource::setApplicationState);
    }
}

void ApplicationStateSource::setApplicationState(Qt::ApplicationState state)
{
    emit applicationStateChanged(state);
}

} // namespace kavlo
