#pragma once
//! An in-memory secret store for the session store's tests: items in a map, scripted statuses,
//! items "owned by another build", and a record of every call.

#include "KavloData/Supabase/Session/KeychainSessionSecurity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace kavlo::test {

// Behaves like the macOS keychain as the session store sees it: `update` and `remove` answer
// `itemNotFound` for a missing item, `add` answers `duplicateItem` (-25299) for an existing one,
// and a foreign item (see `addForeignItem`) answers `invalidOwnerEdit` to `update` and `remove`
// while staying readable.
//
// By default every call completes without suspending. `setAnswersOnNextTurn(true)` makes each call
// wait for the next turn of the event loop first, as a real secret store answering over D-Bus
// does, so tests can overlap operations.
class InMemoryKeychainSessionSecurity final : public KeychainSessionSecurity {
public:
    enum class Operation { copyMatching, add, update, remove };

    struct Call {
        Operation operation;
        KeychainItemQuery query;
        friend bool operator==(const Call &, const Call &) = default;
    };

    static constexpr std::int32_t duplicateItem = -25299;

    QCoro::Task<KeychainCopyResult> copyMatching(KeychainItemQuery query) override;
    QCoro::Task<KeychainCallStatus> add(KeychainItemQuery query, QByteArray data) override;
    QCoro::Task<KeychainCallStatus> update(KeychainItemQuery query, QByteArray data) override;
    QCoro::Task<KeychainCallStatus> remove(KeychainItemQuery query) override;

    //! The item's data, or none when there is no item.
    [[nodiscard]] std::optional<QByteArray> item(const KeychainItemQuery &query) const;
    [[nodiscard]] qsizetype itemCount() const { return m_items.size(); }
    void setItem(const KeychainItemQuery &query, const QByteArray &data);
    //! An item of a differently signed build: readable, but neither changeable nor deletable.
    void addForeignItem(const KeychainItemQuery &query, const QByteArray &data);

    //! The next call of `operation` answers `status` (and `message`) and changes nothing. Scripted
    //! answers of one operation are used in the order they were added.
    void failNext(Operation operation, std::int32_t status, const QString &message = {});
    //! A read that finds an item answers success without its data.
    void setAnswersWithoutData(bool withoutData) { m_answersWithoutData = withoutData; }
    void setAnswersOnNextTurn(bool onNextTurn) { m_answersOnNextTurn = onNextTurn; }

    [[nodiscard]] const QList<Call> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    struct ScriptedFailure {
        Operation operation;
        KeychainCallStatus status;
    };

    QCoro::Task<void> begin(Operation operation, const KeychainItemQuery &query);
    std::optional<KeychainCallStatus> takeFailure(Operation operation);

    QHash<QString, QByteArray> m_items;
    QHash<QString, bool> m_foreign;
    std::deque<ScriptedFailure> m_failures;
    QList<Call> m_calls;
    bool m_answersWithoutData = false;
    bool m_answersOnNextTurn = false;
};

} // namespace kavlo::test
