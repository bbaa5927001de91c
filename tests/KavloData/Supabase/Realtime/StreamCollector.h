#pragma once
//! Reads an `AsyncStream` in the background into a list, so a test can drive the producer and look
//! at what arrived; stopping the collector drops the stream, as a consumer that goes away does.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/TaskHandle.h"
#include "tests/support/EventWait.h"

#include <QList>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>

namespace kavlo::test {

template <typename T> class StreamCollector final {
public:
    explicit StreamCollector(AsyncStream<T> stream)
        : m_state(std::make_shared<State>())
    {
        m_state->stream = std::move(stream);
        auto state = m_state;
        auto body = [state](std::stop_token token) -> QCoro::Task<void> {
            try {
                while (true) {
                    std::optional<T> value = co_await state->stream.next(token);
                    if (!value)
                        break;
                    state->values.append(std::move(*value));
                }
            } catch (const CancellationError &) {
                throw;
            } catch (const std::exception &error) {
                state->error = QString::fromUtf8(error.what());
            }
            state->finished = true;
        };
        m_task = TaskHandle::start(std::move(body));
    }
    ~StreamCollector() { stop(); }
    StreamCollector(const StreamCollector &) = delete;
    StreamCollector &operator=(const StreamCollector &) = delete;

    //! Drops the stream (its producer learns through the termination callback).
    void stop()
    {
        m_task.cancel();
        m_state->stream = AsyncStream<T>();
    }

    [[nodiscard]] const QList<T> &values() const { return m_state->values; }
    [[nodiscard]] bool isFinished() const { return m_state->finished; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_state->error; }

    //! Spins the event loop until at least `count` values arrived.
    [[nodiscard]] bool waitForCount(qsizetype count, int timeoutMs = 5000)
    {
        return ::kavlo::test::waitFor([&] { return m_state->values.size() >= count; }, timeoutMs);
    }

private:
    struct State {
        AsyncStream<T> stream;
        QList<T> values;
        bool finished = false;
        std::optional<QString> error;
    };

    std::shared_ptr<State> m_state;
    TaskHandle m_task;
};

} // namespace kavlo::test
