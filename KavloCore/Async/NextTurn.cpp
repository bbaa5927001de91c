#include "KavloCore/Async/NextTurn.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kavlo::detail {

void runOnNextTurn(std::function<void()> work)
{
    auto *const application = QCoreApplication::instance();
    if (!application) {
        // Before the application object exists or after it is gone there is no next turn; the
        // work is dropped, as queued work is when the application object is destroyed.
        qWarning("kavlo::detail::runOnNextTurn: no QCoreApplication, work dropped");
        return;
    }
    // The application object as context: it lives on the main thread, where all of Kavlo's async
    // code runs, and queued work dies with it instead of running against a torn-down program.
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace kavlo::detail
