/*
 * Answers the session store's secret-store calls from a hash in memory. The four asynchronous
 * operations take the same steps in the same order: `begin` records the call and may wait a turn,
 * `takeFailure` looks for a scripted answer, and only then are the items looked at. A scripted
 * answer thus wins over what the items would say. Nothing suspends after `begin`, so overlapping
 * operations on one thread can interleave only there, never between a check and the change it
 * guards.
 */
#include "tests/support/InMemoryKeychainSessionSecurity.h"

#include "KavloCore/Async/NextTurn.h"

#include <coroutine>

namespace kavlo::test {

namespace {

// These two fields alone decide which item is meant. The newline keeps them apart: without it `ab`
// with `c` and `a` with `bc` would share one key.
QString keyOf(const KeychainItemQuery &query)
{
    return query.service + QChar(u'\n') + query.account;
}

struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        // The handle is copied into the callback, and the rest of the waiting coroutine runs
        // inside that callback.
        kavlo::detail::runOnNextTurn([waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

// Records before it waits, so `calls()` already shows an operation that has started and not yet
// answered. `query` refers to the calling coroutine's own parameter, which lives on while that
// coroutine awaits this one.
QCoro::Task<void> InMemoryKeychainSessionSecurity::begin(Operation operation, const KeychainItemQuery &query)
{
    m_calls.append({ operation, query });
    if (m_answersOnNextTurn)
        co_await NextTurn();
}

// Takes the oldest scripted answer of this operation and leaves the others in place: with add,
// update, add queued, an update takes the second entry and both adds keep their order.
std::optional<KeychainCallStatus> InMemoryKeychainSessionSecurity::takeFailure(Operation operation)
{
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->operation == operation) {
            // Copied out first, because the erase destroys the element that `it` points to.
            KeychainCallStatus status = it->status;
            m_failures.erase(it);
            return status;
        }
    }
    return std::nullopt;
}

QCoro::Task<KeychainCopyResult> InMemoryKeychainSessionSecurity::copyMatching(KeychainItemQuery query)
{
    co_await begin(Operation::copyMatching, query);
    if (const auto failure = takeFailure(Operation::copyMatching))
        co_return KeychainCopyResult { failure->status, failure->message, std::nullopt };
    const auto found = m_items.constFind(keyOf(query));
    if (found == m_items.cend())
        co_return KeychainCopyResult { KeychainStatus::itemNotFound, QString(), std::nullopt };
    if (m_answersWithoutData)
        co_return KeychainCopyResult { KeychainStatus::success, QString(), std::nullopt };
    co_return KeychainCopyResult { KeychainStatus::success, QString(), *found };
}

QCoro::Task<KeychainCallStatus> InMemoryKeychainSessionSecurity::add(KeychainItemQuery query, QByteArray data)
{
    co_await begin(Operation::add, query);
    if (const auto failure = takeFailure(Operation::add))
        co_return *failure;
    const QString key = keyOf(query);
    if (m_items.contains(key))
        co_return KeychainCallStatus { duplicateItem, QString() };
    m_items.insert(key, data);
    co_return KeychainCallStatus {};
}

QCoro::Task<KeychainCallStatus> InMemoryKeychainSessionSecurity::update(KeychainItemQuery query, QByteArray data)
{
    co_await begin(Operation::update, query);
    if (const auto failure = takeFailure(Operation::update))
        co_return *failure;
    const QString key = keyOf(query);
    if (!m_items.contains(key))
        co_return KeychainCallStatus { KeychainStatus::itemNotFound, QString() };
    // Asked after the presence check, so a missing item is reported as missing. `value` answers
    // false for a key that was never marked.
    if (m_foreign.value(key))
        co_return KeychainCallStatus { KeychainStatus::invalidOwnerEdit, QString() };
    m_items.insert(key, data);
    co_return KeychainCallStatus {};
}

QCoro::Task<KeychainCallStatus> InMemoryKeychainSessionSecurity::remove(KeychainItemQuery query)
{
    co_await begin(Operation::remove, query);
    if (const auto failure = takeFailure(Operation::remove))
        co_return *failure;
    const QString key = keyOf(query);
    if (!m_items.contains(key))
        co_return KeychainCallStatus { KeychainStatus::itemNotFound, QString() };
    if (m_foreign.value(key))
        co_return KeychainCallStatus { KeychainStatus::invalidOwnerEdit, QString() };
    // No mark has to be cleared in `m_foreign`, since a foreign item was refused above.
    m_items.remove(key);
    co_return KeychainCallStatus {};
}

// Looks straight into the items: the read is not recorded, does not wait and uses up no scripted
// answer.
std::optional<QByteArray> InMemoryKeychainSessionSecurity::item(const KeychainItemQuery &query) const
{
    const auto found = m_items.constFind(keyOf(query));
    if (found == m_items.cend())
        return std::nullopt;
    return *found;
}

// Adds or replaces without the checks of `add` and `update`. A foreign mark stays as it is, so an
// item from `addForeignItem` is still foreign with its new data.
void InMemoryKeychainSessionSecurity::setItem(const KeychainItemQuery &query, const QByteArray &data)
{
    m_items.insert(keyOf(query), data);
}

void InMemoryKeychainSessionSecurity::addForeignItem(const KeychainItemQuery &query, const QByteArray &data)
{
    m_items.insert(keyOf(query), data);
    m_foreign.insert(keyOf(query), true);
}

void InMemoryKeychainSessionSecurity::failNext(Operation operation, std::int32_t status, const QString &message)
{
    m_failures.push_back({ operation, KeychainCallStatus { status, message } });
}

} // namespace kavlo::test
