#pragma once
//! A result a test hands out by hand: fakes await a gate, the test opens it with a value or an
//! error when the moment it wants to check has come.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kavlo::test {

// The coroutine awaiting the gate resumes inline, inside `open` or `fail`, so a test sees the
// effects right after the call. A gate nobody opens leaves its awaiter suspended for good (the
// test's end releases it). Not final: a suite may give it its own names for opening.
template <typename T> class Gate : public std::enable_shared_from_this<Gate<T>> {
public:
    void open(T value)
    {
        m_value = std::move(value);
        finish();
    }
    void fail(std::exception_ptr error)
    {
        m_error = std::move(error);
        finish();
    }
    template <typename Error> void fail(Error error) { fail(std::make_exception_ptr(std::move(error))); }
    [[nodiscard]] bool isOpen() const noexcept { return m_done; }
    [[nodiscard]] bool isAwaited() const noexcept { return bool(m_waiter); }

    struct Awaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->m_waiter = waiter; }
        T await_resume()
        {
            if (gate->m_error)
                std::rethrow_exception(gate->m_error);
            return std::move(*gate->m_value);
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

struct Done { };

} // namespace kavlo::test
