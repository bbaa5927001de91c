#pragma once
//! An in-memory realtime feed for the live repositories' change streams, and a consumer that
//! records what a stream delivers.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloCore/Foundation/FailureDescription.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Supabase/Realtime/SupabaseConversationRealtimeStreamEvent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace kavlo::test {

//! A change of a table in the public schema as the realtime channel delivers it; a null record is
//! left out.
inline SupabaseRealtimePostgresChange publicTableChange(QString table, SupabaseRealtimePostgresChangeEventType type,
    const QByteArray &newRecord, const QByteArray &oldRecord = {})
{
    SupabaseRealtimePostgresChange change;
    change.schema = QStringLiteral("public");
    change.table = std::move(table);
    change.eventType = type;
    if (!newRecord.isNull())
        change.newRecordData = newRecord;
    if (!oldRecord.isNull())
        change.oldRecordData = oldRecord;
    return change;
}

//     auto feed = std::make_shared<RealtimeFeedDouble>();
//     SupabaseTaskRepository repository(client, feed->opener(), policy, clock);
//     ... feed->send(RealtimeEvent::connected());
//
// Each open makes a new stream; the test talks to the latest one.
class RealtimeFeedDouble final : public std::enable_shared_from_this<RealtimeFeedDouble> {
public:
    using Event = SupabaseConversationRealtimeStreamEvent;

    [[nodiscard]] std::function<AsyncStream<Event>(QUuid)> opener()
    {
        return [weak = weak_from_this()](QUuid workspaceID) {
            auto streams = AsyncStream<Event>::makeStream();
            if (const auto self = weak.lock()) {
                self->workspaces.append(workspaceID);
                self->m_continuation = streams.second;
                auto closed = std::make_shared<bool>(false);
                self->m_closed = closed;
                streams.second.setOnTermination([closed] { *closed = true; });
            }
            return std::move(streams.first);
        };
    }

    [[nodiscard]] int openCount() const { return int(workspaces.size()); }
    //! Whether the latest stream was dropped by its reader (or finished).
    [[nodiscard]] bool isClosed() const { return m_closed && *m_closed; }

    void send(Event event) const { m_continuation.yield(std::move(event)); }
    void change(QString table, SupabaseRealtimePostgresChangeEventType type, const nlohmann::json &newRecord,
        const nlohmann::json &oldRecord = nullptr) const
    {
        const auto text = [](const nlohmann::json &record) {
            return record.is_null() ? QByteArray() : QByteArray::fromStdString(record.dump());
        };
        send(Event::postgresChange(publicTableChange(std::move(table), type, text(newRecord), text(oldRecord))));
    }
    void fail(std::exception_ptr error) const { m_continuation.finish(std::move(error)); }
    void end() const { m_continuation.finish(); }

    //! The workspace of each open, in order.
    QList<QUuid> workspaces;

private:
    AsyncStream<Event>::Continuation m_continuation;
    std::shared_ptr<bool> m_closed;
};

//! What a consumer read from a stream: the elements in order, then how the stream ended.
template <typename T> struct StreamRecord {
    QList<T> elements;
    bool ended = false;
    std::exception_ptr error;

    [[nodiscard]] QString errorText() const { return failureDescription(error); }
};

namespace detail {
template <typename T>
QCoro::Task<void> readInto(
    std::shared_ptr<AsyncStream<T>> stream, std::shared_ptr<StreamRecord<T>> record, std::stop_token stopToken)
{
    try {
        while (std::optional<T> element = co_await stream->next(stopToken))
            record->elements.append(std::move(*element));
    } catch (...) {
        record->error = std::current_exception();
    }
    record->ended = true;
    stream.reset();
}
} // namespace detail

//! Reads `stream` until it ends or the consumer is cancelled (which drops the stream).
template <typename T> struct StreamConsumer {
    explicit StreamConsumer(AsyncStream<T> stream)
        : record(std::make_shared<StreamRecord<T>>())
    {
        auto shared = std::make_shared<AsyncStream<T>>(std::move(stream));
        task = TaskHandle::start(
            [shared, record = record](std::stop_token token) { return detail::readInto(shared, record, token); });
    }
    ~StreamConsumer() { task.cancel(); }
    StreamConsumer(const StreamConsumer &) = delete;
    StreamConsumer &operator=(const StreamConsumer &) = delete;

    std::shared_ptr<StreamRecord<T>> record;
    TaskHandle task;
};

//! Spins the event loop until `done()` holds or the time (generous; only a fault waits it out) is up.
inline bool eventually(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

//! Lets every chain of event-loop hops that needs no I/O run to its end.
inline void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

} // namespace kavlo::test
