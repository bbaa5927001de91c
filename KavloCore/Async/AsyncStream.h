#pragma once
//! A single-consumer channel with an unbounded buffer: Kavlo's `AsyncThrowingStream`.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/NextTurn.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace kavlo {

template <typename T> class AsyncStream;

namespace detail {

template <typename T> class AsyncStreamWait;

template <typename T> struct AsyncStreamState : std::enable_shared_from_this<AsyncStreamState<T>> {
    std::deque<T> buffer;
    std::exception_ptr error; // the finish error, until the consumer has received it
    bool finished = false; // no element will be added any more
    bool terminated = false; // the termination callback has run (or had nothing to run)
    std::function<void()> onTermination;
    AsyncStreamWait<T> *waiter = nullptr; // the consumer's pending next(), if any
    bool wakeScheduled = false;

    [[nodiscard]] bool hasOutcome() const { return !buffer.empty() || finished; }

    void terminate()
    {
        finished = true;
        if (terminated)
            return;
        terminated = true;
        // Moved out first: the callback may touch the stream (a no-op yield, a finish) or drop
        // what it captured.
        if (auto callback = std::exchange(onTermination, nullptr))
            callback();
    }

    void finishFromProducer(std::exception_ptr finishError)
    {
        if (finished)
            return;
        error = std::move(finishError);
        terminate();
        wakeConsumerOnNextTurn();
    }

    // The consumer is gone or no longer interested: nothing it has not taken will ever be read.
    void dropConsumerSide()
    {
        auto dropped = std::move(buffer);
        buffer.clear();
        error = nullptr;
        terminate();
    }

    void wakeConsumerOnNextTurn()
    {
        if (!waiter || wakeScheduled)
            return;
        wakeScheduled = true;
        runOnNextTurn([weak = this->weak_from_this()] {
            const auto state = weak.lock();
            if (!state)
                return;
            state->wakeScheduled = false;
            // Checked again at delivery: the wait may have been cancelled, and a newer one may be
            // waiting for something that has not come yet.
            if (AsyncStreamWait<T> *const wait = state->waiter; wait && state->hasOutcome()) {
                state->waiter = nullptr;
                wait->wake(false);
            }
        });
    }

    std::optional<T> take()
    {
        if (!buffer.empty()) {
            std::optional<T> value(std::move(buffer.front()));
            buffer.pop_front();
            return value;
        }
        if (error)
            std::rethrow_exception(std::exchange(error, nullptr));
        return std::nullopt;
    }
};

// The consumer's wait for the next element, living in the frame of its next() coroutine.
template <typename T> class AsyncStreamWait {
public:
    AsyncStreamWait(AsyncStreamState<T> &state, std::stop_token stopToken)
        : m_state(state)
        , m_stopToken(std::move(stopToken))
    {
    }
    // g++ 12 moves the operand of co_await into the frame; that happens before await_suspend, while
    // nothing refers to this object yet.
    AsyncStreamWait(AsyncStreamWait &&other) noexcept
        : AsyncStreamWait(other.m_state, std::move(other.m_stopToken))
    {
        Q_ASSERT(!other.m_handle);
    }
    AsyncStreamWait &operator=(AsyncStreamWait &&) = delete;

    bool await_ready() const noexcept { return m_state.hasOutcome(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_state.waiter = this;
        // next() checked the token before waiting, so this cannot run the callback right here.
        if (m_stopToken.stop_possible())
            m_stopCallback.emplace(m_stopToken, OnStop { this });
    }

    //! True when the wait ended by cancellation.
    bool await_resume() const noexcept { return m_cancelled; }

    void wake(bool cancelled)
    {
        if (!m_handle)
            return;
        m_cancelled = cancelled;
        // Resuming may finish the coroutine and destroy this object: touch nothing afterwards.
        std::exchange(m_handle, {}).resume();
    }

private:
    struct OnStop {
        AsyncStreamWait *wait;
        void operator()() const noexcept
        {
            if (wait->m_state.waiter == wait)
                wait->m_state.waiter = nullptr;
            wait->m_state.dropConsumerSide();
            wait->wake(true);
        }
    };

    AsyncStreamState<T> &m_state;
    std::stop_token m_stopToken;
    std::coroutine_handle<> m_handle;
    std::optional<std::stop_callback<OnStop>> m_stopCallback;
    bool m_cancelled = false;
};

} // namespace detail

// One producer side (`Continuation`, copyable), one consumer side (`AsyncStream`, move-only),
// and an unbounded buffer between them. Everything runs on the one event-loop thread.
//
// Producing:
// - `yield(value)` appends to the buffer; after the stream is terminated it does nothing.
// - `finish()` ends the stream; `finish(error)` ends it so the consumer's next() throws `error`
//   once it has read what was buffered. Only the first finish counts.
// - Dropping the last copy of the continuation without finishing is a `finish()`: the consumer
//   reads what was buffered and then sees the normal end, instead of waiting forever.
// - `setOnTermination(callback)` sets what runs, exactly once, when the stream terminates: when it
//   is finished (inside the finish call, or when the last continuation goes), when the consumer
//   drops the `AsyncStream`, or when the consumer's next() is cancelled. This is how a producer
//   learns to stop. Set after termination, the callback runs at once; setting it again replaces a
//   callback that has not run. It must not throw.
//
// Consuming:
// - `next()` returns buffered elements first; then `std::nullopt` at a normal end, or throws the
//   finish error (once; later calls return `std::nullopt`); otherwise it waits.
// - yield() and finish() never run the consumer inside their call: a consumer waiting in next()
//   resumes on the next event-loop turn, and then takes whatever the buffer holds at that point.
//   So a producer calling yield() from a signal handler is never re-entered by consumer code
//   (which might, say, close the very socket that is emitting). Tests let that turn run, e.g. with
//   `QCoreApplication::processEvents()` or `QTRY_*`.
// - `next(stopToken)`: if the token is, or becomes, stop-requested the call throws
//   `CancellationError` (a waiting consumer wakes inline, inside `request_stop()`) and the stream
//   terminates as if the consumer had been dropped. Consumers that loop in a `TaskHandle` should
//   pass their token, so the owner's cancel() ends the loop.
// - Only one next() may be pending at a time (a second one throws `std::logic_error`).
// - Destroying the `AsyncStream` terminates the stream and discards the buffer. A next() still
//   pending at that moment (only possible when the stream is not in the awaiting coroutine's own
//   frame) is never resumed, except by its stop token: resuming it from a destructor would run the
//   consumer in the middle of its owner's teardown.
template <typename T> class AsyncStream {
    using State = detail::AsyncStreamState<T>;

public:
    class Continuation {
    public:
        //! A continuation for no stream: yields are dropped and it reports itself terminated.
        Continuation() = default;

        void yield(T value) const
        {
            State *const state = this->state();
            if (!state || state->finished)
                return;
            state->buffer.push_back(std::move(value));
            state->wakeConsumerOnNextTurn();
        }
        void finish() const { finish(nullptr); }
        void finish(std::exception_ptr error) const
        {
            if (State *const state = this->state())
                state->finishFromProducer(std::move(error));
        }
        void setOnTermination(std::function<void()> callback) const
        {
            State *const state = this->state();
            if (!state || !callback)
                return;
            if (state->terminated) {
                callback();
                return;
            }
            state->onTermination = std::move(callback);
        }
        [[nodiscard]] bool isTerminated() const
        {
            const State *const state = this->state();
            return !state || state->terminated;
        }

    private:
        friend class AsyncStream;

        // One per stream, shared by all copies of the continuation: its destruction is "the
        // last continuation is gone".
        struct Producer {
            explicit Producer(std::shared_ptr<State> s)
                : state(std::move(s))
            {
            }
            Producer(const Producer &) = delete;
            Producer &operator=(const Producer &) = delete;
            ~Producer() { state->finishFromProducer(nullptr); }
            std::shared_ptr<State> state;
        };

        explicit Continuation(std::shared_ptr<Producer> producer)
            : m_producer(std::move(producer))
        {
        }
        State *state() const { return m_producer ? m_producer->state.get() : nullptr; }

        std::shared_ptr<Producer> m_producer;
    };

    [[nodiscard]] static std::pair<AsyncStream<T>, Continuation> makeStream()
    {
        auto state = std::make_shared<State>();
        auto producer = std::make_shared<typename Continuation::Producer>(state);
        return { AsyncStream(std::move(state)), Continuation(std::move(producer)) };
    }

    //! An empty stream, already at its end.
    AsyncStream() = default;
    AsyncStream(AsyncStream &&other) noexcept = default;
    AsyncStream &operator=(AsyncStream &&other) noexcept
    {
        if (this != &other) {
            release();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    AsyncStream(const AsyncStream &) = delete;
    AsyncStream &operator=(const AsyncStream &) = delete;
    ~AsyncStream() { release(); }

    //! The next element; `std::nullopt` at the end; throws the finish error once, or
    //! `CancellationError` when `stopToken` is or becomes stop-requested.
    QCoro::Task<std::optional<T>> next(std::stop_token stopToken = {})
    {
        // The state, not `this`, from here on: the consumer object may be moved or destroyed
        // while we wait.
        const auto state = m_state;
        if (!state)
            co_return std::nullopt;
        if (state->waiter)
            throw std::logic_error("AsyncStream::next() called while another next() is pending");
        if (stopToken.stop_requested()) {
            state->dropConsumerSide();
            throw CancellationError();
        }
        if (co_await detail::AsyncStreamWait<T>(*state, std::move(stopToken)))
            throw CancellationError();
        co_return state->take();
    }

private:
    explicit AsyncStream(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    void release()
    {
        if (const auto state = std::exchange(m_state, nullptr)) {
            state->waiter = nullptr; // see the class comment: a pending next() stays suspended
            state->dropConsumerSide();
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace kavlo
