#pragma once
//! Fakes for the chat engine's tests and those of the task and notification streams and read
//! marks: gated repositories that answer when a test says so, fake change streams, and a host that
//! records what the engine asked of the model.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/DecodingError.h"
#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Services/BackendReachability.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloCore/Services/RequestNotSentError.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloData/Supabase/Client/NetworkTransportError.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Notifications/LiveNotificationControls.h"
#include "KavloData/Supabase/Storage/SupabaseUploadService.h"
#include "KavloFeatures/Chat/Model/ChatEngineHost.h"
#include "KavloFeatures/Notifications/Model/NotificationReadMarks.h"
#include "tests/support/IdleServices.h"
#include "tests/support/RecordingTelemetry.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <functional>
#include <stdexcept>
#include <variant>

namespace kavlo::test {

//! An error with a chosen description, as a backend would throw it.
class BackendError final : public KavloError {
public:
    explicit BackendError(QString description)
        : KavloError(std::move(description))
    {
    }
};

inline std::exception_ptr backendError(const QString &description)
{
    return std::make_exception_ptr(BackendError(description));
}

//! What the live client throws when a send ends this way: "connection reset", "connection refused",
//! "unknown host", "host unreachable" and "network lost" (Qt's codes for them), "cut answer" (the
//! connection closed inside the body), "unreadable answer" (a body that does not decode), "502",
//! "503", "504" (a gateway's answers), "refused" (the backend's 422), and "token refresh failed" (the
//! backend refused the token, and renewing it failed: nothing was stored).
inline std::exception_ptr liveSendFailure(const QString &kind)
{
    if (kind == u"connection reset" || kind == u"cut answer")
        return std::make_exception_ptr(NetworkTransportError(QNetworkReply::RemoteHostClosedError));
    if (kind == u"connection refused")
        return std::make_exception_ptr(NetworkTransportError(QNetworkReply::ConnectionRefusedError));
    if (kind == u"unknown host")
        return std::make_exception_ptr(NetworkTransportError(QNetworkReply::HostNotFoundError));
    if (kind == u"token refresh failed") {
        return std::make_exception_ptr(
            RequestNotSentError(std::make_exception_ptr(NetworkTransportError(QNetworkReply::ConnectionRefusedError))));
    }
    if (kind == u"host unreachable")
        return std::make_exception_ptr(NetworkTransportError(QNetworkReply::UnknownNetworkError));
    if (kind == u"network lost")
        return std::make_exception_ptr(NetworkTransportError(QNetworkReply::TemporaryNetworkFailureError));
    if (kind == u"unreadable answer")
        return std::make_exception_ptr(
            DecodingError(DecodingError::Kind::DataCorrupted, {}, QStringLiteral("The data is not valid JSON.")));
    if (kind == u"refused")
        return std::make_exception_ptr(
            SupabaseLiveError::requestFailed(422, QStringLiteral("The message could not be stored.")));
    bool isStatus = false;
    const int status = kind.toInt(&isStatus);
    if (!isStatus)
        throw std::logic_error("no such send failure");
    return std::make_exception_ptr(SupabaseLiveError::requestFailed(status, QString()));
}

//! Lets posted work run: task starts, stream deliveries and the wake-ups they cause.
inline void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

// The model tests have fakes of the same names (Gate, ...); this namespace keeps
// the two sets apart in the one test binary, where same-named classes would silently clash, and in
// a unity batch, where they would not compile. The chat suites say `using namespace chat`.
namespace chat {

//! Calls wait here until the test opens or fails them, first come first served.
template <typename T> class Gate {
public:
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };

