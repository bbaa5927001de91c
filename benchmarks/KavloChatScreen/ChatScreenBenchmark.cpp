// The chat screen drawn offscreen over the real chat parts, with a conversation whose messages the
// client holds: 100 of them, or 100,000 (as after a long read back through the history; the server
// holds 200,000 either way, so older pages can always load). Each figure is printed as a ratio of the
// 100,000 case to the 100 case measured in the same run:
// - opening the conversation until its first screen is drawn (goal at most 1.5);
// - one live message from its arrival at the engine's queue, through the 80 ms batch window, to the
//   drawn frame that shows it;
// - scrolling the timeline towards older messages one step per drawn frame, starting at the oldest
//   held row, so older pages load on the way (the counters show how many pages came).
// The counters `held` show the messages the client held when each measurement started, and `rows`
// the rows the timeline's list had made when the conversation was first drawn.

#include "KavloCore/Async/SystemClock.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Screen/ChatScreenModel.h"
#include "KavloFeatures/Chat/Screen/KavloChatModule.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"
#include "tests/support/IdleServices.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "benchmarks/support/BenchmarkRun.h"
#include "benchmarks/support/EventLoopWait.h"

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
class ServerConversations final : public test::IdleConversationRepository {
public:
    QHash<QUuid, qint64> sizes;

    QCoro::Task<QList<Conversation>> conversations(QUuid, std::stop_token = {}) override
    {
        co_return QList<Conversation>();
    }
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int limit, std::stop_token = {}) override
    {
        const qint64 end = before ? (*before - epoch).count() / 1'000'000 : sizes.value(conversationID);
        const qint64 begin = std::max<qint64>(0, end - limit);
        QList<Message> page;
        for (qint64 i = begin; i < end; ++i)
            page.append(messageAt(conversationID, i));
        co_return MessagePage(page, begin > 0);
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override { co_return; }
    AsyncStream<ConversationEvent> conversationEvents(QUuid, std::optional<ConversationStreamBaseline> = {}) override
    {
        return {};
    }
};

// The rest of the model, both for the engine and for the chat view parts. Like the program's root,
// it tells the row lists when the selection moves: they learn of it from nobody else.
class BenchmarkHost final : public ChatEngineHost, public ChatViewHost {
public:
    QUuid workspace = QUuid::createUuid();
    QUuid user = QUuid::createUuid();
    std::optional<QUuid> selected;
    std::function<void()> selectionChanged;
    ServerConversations conversations;
    test::IdleUploadService uploads;
    NoOpKavloTelemetry noTelemetry;

    KavloAppPhase appPhase() const override { return KavloAppPhase::ready; }
    std::optional<QUuid> selectedWorkspaceID() const override { return workspace; }
    std::optional<QUuid> currentUserID() const override { return user; }
    std::optional<QUuid> selectedConversationID() const override { return selected; }
    void selectDashboard() override { select(std::nullopt); }
    ConversationRepository &conversationRepository() override { return conversations; }
    UploadService &uploadService() override { return uploads; }
    KavloTelemetry &telemetry() override { return noTelemetry; }
    void showToast(const ToastState &) override { }
    QCoro::Task<bool> reloadWorkspace(std::optional<QUuid>) override { co_return false; }
    bool hasUnreadNotification(const SearchResultDestination &, const QUuid &) const override { return false; }
    void markNotificationsReadLocally(const SearchResultDestination &, const QUuid &) override { }
    QCoro::Task<void> syncNotificationReadState(SearchResultDestination, QUuid, bool) override { co_return; }
    QList<PendingComposerAttachmentDraft> discardComposerState(const QUuid &) override { return {}; }

    // ChatViewHost
    void selectConversation(const QUuid &conversationID, bool) override { select(conversationID); }
    QList<UserProfile> members() const override { return {}; }
    std::optional<UserProfile> memberProfile(const QUuid &) const override { return std::nullopt; }
    std::optional<QString> linkedTaskTitle(const Message &) const override { return std::nullopt; }
    QList<Task> tasks() const override { return {}; }
    QString displayName(const Conversation &conversation) const override { return conversation.name; }
    bool isWorkspaceManager() const override { return true; }
    std::optional<ChatViewFocusTarget> pendingChatDeepLinkFocusTarget() const override { return std::nullopt; }
    void clearPendingChatDeepLinkFocus() override { }
    QCoro::Task<bool> loadWorkspace(std::optional<QUuid>, bool, bool) override { co_return true; }

private:
    void select(std::optional<QUuid> conversationID)
    {
        if (std::exchange(selected, conversationID) != conversationID && selectionChanged)
            selectionChanged();
    }
};

