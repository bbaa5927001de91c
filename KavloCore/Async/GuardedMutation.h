#pragma once
//! One change an object makes in the background: its busy flag, the call, and the outcome applied
//! only while the object lives and still wants it.

#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/TaskScope.h"
#include "KavloCore/Foundation/FailureDescription.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace kavlo {

//! What a guarded mutation checks on its owner around the call; both parts are optional:
//! `{}`, `{ &Owner::setBusy }` or `{ &Owner::setBusy, isCurrent }`.
template <typename Owner> struct MutationGuard {
    MutationGuard() = default;
    MutationGuard(std::function<void(Owner &, bool)> busy, std::function<bool(const Owner &)> isCurrent = {})
        : busy(std::move(busy))
        , isCurrent(std::move(isCurrent))
    {
    }

    //! The owner's busy flag: set when the mutation starts, cleared when it ends, on every path that
    //! finds the owner alive and the outcome current (a failure, a success, a cancelled call).
    std::function<void(Owner &, bool)> busy;
    //! Whether the outcome still belongs to what the owner shows (the same workspace is still
    //! open). A stale outcome touches nothing, the busy flag included: the reset that made it stale
    //! owns the flag now. Asked after the call, and again before the flag is cleared.
    std::function<bool(const Owner &)> isCurrent;
};

namespace detail {

template <typename T> struct MutationCallValue;
template <typename T> struct MutationCallValue<QCoro::Task<T>> {
    using type = T;
};

// A step is either plain, taking the owner by reference and returning nothing, or awaiting,
// taking a guard of the owner (to re-check after its own waits) and returning a task.
template <typename Owner, typename Step, typename... Args>
inline constexpr bool isAwaitingMutationStep
    = std::is_invocable_r_v<QCoro::Task<void>, Step &, QPointer<Owner>, Args...>;

template <typename Owner, typename Step, typename... Args>
QCoro::Task<void> runMutationStep(Step &step, QPointer<Owner> owner, Args... args)
{
    if constexpr (isAwaitingMutationStep<Owner, Step, Args...>) {
        // Started in its own statement: g++ 12 can destroy a temporary inside a co_await expression twice.
        QCoro::Task<void> awaited = step(owner, std::move(args)...);
        co_await std::move(awaited);
    } else {
        static_assert(std::is_invocable_r_v<void, Step &, Owner &, Args...>,
            "a mutation step takes (Owner &, ...) and returns nothing, or (QPointer<Owner>, ...) and returns "
            "QCoro::Task<void>");
        step(*owner, std::move(args)...);
    }
}

} // namespace detail

// Starts a mutation on `tasks` (the owner's TaskScope) and returns its handle:
//
//     startGuardedMutation(m_tasks, *this, { &Part::setSaving },
//         [repository, id] { return repository->archive(id); },                   // the call
//         [](Part &part, Workspace archived) { part.showArchived(archived); },     // on success
//         [](Part &part, const QString &failure) { part.setError(failure); });     // on failure
//
// - The busy flag is set at once, before the call is started on the next event-loop turn.
// - The call captures what it needs by value (a guard of the owner, if it must reach it) and
//   starts in its own statement before it is awaited (see runMutationStep).
// - After the call the owner is checked: gone, or no longer current, and the mutation ends without
//   touching anything. Otherwise exactly one of the two steps runs: `succeeded` with the call's
//   value (nothing for a `void` call), or `failed` with the failure's user-facing text
//   (`failureDescription`). A `CancellationError` is no failure to show: it clears the busy flag
//   and ends the task.
// - A step that awaits takes `QPointer<Owner>` and returns `QCoro::Task<void>`; it re-checks the
//   pointer after each of its own waits. The busy flag is cleared after it only when the owner
//   still lives and is still current.
//
// `guardedMutation` takes the same arguments but the scope, sets the busy flag and returns the body
// for an owner whose tasks another object starts (a host's `startTask`, say).
template <typename Owner, typename Call, typename Succeeded, typename Failed>
TaskHandle::Body guardedMutation(
    Owner &owner, MutationGuard<Owner> guard, Call call, Succeeded succeeded, Failed failed)
{
    if (guard.busy)
        guard.busy(owner, true);
    return [self = QPointer<Owner>(&owner), guard = std::move(guard), call = std::move(call),
               succeeded = std::move(succeeded),
               failed = std::move(failed)](std::stop_token) mutable -> QCoro::Task<void> {
        using Value = typename detail::MutationCallValue<std::invoke_result_t<Call &>>::type;
        constexpr bool returnsValue = !std::is_void_v<Value>;
        using Stored = std::conditional_t<returnsValue, Value, bool>;
        std::optional<Stored> value;
        std::exception_ptr failure;
        try {
            QCoro::Task<Value> pending = call();
            if constexpr (returnsValue) {
                value.emplace(co_await std::move(pending));
            } else {
                co_await std::move(pending);
                value.emplace(true);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const auto isCurrent = [&] { return self && (!guard.isCurrent || guard.isCurrent(*self)); };
        if (!isCurrent())
            co_return;
        if (failure) {
            if (isCancellation(failure)) {
                if (guard.busy)
                    guard.busy(*self, false);
                std::rethrow_exception(failure);
            }
            QCoro::Task<void> step = detail::runMutationStep(failed, self, failureDescription(failure));
            co_await std::move(step);
        } else if constexpr (returnsValue) {
            QCoro::Task<void> step = detail::runMutationStep(succeeded, self, std::move(*value));
            co_await std::move(step);
        } else {
            QCoro::Task<void> step = detail::runMutationStep(succeeded, self);
            co_await std::move(step);
        }
        if (guard.busy && isCurrent())
            guard.busy(*self, false);
    };
}

template <typename Owner, typename Call, typename Succeeded, typename Failed>
TaskHandle startGuardedMutation(
    TaskScope &tasks, Owner &owner, MutationGuard<Owner> guard, Call call, Succeeded succeeded, Failed failed)
{
    return tasks.start(
        guardedMutation(owner, std::move(guard), std::move(call), std::move(succeeded), std::move(failed)));
}

} // namespace kavlo