    //! A stop request ends the wait with CancellationError, as an aborted request would, and the
    //! call leaves the gate. With `ignoresStop` the call keeps waiting for its answer.
    QCoro::Task<T> wait(std::stop_token stop = {})
    {
        auto made = AsyncStream<Outcome>::makeStream();
        AsyncStream<Outcome> stream = std::move(made.first);
        m_waiting.append(Waiter { m_calls++, made.second });
        // Like an aborted request, a stopped call wakes at once with CancellationError.
        const std::stop_token effectiveStop = ignoresStop ? std::stop_token() : stop;
        std::optional<Outcome> outcome = co_await stream.next(effectiveStop);
        if (!outcome)
            throw std::logic_error("gate dropped without an answer");
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        co_return T(std::move(*outcome->value));
    }

    [[nodiscard]] qsizetype waiting()
    {
        dropAbandoned();
        return m_waiting.size();
    }

    void open(T value)
    {
        dropAbandoned();
        if (m_waiting.isEmpty())
            throw std::logic_error("nothing waits at the gate");
        m_waiting.takeFirst().continuation.yield(Outcome { std::move(value), nullptr });
    }
    void fail(std::exception_ptr error)
    {
        dropAbandoned();
        if (m_waiting.isEmpty())
            throw std::logic_error("nothing waits at the gate");
        m_waiting.takeFirst().continuation.yield(Outcome { std::nullopt, std::move(error) });
    }
    //! Answers one call by the order it came in (0 for the gate's first call), whatever waits
    //! before it.
    void openCall(qsizetype call, T value) { take(call).yield(Outcome { std::move(value), nullptr }); }
    void failCall(qsizetype call, std::exception_ptr error)
    {
        take(call).yield(Outcome { std::nullopt, std::move(error) });
    }

    bool ignoresStop = false;

private:
    using Continuation = typename AsyncStream<Outcome>::Continuation;
    struct Waiter {
        qsizetype call;
        Continuation continuation;
    };

    void dropAbandoned()
    {
        m_waiting.removeIf([](const Waiter &waiter) { return waiter.continuation.isTerminated(); });
    }
    Continuation take(qsizetype call)
    {
        dropAbandoned();
        for (qsizetype index = 0; index < m_waiting.size(); ++index) {
            if (m_waiting.at(index).call == call)
                return m_waiting.takeAt(index).continuation;
        }
        throw std::logic_error("that call does not wait at the gate");
    }

    qsizetype m_calls = 0;
    QList<Waiter> m_waiting;
};

struct Done { };

struct PageRequest {
    QUuid conversationID;
    std::optional<QUuid> rootMessageID;
    std::optional<Timestamp> before;
    int limit = 0;
};

struct SendRequest {
    MessageDraft draft;
    QUuid conversationID;
    QUuid authorID;
};

class FakeConversationRepository final : public IdleConversationRepository {
public:
    Gate<MessagePage> pages;
    Gate<MessagePage> threadPages;
    Gate<Message> sends;
    Gate<Done> readMarks;
    Gate<QList<Conversation>> conversationLists;
    QList<PageRequest> pageRequests;
    QList<SendRequest> sendRequests;
    QList<QUuid> readMarkRequests;
    QList<AsyncStream<ConversationEvent>::Continuation> eventStreams;

    //! When set, a page it answers for comes at once, as the backend holds it; the others wait at
    //! their gate.
    std::function<std::optional<MessagePage>(const PageRequest &)> answersPages;

