#include "KavloCore/Async/TaskHandle.h"

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/NextTurn.h"

#include <QDebug>

#include <typeinfo>

namespace kavlo {

struct TaskHandle::State {
    std::stop_source stopSource;
    Body body;
    bool started = false;
    bool finished = false;
};

namespace {

QCoro::Task<void> runBody(std::shared_ptr<TaskHandle::State> state)
{
    try {
        co_await state->body(state->stopSource.get_token());
    } catch (const CancellationError &) {
        // The normal end of a cancelled task.
    } catch (const std::exception &error) {
        qWarning("A task ended with an uncaught %s", typeid(error).name());
    } catch (...) {
        qWarning("A task ended with an uncaught non-standard exception");
    }
    state->finished = true;
    // Only now may the function object go: a coroutine lambda's captures live in it, not in the
    // coroutine frame, and were in use until the line above.
    state->body = nullptr;
}

} // namespace

TaskHandle::TaskHandle(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

TaskHandle TaskHandle::start(Body body)
{
    auto state = std::make_shared<State>();
    state->body = std::move(body);
    detail::runOnNextTurn([state] {
        if (state->started || state->finished)
            return; // cancelled before its turn came
        state->started = true;
        if (!state->body) {
            state->finished = true;
            return;
        }
        // Detached on purpose: QCoro frees a finished coroutine whose Task was dropped, and the
        // frame keeps `state` alive for as long as the body runs.
        runBody(state);
    });
    return TaskHandle(std::move(state));
}

void TaskHandle::cancel() const
{
    if (!m_state)
        return;
    if (!m_state->started && !m_state->finished) {
        m_state->finished = true;
        // Release the captures now rather than at the (dropped) turn.
        m_state->body = nullptr;
    }
    m_state->stopSource.request_stop();
}

bool TaskHandle::isCancelled() const
{
    return m_state && m_state->stopSource.stop_requested();
}

bool TaskHandle::isFinished() const
{
    return !m_state || m_state->finished;
}

} // namespace kavlo
