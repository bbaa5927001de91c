#pragma once
//! Calls held at gates until the test lets them go on: a fake holds a call and awaits its answer,
//! and the test gives it a value or an error at the moment it wants to check. A fake either holds
//! every call of a kind (`hold`) or only the operations the test names in `held` (`pass`).

#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloFeatures/Support/Gate.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <stop_token>
#include <utility>

namespace kavlo::test {

// A gate under the names the tests use: `answer` opens it with a value, the gate's own `fail`
// with an error. The awaiting coroutine resumes inline, inside `answer` or `fail`, so the test sees
// the effects as soon as the call returns.
template <typename T> class HeldAnswer final : public Gate<T> {
public:
    void answer(T value) { this->open(std::move(value)); }
    [[nodiscard]] bool isAnswered() const noexcept { return this->isOpen(); }
};

//! The held calls of one answer type, oldest first, answered or not.
template <typename T = Done> class HeldCalls final {
public:
    struct Call {
        QString operation;
        std::shared_ptr<HeldAnswer<T>> gate;
    };

    //! Operations whose next calls `pass` holds (until removed again).
    QSet<QString> held;
    //! Every held call, oldest first, answered or not.
    QList<Call> calls;

    //! A new held call of `operation` (none: the only kind this list holds).
    std::shared_ptr<HeldAnswer<T>> hold(QString operation = {})
    {
        auto gate = std::make_shared<HeldAnswer<T>>();
        calls.append({ std::move(operation), gate });
        return gate;
    }

    //! Waits at a new gate when `operation` is held; returns at once otherwise. A stop request on
    //! `stopToken` fails the gate with CancellationError, as the kit's own waits end.
    QCoro::Task<void> pass(QString operation, std::stop_token stopToken = {})
    {
        if (!held.contains(operation))
            co_return;
        const std::shared_ptr<HeldAnswer<T>> gate = hold(std::move(operation));
        const std::stop_callback onStop(stopToken, [gate] {
            if (!gate->isAnswered())
                gate->fail(CancellationError());
        });
        co_await gate->wait();
    }

    //! The oldest call of `operation` not yet answered; null when there is none (a test that
    //! expects one fails loudly on it).
    [[nodiscard]] std::shared_ptr<HeldAnswer<T>> next(const QString &operation = {}) const
    {
        for (const Call &call : calls) {
            if (call.operation == operation && !call.gate->isAnswered())
                return call.gate;
        }
        return nullptr;
    }

    //! How many calls of `operation` were held, answered or not.
    [[nodiscard]] int count(const QString &operation) const
    {
        int total = 0;
        for (const Call &call : calls)
            total += call.operation == operation ? 1 : 0;
        return total;
    }
    //! How many held calls wait for their answers.
    [[nodiscard]] int waiting() const
    {
        int count = 0;
        for (const Call &call : calls)
            count += call.gate->isAnswered() ? 0 : 1;
        return count;
    }
    //! How many calls were held in all.
    [[nodiscard]] int total() const { return int(calls.size()); }
};

} // namespace kavlo::test