    QCoro::Task<QList<Conversation>> conversations(QUuid, std::stop_token stopToken = {}) override
    {
        return conversationLists.wait(std::move(stopToken));
    }
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token stopToken = {}) override
    {
        pageRequests.append({ conversationID, std::nullopt, before, limit });
        if (std::optional<MessagePage> page = answersPages ? answersPages(pageRequests.last()) : std::nullopt)
            return answered(std::move(*page));
        return pages.wait(std::move(stopToken));
    }
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int limit) override
    {
        pageRequests.append({ conversationID, rootMessageID, before, limit });
        if (std::optional<MessagePage> page = answersPages ? answersPages(pageRequests.last()) : std::nullopt)
            return answered(std::move(*page));
        return threadPages.wait();
    }
    //! Single-message reads, by id, in the order asked.
    Gate<std::optional<Message>> messageReads;
    QList<QUuid> messageReadRequests;
    QCoro::Task<std::optional<Message>> message(QUuid, QUuid id) override
    {
        messageReadRequests.append(id);
        return messageReads.wait();
    }
    //! A stop request finds the send still waiting for its session's token: nothing went out.
    bool stoppedBeforeRequest = false;
    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken) override
    {
        sendRequests.append({ draft, conversationID, authorID });
        if (stoppedBeforeRequest)
            return sentUnlessStopped(sends, std::move(stopToken));
        return sends.wait(std::move(stopToken));
    }
    QCoro::Task<> markConversationRead(QUuid conversationID, QUuid) override
    {
        readMarkRequests.append(conversationID);
        return waitDone(readMarks);
    }
    //! When set, the next stream fails to open: the call throws this (once).
    std::exception_ptr openFailure;

    //! The baseline each stream was opened with, in order.
    QList<std::optional<ConversationStreamBaseline>> streamBaselines;

    AsyncStream<ConversationEvent> conversationEvents(
        QUuid, std::optional<ConversationStreamBaseline> baseline = std::nullopt) override
    {
        streamBaselines.append(std::move(baseline));
        if (openFailure)
            std::rethrow_exception(std::exchange(openFailure, nullptr));
        auto made = AsyncStream<ConversationEvent>::makeStream();
        eventStreams.append(made.second);
        return std::move(made.first);
    }

private:
    static QCoro::Task<> waitDone(Gate<Done> &gate) { co_await gate.wait(); }
    static QCoro::Task<MessagePage> answered(MessagePage page) { co_return page; }
    static QCoro::Task<Message> sentUnlessStopped(Gate<Message> &gate, std::stop_token stop)
    {
        std::exception_ptr stopped;
        try {
            co_return co_await gate.wait(std::move(stop));
        } catch (const CancellationError &) {
            stopped = std::current_exception();
        }
        throw RequestNotSentError(stopped);
    }
};

//! The newest page a request asks for, of what a backend holding `messages` (in message order) has:
//! the replies of the request's thread, or the conversation's top-level messages.
inline MessagePage newestPageOf(const QList<Message> &messages, const PageRequest &request, qsizetype size = 30)
{
    QList<Message> scope;
    for (const Message &message : messages) {
        if (message.conversationID() == request.conversationID && message.parentMessageID == request.rootMessageID)
            scope.append(message);
    }
    const bool hasMore = scope.size() > size;
    return MessagePage(scope.mid(std::max<qsizetype>(scope.size() - size, 0)), hasMore);
}

class FakeUploadService final : public IdleUploadService {
public:
    QList<MessageAttachmentUploadDraft> uploads;

    QCoro::Task<MessageAttachment> uploadMessageAttachment(
        MessageAttachmentUploadDraft draft, QUuid, QUuid, QUuid, std::stop_token) override
    {
        uploads.append(draft);
        // Named as the live service names what it stores, under a path of its own for each upload.
        const QString name = SupabaseUploadService::sanitizeFileName(draft.fileName);
        co_return MessageAttachment(QUuid::createUuid(), AttachmentKind::document, name, draft.caption,
            draft.data.size(), QStringLiteral("message-attachments"),
            QStringLiteral("stored/%1-%2").arg(QUuid::createUuid().toString(QUuid::WithoutBraces), name));
    }
};

class FakeTaskRepository final : public IdleTaskRepository {
public:
    QList<AsyncStream<TaskEvent>::Continuation> eventStreams;

    //! The tasks each stream was opened with, in order.
    QList<std::optional<QList<Task>>> streamBaselines;

    AsyncStream<TaskEvent> taskEvents(QUuid, std::optional<QList<Task>> knownTasks = std::nullopt) override
    {
        streamBaselines.append(std::move(knownTasks));
        auto made = AsyncStream<TaskEvent>::makeStream();
        eventStreams.append(made.second);
        return std::move(made.first);
    }
};

