// The chat screen drawn offscreen over the real chat parts. Opening a conversation of 100,000
// messages must draw its first screen as fast as one of 100: only the newest page is fetched and
// only the visible delegates are built. Printed after the table: the ratio of the two opening times
// (goal at most 1.5), and the frame time while 64 live messages arrive one after another.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloFeatures/AppModel/Chat/ChatEngine.h"
#include "KavloFeatures/AppModel/ChatView/ChatComposer.h"
#include "KavloFeatures/AppModel/ChatView/ChatTimelineRenderer.h"
#include "KavloFeatures/Chat/ChatScreenModel.h"
#include "KavloFeatures/Chat/KavloChatModule.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using namespace kavlo;

namespace {

constexpr Timestamp epoch = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

Timestamp at(qint64 seconds)
{
    return epoch + std::chrono::seconds(seconds);
}

QUuid messageID(const QUuid &conversationID, qint64 index)
{
    return QUuid(uint(index), ushort(conversationID.data2), ushort(conversationID.data3), 1, 2, 3, 4, 5, 6, 7, 8);
}

Message messageAt(const QUuid &conversationID, qint64 index)
{
    return Message(messageID(conversationID, index), conversationID, QUuid(), QStringLiteral("Message %1").arg(index),
        at(index), 0, false, {}, {});
}

// The backend: each conversation holds `sizes` messages, one a second from the epoch; a page is the
// `limit` messages just older than the cursor, found by index as a server's index would.
class ServerConversations final : public ConversationRepository {
public:
    QHash<QUuid, qint64> sizes;

    QCoro::Task<QList<Conversation>> conversations(QUuid) override { co_return QList<Conversation>(); }
    QCoro::Task<Conversation> createChannel(QUuid, ChannelDraft) override { throw std::logic_error("unused"); }
    QCoro::Task<Conversation> updateChannel(QUuid, QUuid, ChannelDraft) override { throw std::logic_error("unused"); }
    QCoro::Task<Conversation> openDirectMessage(QUuid, QList<QUuid>) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<Message>> messages(QUuid) override { throw std::logic_error("unused"); }
    QCoro::Task<MessagePage> messagesPage(QUuid conversationID, std::optional<Timestamp> before, int limit) override
    {
        const qint64 end = before ? (*before - epoch).count() / 1'000'000 : sizes.value(conversationID);
        const qint64 begin = std::max<qint64>(0, end - limit);
        QList<Message> page;
        for (qint64 i = begin; i < end; ++i)
            page.append(messageAt(conversationID, i));
        co_return MessagePage(page, begin > 0);
    }
    QCoro::Task<Message> sendMessage(MessageDraft, QUuid, QUuid, std::stop_token) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override { co_return; }
    AsyncStream<ConversationEvent> conversationEvents(QUuid) override { return {}; }
};

class IdleTasks final : public TaskRepository {
public:
    QCoro::Task<QList<Project>> projects(QUuid) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<Task>> tasks(QUuid) override { throw std::logic_error("unused"); }
    QCoro::Task<Task> update(Task) override { throw std::logic_error("unused"); }
    QCoro::Task<Task> createTask(TaskDraft) override { throw std::logic_error("unused"); }
    QCoro::Task<> deleteTask(QUuid, QUuid) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<TaskAttachment>> taskAttachments(QUuid, QUuid) override { throw std::logic_error("unused"); }
    QCoro::Task<TaskAttachment> persistTaskAttachment(TaskAttachment, QUuid, QUuid) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<QList<TaskActivityEntry>> taskActivityEntries(QUuid, QUuid, int) override
    {
        throw std::logic_error("unused");
    }
    AsyncStream<TaskEvent> taskEvents(QUuid) override { return {}; }
};

class IdleNotifications final : public NotificationRepository {
public:
    QCoro::Task<QList<NotificationItem>> notifications(QUuid) override { co_return QList<NotificationItem>(); }
    QCoro::Task<> markAllRead(QUuid) override { co_return; }
    AsyncStream<NotificationEvent> notificationEvents(QUuid) override { return {}; }
};

class IdleUploads final : public UploadService {
public:
    QCoro::Task<MessageAttachment> uploadMessageAttachment(
        MessageAttachmentUploadDraft, QUuid, QUuid, QUuid, std::stop_token) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<TaskAttachment> uploadTaskAttachment(TaskAttachmentUploadDraft, QUuid, QUuid, QUuid) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<QUrl> downloadURL(MessageAttachment, QUuid) override { throw std::logic_error("unused"); }
    QCoro::Task<QUrl> downloadURL(TaskAttachment, QUuid) override { throw std::logic_error("unused"); }
};

// The rest of the model, both for the engine and for the chat view parts.
class BenchmarkHost final : public ChatEngineHost, public ChatViewHost {
public:
    QUuid workspace = QUuid::createUuid();
    QUuid user = QUuid::createUuid();
    std::optional<QUuid> selected;
    ServerConversations conversations;
    IdleTasks taskRepository_;
    IdleNotifications notifications;
    IdleUploads uploads;
    NoOpKavloTelemetry noTelemetry;