class Context final : public ChatScreenContext {
public:
    using ChatScreenContext::ChatScreenContext;

    bool isWorkspaceManager() const override { return true; }
    QString displayName(const Conversation &conversation) const override { return conversation.name; }
    void showToast(const ToastState &) override { }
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

// Every conversation on the server holds this many messages, one a second from the epoch.
constexpr qint64 serverHistory = 200'000;

// How long a step may wait for what it expects (rows, a live message, an older page) before the
// benchmark reports it as a failure instead of waiting for ever.
constexpr std::chrono::seconds waitLimit { 60 };

// Turns the event loop until `done` holds; false once the limit has passed without it.
template <typename Done> bool waitUntil(const Done &done)
{
    return bench::waitUntil(done, waitLimit);
}

// The chat screen in a window of 1000 by 760, showing no conversation yet; the workspace has one
// conversation, of which the client holds the newest `held` messages. The clock is the system's, so
// the batch window takes its real 80 ms.
struct Screen {
    SystemClock clock;
    BenchmarkHost host;
    ChatEngine engine { static_cast<ChatEngineHost &>(host), clock };
    ChatTimelineRenderer renderer { engine, host };
    ChatComposerState composer { engine, host, clock, {}, QDir::tempPath() };
    ChatScreenState screenState { engine, host, clock };
    ChatMessageRowListModel timelineRows { engine, host, renderer,
        ChatMessageRowListModel::Source::selectedConversation };
    ChatMessageRowListModel threadRows { engine, host, renderer, ChatMessageRowListModel::Source::openThread };
    Context context { ChatScreenParts { .engine = &engine,
        .screenState = &screenState,
        .composer = &composer,
        .renderer = &renderer,
        .timelineRows = &timelineRows,
        .threadRows = &threadRows } };
    ChatScreenModel screen;
    QQmlEngine qml;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    Conversation conversation { QUuid::createUuid(), host.workspace, QStringLiteral("history"), QString(),
        ConversationKind::channel, false, {}, 0, at(serverHistory) };
    qint64 newest = serverHistory;

