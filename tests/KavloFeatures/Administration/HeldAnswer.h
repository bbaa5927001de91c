#pragma once
//! Answers a test hands out by hand: a fake awaits a held answer, and the test gives it a value or
//! an error at the moment it wants to check.

#include <QList>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kavlo::admintest {

// The awaiting coroutine resumes inline, inside `answer` or `fail`, so the test sees the effects as
// soon as the call returns.
template <typename T> class HeldAnswer final : public std::enable_shared_from_this<HeldAnswer<T>> {
public:
    void answer(T value)
    {
        m_value = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error)
    {
        m_error = std::move(error);
        finish();
    }
    template <typename Error> void failWith(Error error) { fail(std::make_exception_ptr(std::move(error))); }
    [[nodiscard]] bool isAnswered() const noexcept { return m_done; }

    struct Awaiter {
        std::shared_ptr<HeldAnswer> held;
        bool await_ready() const noexcept { return held->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { held->m_waiter = waiter; }
        T await_resume()
        {
            if (held->m_error)
                std::rethrow_exception(held->m_error);
            return std::move(*held->m_value);
        }
    };
    [[nodiscard]] Awaiter wait() { return Awaiter { this->shared_from_this() }; }

private:
    void finish()
    {
        m_done = true;
        if (auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
    bool m_done = false;
};

//! The calls of one kind that are waiting for their answers, oldest first.
template <typename T> class HeldCalls final {
public:
    std::shared_ptr<HeldAnswer<T>> hold()
    {
        auto held = std::make_shared<HeldAnswer<T>>();
        m_calls.append(held);
        return held;
    }
    //! The oldest unanswered call; the test fails loudly (null dereference) when none waits.
    [[nodiscard]] std::shared_ptr<HeldAnswer<T>> next()
    {
        for (const auto &held : m_calls) {
            if (!held->isAnswered())
                return held;
        }
        return nullptr;
    }
    [[nodiscard]] int waiting() const
    {
        int count = 0;
        for (const auto &held : m_calls)
            count += held->isAnswered() ? 0 : 1;
        return count;
    }
    [[nodiscard]] int total() const { return int(m_calls.size()); }

private:
    QList<std::shared_ptr<HeldAnswer<T>>> m_calls;
};

struct Done { };

} // namespace kavlo::admintest

#include <QCoreApplication>
#include <QEventLoop>

namespace kavlo::admintest {

//! Lets started tasks run: posted event-loop work is processed until none is left.
inline void runPendingTurns(int turns = 20)
{
    for (int turn = 0; turn < turns; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace kavlo::admintest
