#pragma once
//! Answers a test hands out by hand: a fake awaits a held answer, and the test gives it a value or
//! an error at the moment it wants to check.

#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/Gate.h"

#include <QList>

#include <memory>
#include <utility>

namespace kavlo::admintest {

using test::Done;

// A gate under the names these tests use: `answer` opens it with a value, the gate's own `fail`
// with an error. The awaiting coroutine resumes inline, inside `answer` or `fail`, so the test sees
// the effects as soon as the call returns.
template <typename T> class HeldAnswer final : public test::Gate<T> {
public:
    void answer(T value) { this->open(std::move(value)); }
    [[nodiscard]] bool isAnswered() const noexcept { return this->isOpen(); }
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

//! Lets started tasks run: posted event-loop work is processed, `turns` times over.
inline void runPendingTurns(int turns = 20)
{
    test::runPendingTurns(turns);
}

} // namespace kavlo::admintest
