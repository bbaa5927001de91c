#include "KavloFeatures/Chat/Screen/ChatScrollScheduler.h"

#include "KavloCore/Async/NextTurn.h"

#include <QCoreApplication>
#include <QTimer>

namespace kavlo {

ChatScrollScheduler::~ChatScrollScheduler() = default;

void EventLoopChatScrollScheduler::post(std::function<void()> work)
{
    detail::runOnNextTurn(std::move(work));
}

void EventLoopChatScrollScheduler::postAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    auto *const application = QCoreApplication::instance();
    if (!application)
        return;
    // The precise timer: a focus retry waits its 120 ms without the coarse timer's slack.
    QTimer::singleShot(delay, Qt::PreciseTimer, application, std::move(work));
}

} // namespace kavlo