class FakeNotificationRepository final : public NotificationRepository {
public:
    Gate<QList<NotificationItem>> lists;
    Gate<Done> markAll;
    QList<AsyncStream<NotificationEvent>::Continuation> eventStreams;

    QCoro::Task<QList<NotificationItem>> notifications(QUuid, std::stop_token stopToken = {}) override
    {
        return lists.wait(std::move(stopToken));
    }
    QCoro::Task<> markAllRead(QUuid) override { return waitDone(markAll); }
    //! The notifications each stream was opened with, in order.
    QList<std::optional<QList<NotificationItem>>> streamBaselines;

    AsyncStream<NotificationEvent> notificationEvents(
        QUuid, std::optional<QList<NotificationItem>> known = std::nullopt) override
    {
        streamBaselines.append(std::move(known));
        auto made = AsyncStream<NotificationEvent>::makeStream();
        eventStreams.append(made.second);
        return std::move(made.first);
    }

private:
    static QCoro::Task<> waitDone(Gate<Done> &gate) { co_await gate.wait(); }
};

class FakeLiveNotificationControls final : public LiveNotificationControls {
public:
    Gate<Done> marks;
    QList<SearchResultDestination> requests;
    QStringList writes; // device token registrations, which the chat never makes

    QCoro::Task<> markRead(QUuid, SearchResultDestination destination) override
    {
        requests.append(destination);
        co_await marks.wait();
    }
    QCoro::Task<> registerDeviceToken(QString, std::optional<QUuid>, bool, std::optional<QString>) override
    {
        writes.append(QStringLiteral("registerDeviceToken"));
        co_return;
    }
};

using Tracked = RecordingTelemetry::Tracked;
using Captured = RecordingTelemetry::Captured;

class FakeChatHost final : public ChatEngineHost {
public:
    KavloAppPhase phase = KavloAppPhase::ready;
    std::optional<QUuid> workspaceID = QUuid::createUuid();
    std::optional<QUuid> userID = QUuid::createUuid();
    std::optional<QUuid> selectedConversation;
    bool notificationsSupported = true;
    bool liveNotifications = false;

    FakeConversationRepository conversations;
    FakeUploadService uploads;
    FakeTaskRepository tasks;
    FakeNotificationRepository notificationRepository_;
    FakeLiveNotificationControls marker;
    RecordingTelemetry recorder;
    QList<Tracked> &tracked = recorder.tracked;
    QList<Captured> &captured = recorder.captured;

    QList<ToastState> toasts;
    QList<std::optional<QUuid>> reloads;
    Gate<bool> reloadGate;
    QList<SearchResultDestination> unreadDestinations; // what hasUnreadNotification answers true for
    QList<SearchResultDestination> locallyMarkedRead;
    QList<QList<NotificationItem>> replacedNotifications;
    QList<TaskEvent> taskEvents;
    QList<NotificationEvent> notificationEvents;
    QHash<QUuid, QList<PendingComposerAttachmentDraft>> composerFiles;
    QList<QUuid> discardedComposers;
    QList<PendingComposerAttachmentDraft> deletedFiles;

    //! The notification read marks over this host's fakes, which the engine's conversation marks
    //! go through as they go through the model's.
    NotificationReadMarks readMarks { NotificationReadMarks::Host {
        [this] { return phase; },
        [this] { return workspaceID; },
        [this] { return notificationsSupported; },
        [this]() -> NotificationRepository & { return notificationRepository_; },
        [this]() -> LiveNotificationControls * { return liveNotifications ? &marker : nullptr; },
        [this](QList<NotificationItem> items) { replacedNotifications.append(items); },
        [this](ToastState toast) { toasts.append(toast); },
    } };