    KavloAppPhase appPhase() const override { return KavloAppPhase::ready; }
    std::optional<QUuid> selectedWorkspaceID() const override { return workspace; }
    std::optional<QUuid> currentUserID() const override { return user; }
    std::optional<QUuid> selectedConversationID() const override { return selected; }
    void selectDashboard() override { selected.reset(); }
    ConversationRepository &conversationRepository() override { return conversations; }
    UploadService &uploadService() override { return uploads; }
    TaskRepository &taskRepository() override { return taskRepository_; }
    NotificationRepository &notificationRepository() override { return notifications; }
    bool supportsNotifications() const override { return false; }
    LiveNotificationControls *liveNotificationControls() override { return nullptr; }
    KavloTelemetry &telemetry() override { return noTelemetry; }
    void showToast(const ChatToast &) override { }
    QCoro::Task<bool> reloadWorkspace(std::optional<QUuid>) override { co_return false; }
    bool hasUnreadNotification(const SearchResultDestination &, const QUuid &) const override { return false; }
    void markNotificationsReadLocally(const SearchResultDestination &, const QUuid &) override { }
    void replaceNotifications(QList<NotificationItem>) override { }
    void applyTaskEvent(const TaskEvent &) override { }
    void applyNotificationEvent(const NotificationEvent &) override { }
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &) override { return {}; }

    // ChatViewHost
    void selectConversation(const QUuid &conversationID, bool) override { selected = conversationID; }
    QList<UserProfile> members() const override { return {}; }
    std::optional<UserProfile> memberProfile(const QUuid &) const override { return std::nullopt; }
    std::optional<QString> linkedTaskTitle(const Message &) const override { return std::nullopt; }
    QList<Task> tasks() const override { return {}; }
    QString displayName(const Conversation &conversation) const override { return conversation.name; }
    bool isWorkspaceManager() const override { return true; }
    std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const override { return std::nullopt; }
    void clearPendingChatDeepLinkFocus() override { }
    bool isMutatingWorkspaceAdmin() const override { return false; }
    void setMutatingWorkspaceAdmin(bool) override { }
    void setWorkspaceAdminErrorMessage(std::optional<QString>) override { }
    QCoro::Task<bool> loadWorkspace(std::optional<QUuid>, bool, bool) override { co_return true; }
    QCoro::Task<bool> loadWorkspaceAdminData(QUuid) override { co_return true; }
};

class Commands final : public ChatScreenCommands {
public:
    bool isWorkspaceManager() const override { return true; }
    QString displayName(const Conversation &conversation) const override { return conversation.name; }
    void showToast(const ChatToast &) override { }
    bool supportsWorkspaceSearch() const override { return true; }
    bool canCreateTaskFromMessage() const override { return false; }
    void presentSearch() override { }
    void selectTask(const QUuid &) override { }
    void presentTaskEditorFromMessage(const QUuid &) override { }
    void openURL(const QUrl &) override { }
};

const QByteArray chatScreenQml = R"(
import QtQuick
import Kavlo.Chat
ChatView {
    required property var model
    chatModel: model
}
)";

