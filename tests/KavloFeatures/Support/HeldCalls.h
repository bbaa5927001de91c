#pragma once
//! Holding chosen service calls until the test lets them go on: the calls named in `held` wait at
//! a gate, then run the wrapped service (or fail with the error the test gives).

#include "tests/KavloFeatures/Support/Gate.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace kavlo::test {

class HeldCalls final {
public:
    struct Call {
        QString operation;
        std::shared_ptr<Gate<Done>> gate;
    };

    //! Operations whose next calls wait (until removed again).
    QSet<QString> held;
    //! Every call of a held operation, oldest first, opened or not.
    QList<Call> calls;

    //! Waits at a new gate when `operation` is held; returns at once otherwise.
    QCoro::Task<void> pass(QString operation)
    {
        if (!held.contains(operation))
            co_return;
        auto gate = std::make_shared<Gate<Done>>();
        calls.append({ operation, gate });
        co_await gate->wait();
    }

    //! The oldest held call of `operation` not yet let go; null when there is none.
    [[nodiscard]] std::shared_ptr<Gate<Done>> next(const QString &operation) const
    {
        for (const Call &call : calls) {
            if (call.operation == operation && !call.gate->isOpen())
                return call.gate;
        }
        return nullptr;
    }

    [[nodiscard]] int count(const QString &operation) const
    {
        int total = 0;
        for (const Call &call : calls)
            total += call.operation == operation ? 1 : 0;
        return total;
    }
};

} // namespace kavlo::test
