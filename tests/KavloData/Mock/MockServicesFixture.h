#pragma once
//! The preview services assembled over one demo store on a ManualClock, and helpers that read
//! their change streams and report failures as text.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAuthService.h"
#include "KavloData/Mock/MockConversationRepository.h"
#include "KavloData/Mock/MockNotificationRepository.h"
#include "KavloData/Mock/MockProfileRepository.h"
#include "KavloData/Mock/MockSearchRepository.h"
#include "KavloData/Mock/MockTaskRepository.h"
#include "KavloData/Mock/MockUploadService.h"
#include "KavloData/Mock/MockWorkspaceRepository.h"
#include "tests/support/SyncWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace kavlo::test {

//! 2023-11-14T22:13:20Z: the moment every preview store of these tests is built.
inline constexpr Timestamp buildMoment = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

// The preview services as the application gets them: one demo store, then the sign-in service and
// the six repositories over it, then the upload service. Only the interfaces are exposed besides
// the store and the clock, so tests go through what the application model sees.
struct PreviewServices {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(buildMoment);
    std::shared_ptr<KavloMockStore> store = KavloMockStore::preview(clock);
    std::shared_ptr<AuthService> auth = std::make_shared<MockAuthService>(store);
    std::shared_ptr<ProfileRepository> profiles = std::make_shared<MockProfileRepository>(store);
    std::shared_ptr<WorkspaceRepository> workspaces = std::make_shared<MockWorkspaceRepository>(store);
    std::shared_ptr<ConversationRepository> conversations = std::make_shared<MockConversationRepository>(store);
    std::shared_ptr<TaskRepository> tasks = std::make_shared<MockTaskRepository>(store);
    std::shared_ptr<SearchRepository> search = std::make_shared<MockSearchRepository>(store);
    std::shared_ptr<NotificationRepository> notifications = std::make_shared<MockNotificationRepository>(store);
    std::shared_ptr<UploadService> uploads = std::make_shared<MockUploadService>(clock);
};

//! The description of a KavloError, else what() of the exception.
inline QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KavloError &e) {
        return e.description();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

//! What `task` fails with, or "ok".
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        syncWait(std::move(task));
        return QStringLiteral("ok");
    } catch (...) {
        return errorText(std::current_exception());
    }
}

//! One read of a stream: an element, the end, or the error it ended with; or nothing in time.
template <typename Event> struct StreamRead {
    bool arrived = false; // false: nothing came within the turns allowed
    std::optional<Event> event; // absent at the end
    std::optional<QString> error;
};

namespace detail {

template <typename Event>
QCoro::Task<void> readInto(
    AsyncStream<Event> *stream, std::stop_token stopToken, std::shared_ptr<StreamRead<Event>> read)
{
    try {
        read->event = co_await stream->next(stopToken);
        read->arrived = true;
    } catch (const CancellationError &) {
        co_return;
    } catch (...) {
        read->error = errorText(std::current_exception());
        read->arrived = true;
    }
}

} // namespace detail

//! The next element of `stream`, letting up to `turns` event-loop turns run for it. When nothing
//! arrives in time the read is cancelled, which ends the stream on the consumer side.
template <typename Event> StreamRead<Event> readNext(AsyncStream<Event> &stream, int turns = 10)
{
    auto read = std::make_shared<StreamRead<Event>>();
    std::stop_source stop;
    QCoro::Task<void> reader = detail::readInto(&stream, stop.get_token(), read);
    for (int turn = 0; turn < turns && !read->arrived; ++turn)
        QCoreApplication::sendPostedEvents();
    if (!read->arrived)
        stop.request_stop();
    return *read;
}

} // namespace kavlo::test