    explicit Screen(qint64 held)
    {
        host.selectionChanged = [this] {
            timelineRows.selectionChanged();
            threadRows.selectionChanged();
        };
        host.conversations.sizes.insert(conversation.id(), serverHistory);
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = host.workspace;
        snapshot.conversations = { conversation };
        QList<Message> messages;
        messages.reserve(held);
        for (qint64 i = serverHistory - held; i < serverHistory; ++i)
            messages.append(messageAt(conversation.id(), i));
        snapshot.messagesByConversation.insert(conversation.id(), messages);
        ConversationPaginationState paging;
        paging.hasOlderMessages = true;
        paging.oldestLoadedAt = at(serverHistory - held);
        snapshot.paginationByConversation.insert(conversation.id(), paging);
        engine.installWorkspace(snapshot);
        screen.setContext(&context);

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

    // The row lists go before the host: nothing that selects while the screen is taken down reaches
    // them.
    ~Screen() { host.selectionChanged = nullptr; }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    [[nodiscard]] qsizetype held() const { return engine.messages(conversation.id())->size(); }
    [[nodiscard]] QAbstractItemModel *rows() { return qobject_cast<QAbstractItemModel *>(screen.timelineRows()); }

    void drawFrame()
    {
        bench::runPendingEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }

    //! Selects the conversation as the sidebar does and waits until its rows are in the list, then
    //! draws; false when the rows did not come.
    [[nodiscard]] bool open()
    {
        host.selectConversation(conversation.id(), false);
        engine.hydrateConversationMessagesIfNeeded(conversation.id());
        screen.scheduleRefresh();
        const qsizetype expected = std::min<qsizetype>(held(), messagePageSize);
        if (!waitUntil([this, expected] { return rows()->rowCount() >= expected; }))
            return false;
        drawFrame();
        return true;
    }

    //! One message as the live stream hands it over: queued, applied when the batch window closes,
    //! then shown; false when it did not reach the list.
    [[nodiscard]] bool receiveOne()
    {
        const Message message = messageAt(conversation.id(), newest++);
        engine.enqueueConversationEvent(ConversationEvent::messageCreated(message));
        if (!waitUntil([this, &message] { return timelineRows.rowOf(message.id()) >= 0; }))
            return false;
        drawFrame();
        return true;
    }

    [[nodiscard]] QQuickItem *timelineList() const
    {
        return root->findChild<QQuickItem *>(QStringLiteral("timelineList"));
    }

    [[nodiscard]] bool isLoadingOlder() const
    {
        return engine.messagePagination(conversation.id()).isLoadingOlderMessages;
    }

    //! Shows the oldest held row at the top, and lets a page it asks for arrive; false when that
    //! page did not. The list starts with the newest rows; every held message is made a row first.
    [[nodiscard]] bool showOldestHeldRow()
    {
        while (timelineRows.hasOlderRows())
            timelineRows.showOlderRows();
        drawFrame();
        QMetaObject::invokeMethod(timelineList(), "positionViewAtEnd");
        drawFrame();
        // A frame after each turn until the page is in, as the list asks for it while it is drawn.
        const QDeadlineTimer deadline(waitLimit);
        while (isLoadingOlder()) {
            if (deadline.hasExpired())
                return false;
            drawFrame();
        }
        drawFrame();
        return true;
    }

    //! One step of `pixels` towards older messages, and the frame that shows it.
    void scrollTowardsOlder(qreal pixels)
    {
        QQuickItem *list = timelineList();
        const qreal origin = list->property("originY").toReal();
        const qreal y = list->property("contentY").toReal();
        list->setProperty("contentY", std::max(origin - list->property("topMargin").toReal(), y - pixels));
        drawFrame();
    }
};

void BM_OpenConversation(benchmark::State &state)
{
    // One screen opened unmeasured first: the process's first opening also pays for what every
    // later one finds ready (glyphs drawn once, the chat module's types read), which would count
    // against whichever size runs first.
    if (!Screen(state.range(0)).open()) {
        state.SkipWithError("the conversation's rows did not reach the timeline");
        return;
    }
    double held = 0;
    double rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<Screen>(state.range(0));
        held += double(screen->held());
        state.ResumeTiming();
        const bool opened = screen->open();
        state.PauseTiming();
        if (!opened) {
            state.SkipWithError("the conversation's rows did not reach the timeline");
            break;
        }
        rows += double(screen->timelineRows.rowCount());
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["held"] = benchmark::Counter(held, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenConversation)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(bench::iterations(15))
    ->Unit(benchmark::kMillisecond);

// One live message arriving in the open conversation and the frame that shows it; 32 in a row.
void BM_LiveMessageFrame(benchmark::State &state)
{
    Screen screen(state.range(0));
    if (!screen.open()) {
        state.SkipWithError("the conversation's rows did not reach the timeline");
        return;
    }
    state.counters["held"] = double(screen.held());
    for (auto _ : state) {
        if (!screen.receiveOne()) {
            state.SkipWithError("a live message did not reach the timeline");
            break;
        }
    }
}
BENCHMARK(BM_LiveMessageFrame)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(bench::iterations(32))
    ->Unit(benchmark::kMillisecond);

// Scrolling towards older messages, 60 pixels a frame, from the oldest held row: every page that
// comes in is loaded while the reader scrolls.
void BM_TimelineScroll(benchmark::State &state)
{
    Screen screen(state.range(0));
    if (!screen.open() || !screen.showOldestHeldRow()) {
        state.SkipWithError("the timeline did not show the oldest held message");
        return;
    }
    const qsizetype before = screen.held();
    for (auto _ : state)
        screen.scrollTowardsOlder(60);
    state.counters["held"] = double(before);
    state.counters["pages_loaded"] = double(screen.held() - before) / messagePageSize;
}
BENCHMARK(BM_TimelineScroll)
    ->ArgName("held")
    ->Arg(100)
    ->Arg(100'000)
    ->Iterations(bench::iterations(400))
    ->Unit(benchmark::kMillisecond);

// Prints each benchmark's 100,000 case as a multiple of its 100 case.
class ChatScreenReporter final : public bench::Reporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        Reporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        Reporter::Finalize();
        const auto print = [this](const char *family, const char *what, const char *goal) {
            const double small = m_times[family]["held:100"];
            const double large = m_times[family]["held:100000"];
            if (small > 0 && large > 0)
                std::printf("%s: %.2f ms holding 100,000 messages, %.2f ms holding 100: %.2fx%s\n", what, large, small,
                    large / small, goal);
        };
        print("BM_OpenConversation", "Opening the conversation", " (goal: at most 1.50)");
        print("BM_LiveMessageFrame", "A live message to its frame, batch window included", "");
        print("BM_TimelineScroll", "A scroll step to its frame, older pages loading", "");
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller picked a platform: the benchmark draws with the software renderer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ChatScreenReporter reporter;
    return bench::runBenchmarks(argc, argv, reporter);
}