// The chat screen in a window of 1000 by 760, showing no conversation yet; the workspace has a
// short and a long conversation, neither loaded.
struct Screen {
    ManualClock clock;
    BenchmarkHost host;
    ChatEngine engine { static_cast<ChatEngineHost &>(host), clock };
    ChatTimelineRenderer renderer { engine, host };
    ChatComposer composer { engine, host, clock, {}, QDir::tempPath() };
    ChatScreenState screenState { engine, host, clock };
    ChatMessageRowListModel timelineRows { engine, host, renderer,
        ChatMessageRowListModel::Source::selectedConversation };
    ChatMessageRowListModel threadRows { engine, host, renderer, ChatMessageRowListModel::Source::openThread };
    Commands commands;
    ChatScreenModel screen;
    QQmlEngine qml;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    Conversation shortConversation { QUuid::createUuid(), host.workspace, QStringLiteral("short"), QString(),
        ConversationKind::channel, false, {}, 0, at(100) };
    Conversation longConversation { QUuid::createUuid(), host.workspace, QStringLiteral("long"), QString(),
        ConversationKind::channel, false, {}, 0, at(100'000) };
    qint64 newest = 0;

    Screen()
    {
        host.conversations.sizes.insert(shortConversation.id(), 100);
        host.conversations.sizes.insert(longConversation.id(), 100'000);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = host.workspace;
        snapshot.conversations = { shortConversation, longConversation };
        engine.installWorkspace(snapshot);
        ChatScreenParts parts;
        parts.engine = &engine;
        parts.screenState = &screenState;
        parts.composer = &composer;
        parts.renderer = &renderer;
        parts.timelineRows = &timelineRows;
        parts.threadRows = &threadRows;
        parts.commands = &commands;
        screen.setParts(parts);

        initializeKavloChat(qml);
        QQmlComponent component(&qml);
        component.setData(chatScreenQml, QUrl(QStringLiteral("qrc:/kavlo/benchmarks/chat.qml")));
        root.reset(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({ { QStringLiteral("model"), QVariant::fromValue(&screen) } })));
        if (!root)
            throw std::runtime_error(component.errorString().toStdString());
        window.resize(1000, 760);
        root->setSize(QSizeF(1000, 760));
        root->setParentItem(window.contentItem());
        window.show();
        drawFrame();
    }

    void drawFrame()
    {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }

    //! Selects the conversation and waits until its newest page is in the list, then draws.
    void open(const Conversation &conversation)
    {
        host.selected = conversation.id();
        engine.hydrateConversationMessagesIfNeeded(conversation.id());
        screen.scheduleRefresh();
        auto *rows = qobject_cast<QAbstractItemModel *>(screen.timelineRows());
        while (rows->rowCount() < ChatEngine::messagePageSize)
            QCoreApplication::processEvents();
        newest = host.conversations.sizes.value(conversation.id());
        drawFrame();
    }

    void receiveOne(const Conversation &conversation)
    {
        engine.applyConversationEvents({ ConversationEvent::messageCreated(messageAt(conversation.id(), newest++)) });
        drawFrame();
    }
};

void BM_OpenConversation(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<Screen>();
        const Conversation &conversation = state.range(0) == 100 ? screen->shortConversation : screen->longConversation;
        state.ResumeTiming();
        screen->open(conversation);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenConversation)->Arg(100)->Arg(100'000)->Iterations(15)->Unit(benchmark::kMillisecond);

// One live message arriving in the open conversation and the frame that shows it; 64 in a row.
void BM_LiveMessageFrame(benchmark::State &state)
{
    Screen screen;
    screen.open(screen.longConversation);
    for (auto _ : state)
        screen.receiveOne(screen.longConversation);
}
BENCHMARK(BM_LiveMessageFrame)->Iterations(64)->Unit(benchmark::kMillisecond);

class ChatScreenReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double shortOpen = m_times["BM_OpenConversation/100/iterations:15"];
        const double longOpen = m_times["BM_OpenConversation/100000/iterations:15"];
        if (shortOpen > 0 && longOpen > 0)
            std::printf("Opening 100,000 messages takes %.2fx the time of opening 100 (goal: at most 1.50)\n",
                longOpen / shortOpen);
        const double frame = m_times["BM_LiveMessageFrame/iterations:64"];
        if (frame > 0)
            std::printf("Frame time while 64 live messages arrive: %.2f ms per message\n", frame);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller picked a platform: the benchmark draws with the software renderer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ChatScreenReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