    KavloAppPhase appPhase() const override { return phase; }
    std::optional<QUuid> selectedWorkspaceID() const override { return workspaceID; }
    std::optional<QUuid> currentUserID() const override { return userID; }
    std::optional<QUuid> selectedConversationID() const override { return selectedConversation; }
    void selectDashboard() override { selectedConversation.reset(); }
    //! When set, the engine reaches these (a live service over the loopback backend) in place of
    //! the fakes.
    ConversationRepository *liveConversations = nullptr;
    UploadService *liveUploads = nullptr;
    ConversationRepository &conversationRepository() override
    {
        return liveConversations ? *liveConversations : conversations;
    }
    UploadService &uploadService() override { return liveUploads ? *liveUploads : uploads; }
    //! Told where a test's fakes stand for a backend that answered a request; the live client's,
    //! when `liveReachability` is set before the engine is made.
    BackendReachability reachability;
    BackendReachability *liveReachability = nullptr;
    BackendReachability *backendReachability() override { return liveReachability ? liveReachability : &reachability; }
    KavloTelemetry &telemetry() override { return recorder; }
    void showToast(const ToastState &toast) override { toasts.append(toast); }
    QCoro::Task<bool> reloadWorkspace(std::optional<QUuid> id) override
    {
        reloads.append(id);
        return reloadGate.wait();
    }
    bool hasUnreadNotification(const SearchResultDestination &destination, const QUuid &) const override
    {
        return unreadDestinations.contains(destination);
    }
    void markNotificationsReadLocally(const SearchResultDestination &destination, const QUuid &) override
    {
        locallyMarkedRead.append(destination);
        unreadDestinations.removeAll(destination);
    }
    QCoro::Task<void> syncNotificationReadState(
        SearchResultDestination destination, QUuid workspace, bool shouldShowToast) override
    {
        return readMarks.syncReadState(std::move(destination), workspace, shouldShowToast);
    }
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &conversationID) override
    {
        discardedComposers.append(conversationID);
        return composerFiles.take(conversationID);
    }
    void deleteStagedFiles(const QList<PendingComposerAttachmentDraft> &drafts) override
    {
        deletedFiles.append(drafts);
    }

    //! The writes that reached a repository or service call no chat test serves (see IdleServices.h).
    [[nodiscard]] QStringList unservedWrites() const
    {
        return conversations.writes + uploads.writes + tasks.writes + marker.writes;
    }

    [[nodiscard]] QStringList trackedEvents() const
    {
        QStringList names;
        for (const Tracked &entry : tracked)
            names.append(entry.event);
        return names;
    }
};

// Values --------------------------------------------------------------------------------------------

constexpr Timestamp epoch = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

inline Timestamp at(double seconds)
{
    return epoch + std::chrono::microseconds(qint64(seconds * 1e6));
}

inline Message message(const QUuid &conversationID, double seconds, std::optional<QUuid> parent = std::nullopt,
    QUuid author = QUuid::createUuid(), QUuid id = QUuid::createUuid(), qint64 replyCount = 0)
{
    return Message(id, conversationID, author, QStringLiteral("body"), at(seconds), replyCount, false, {}, std::nullopt,
        parent, {});
}

inline Conversation conversation(const QUuid &workspaceID, const QString &name, double lastActivitySeconds,
    qint64 unreadCount = 0, QUuid id = QUuid::createUuid())
{
    return Conversation(
        id, workspaceID, name, QString(), ConversationKind::channel, false, {}, unreadCount, at(lastActivitySeconds));
}

inline PendingComposerAttachmentDraft stagedFile(const QString &path, const QString &name)
{
    PendingComposerAttachmentDraft draft;
    draft.id = QUuid::createUuid();
    draft.fileName = name;
    draft.byteSize = 4;
    draft.stagingFileURL = QUrl::fromLocalFile(path);
    return draft;
}

//! Writes `bytes` to `path` and stages it as the picked file `name`, sized as written.
inline PendingComposerAttachmentDraft writtenStagedFile(
    const QString &path, const QString &name, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot stage a test file");
    PendingComposerAttachmentDraft draft = stagedFile(path, name);
    draft.byteSize = bytes.size();
    return draft;
}

} // namespace chat

} // namespace kavlo::test
