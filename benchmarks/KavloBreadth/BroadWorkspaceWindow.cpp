#include "benchmarks/KavloBreadth/BroadWorkspaceWindow.h"

#include "KavloApp/KavloApplication.h"
#include "KavloApp/StartupProbe.h"
#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Async/TaskHandle.h"
#include "KavloData/Assembly/KavloServiceContainer.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAuthService.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloData/Mock/MockNotificationRepository.h"
#include "KavloData/Mock/MockProfileRepository.h"
#include "KavloData/Mock/MockSearchRepository.h"
#include "KavloData/Mock/MockTaskRepository.h"
#include "KavloData/Mock/MockUploadService.h"
#include "KavloData/Mock/MockWorkspaceRepository.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Chat/Model/MessageTimeline.h"
#include "KavloFeatures/Chat/View/ChatMessageRowListModel.h"
#include "KavloFeatures/Notifications/Model/NotificationListModel.h"
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <stdexcept>
#include <string>

#include "benchmarks/KavloBreadth/TeammateConversationRepository.h"
#include "benchmarks/support/EventLoopWait.h"

namespace kavlo::bench {

namespace {

using Seed = MockDemoData::Seed;
using SteadyClock = std::chrono::steady_clock;

// The longest any one step may take before the benchmark reports it: far beyond what any step takes
// even in the sanitizer build, so only a step that never ends reaches it.
constexpr std::chrono::milliseconds stepLimit = std::chrono::minutes(30);

// With nothing drawn for this long while a step waits for its frame, the wait asks for one: what the
// step waits for may have come about without a change that draws (it never has, so far).
constexpr std::chrono::milliseconds frameNudge { 100 };
// The sidebar rows' `kind` of a channel and of a direct message.
const QString channelKind = QStringLiteral("channel");
const QString directMessageKind = QStringLiteral("directMessage");

double millisecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The processor time of the whole process, every thread's, in milliseconds.
double processorMs()
{
    timespec time {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

// Starts timing a step; `took()` is the time and the processor time since.
class Stopwatch {
public:
    [[nodiscard]] BroadWorkspaceWindow::Took took() const
    {
        return { millisecondsSince(m_start), processorMs() - m_processorStart };
    }

private:
    SteadyClock::time_point m_start = SteadyClock::now();
    double m_processorStart = processorMs();
};

double statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

// What is resident once freed heap has gone back to the system, so the figure counts what is held
// rather than what the allocator keeps in reserve.
double residentKiB()
{
    malloc_trim(0);
    return statusKiB("VmRSS:");
}

// Clearing the soft-dirty bits with 5 resets VmHWM to the resident set of the moment (Linux 4.0 on).
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what);
}

// The first shown item named `name` under `item` (itself included), walking shown items only and
// `depth` levels at most: a screen stands a few loaders deep, its rows far below.
QQuickItem *findShown(QQuickItem *item, const QString &name, int depth)
{
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return nullptr;
    if (item->objectName() == name)
        return item;
    if (depth == 0)
        return nullptr;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findShown(child, name, depth - 1))
            return found;
    }
    return nullptr;
}

// The first item named `name` under `item` (itself included), shown or not. Walks the whole tree:
// for the places looked up once, never while a step is timed.
QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The preview services as `KavloServiceContainer::preview` makes them, over `store`, with teammates
// writing into its conversations.
KavloServiceContainer previewServices(const std::shared_ptr<KavloMockStore> &store,
    std::shared_ptr<TeammateConversationRepository> conversations, const std::shared_ptr<Clock> &clock)
{
    return KavloServiceContainer(KavloServiceMode::preview, std::nullopt, KavloServiceCapabilities(true, true, true),
        std::make_shared<MockAuthService>(store, true), std::make_shared<MockProfileRepository>(store),
        std::make_shared<MockWorkspaceRepository>(store), std::move(conversations),
        std::make_shared<MockTaskRepository>(store), std::make_shared<MockSearchRepository>(store),
        std::make_shared<MockNotificationRepository>(store), std::make_shared<MockUploadService>(clock),
        std::make_shared<NoOpKavloTelemetry>());
}

} // namespace

BroadWorkspaceWindow::BroadWorkspaceWindow(const BroadPreviewSeed::Breadth &breadth)
    : m_breadth(breadth)
    , m_clock(std::make_shared<SystemClock>())
{
}

BroadWorkspaceWindow::~BroadWorkspaceWindow()
{
    // The window reads the model until the engine is gone.
    m_engine.reset();
    runPendingEvents();
    m_model.reset();
    runPendingEvents();
}

BroadWorkspaceWindow::StartUp BroadWorkspaceWindow::start()
{
    StartUp figures;
    const double before = residentKiB();
    const Stopwatch seeding;
    m_store = std::make_shared<KavloMockStore>(m_clock, BroadPreviewSeed::contents(m_breadth, m_clock->now()));
    figures.storeKiB = residentKiB() - before;
    // The teammates' own copy of the listing is the benchmark's, not the client's.
    m_teammates = std::make_shared<TeammateConversationRepository>(
        m_store, m_clock, m_store->conversations(Seed::kavloWorkspaceID), m_store->currentUserID());
    figures.seeding = seeding.took();
    const double withStore = residentKiB();
    resetPeak();

    // From here on as the program starts (KavloApp's runKavlo), with this store for the preview's.
    KavloTokensObject::setMotionEnabled(false);
    m_model = std::make_unique<KavloAppModel>(
        previewServices(m_store, m_teammates, m_clock), true, KavloAppModelTimings {}, m_clock);
    settleFirstBootstrap(*m_model);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    if (!loadMainWindow(*m_engine, m_model.get(), WindowContentLoading::inBackground))
        fail("the main window did not load");
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window)
        fail("the main window is not a window");

    // The start-up probe's rule, on the same signals: the scene is looked at before each frame is
    // drawn, and the frame counts once it is swapped.
    qint64 prepared = 0;
    qint64 swapped = 0;
    qint64 showing = -1;
    QObject receiver;
    QObject::connect(m_window, &QQuickWindow::afterAnimating, &receiver, [&] {
        ++prepared;
        if (showing < 0 && m_model->appPhase() == KavloAppPhase::ready && m_model->selectedWorkspaceID()
            && StartupProbe::showsLoadedWorkspace(m_window->contentItem()))
            showing = prepared;
    });
    QObject::connect(
        m_window, &QQuickWindow::frameSwapped, &receiver,
        [&] {
            if (++swapped == showing) {
                figures.shownAt = SteadyClock::now().time_since_epoch();
                figures.processorMs = processorMs() - figures.seeding.processorMs;
                figures.peakKiB = statusKiB("VmHWM:");
            }
        },
        Qt::QueuedConnection);
    if (!waitUntil([&] { return showing >= 0 && swapped >= showing; }, stepLimit))
        fail("no frame showed the loaded workspace");
    figures.clientKiB = figures.peakKiB - withStore;

    auto *shell = m_window->property("shell").value<QObject *>();
    m_sidebarRows = shell ? shell->property("sidebarRows").value<QAbstractItemModel *>() : nullptr;
    if (!m_sidebarRows)
        fail("the window's shell offers no sidebar rows");
    m_currentScreen = findNamed(root(), QStringLiteral("currentScreen"));
    m_searchOverlay = findNamed(root(), QStringLiteral("searchOverlay"));
    if (!m_currentScreen || !m_searchOverlay)
        fail("the workspace shows no detail screen or search overlay");
    return figures;
}

void BroadWorkspaceWindow::settle()
{
    const qsizetype tasks = m_store->tasks(Seed::kavloWorkspaceID).size();
    const qsizetype notifications = m_store->notifications(Seed::kavloWorkspaceID).size();
    const auto loaded = [&] {
        const ChatEngine &chat = m_model->chat();
        const QList<Conversation> &conversations = chat.conversations()->conversations();
        return m_model->tasksController()->tasks().size() == tasks
            && m_model->workspaceNotifications()->list()->rowCount() == notifications
            && std::all_of(conversations.cbegin(), conversations.cend(),
                [&chat](const Conversation &conversation) { return chat.isFirstPageLoaded(conversation.id()); });
    };
    if (!waitUntil(loaded, stepLimit))
        fail("the workspace's load did not complete");
    runPendingEvents();
    frameShowing(
        "a frame after the load", [] {}, [] { return true; });
}

QQuickItem *BroadWorkspaceWindow::root() const
{
    return m_window ? m_window->contentItem() : nullptr;
}

QQuickItem *BroadWorkspaceWindow::screen(const QString &name) const
{
    // The detail screen stands beside the sidebar, under the shell's `currentScreen`, a few loaders
    // deep; the sidebar's rows are not walked.
    return findShown(m_currentScreen, name, 12);
}

QQuickItem *BroadWorkspaceWindow::searchPanel() const
{
    return findShown(m_searchOverlay, QStringLiteral("searchPanel"), 12);
}

QList<QUuid> BroadWorkspaceWindow::rowsOfKind(const QString &kind) const
{
    QList<QUuid> ids;
    if (!m_sidebarRows)
        return ids;
    const QHash<int, QByteArray> roles = m_sidebarRows->roleNames();
    const int kindRole = roles.key(QByteArrayLiteral("kind"), -1);
    const int idRole = roles.key(QByteArrayLiteral("conversationID"), -1);
    for (int row = 0; row < m_sidebarRows->rowCount(); ++row) {
        const QModelIndex index = m_sidebarRows->index(row, 0);
        if (index.data(kindRole).toString() == kind)
            ids.append(QUuid::fromString(index.data(idRole).toString()));
    }
    return ids;
}

QUuid BroadWorkspaceWindow::firstRow(const QString &kind) const
{
    return rowsOfKind(kind).value(0);
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::frameShowing(
    const char *what, const std::function<void()> &action, const std::function<bool()> &shows)
{
    qint64 prepared = 0;
    qint64 swapped = 0;
    qint64 showing = -1;
    SteadyClock::time_point lastFrame = SteadyClock::now();
    QObject receiver;
    QObject::connect(m_window, &QQuickWindow::afterAnimating, &receiver, [&] {
        ++prepared;
        lastFrame = SteadyClock::now();
        if (showing < 0 && shows())
            showing = prepared;
    });
    QObject::connect(
        m_window, &QQuickWindow::frameSwapped, &receiver, [&] { ++swapped; }, Qt::QueuedConnection);
    QTimer nudge;
    QObject::connect(&nudge, &QTimer::timeout, &receiver, [&] {
        if (SteadyClock::now() - lastFrame >= frameNudge)
            m_window->update();
    });
    nudge.start(frameNudge);
    const Stopwatch stopwatch;
    action();
    m_window->update();
    if (!waitUntil([&] { return showing >= 0 && swapped >= showing; }, stepLimit))
        fail(std::string("no frame showed ") + what);
    return stopwatch.took();
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::reorderingMessage()
{
    const QList<QUuid> channels = rowsOfKind(channelKind);
    if (channels.size() < 2 || channels.last().isNull())
        fail("the list has no channel to move up");
    const QUuid bottom = channels.last();
    return frameShowing(
        "the channel moved to the top", [&] { m_teammates->postAsTeammate(bottom); },
        [&] { return firstRow(channelKind) == bottom; });
}

std::pair<QUuid, QUuid> BroadWorkspaceWindow::twoConversations() const
{
    const QList<QUuid> channels = rowsOfKind(channelKind);
    if (channels.isEmpty())
        fail("the list has no channel");
    const qsizetype middle = channels.size() / 2;
    return { channels.at(middle), channels.at(std::min(middle + 1, channels.size() - 1)) };
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::switchTo(const QUuid &conversationID)
{
    const MessageTimeline *held = m_model->chat().messages(conversationID);
    if (!held || held->isEmpty())
        fail("the conversation to show holds no message");
    const QUuid newest = held->last().id();
    return frameShowing(
        "the conversation", [&] { m_model->selectConversation(conversationID); },
        [&] { return m_model->timelineRows()->rowOf(newest) >= 0 && screen(QStringLiteral("chatView")); });
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::openTasks(const QString &layout)
{
    const QString name = QStringLiteral("tasks%1%2Layout").arg(layout.at(0).toUpper(), layout.mid(1));
    return frameShowing(
        "the tasks layout",
        [&] {
            m_model->tasksController()->setTaskViewModeRawValue(layout);
            m_model->navigateToTasks();
        },
        [&] { return screen(name) != nullptr; });
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::openDashboard()
{
    return frameShowing(
        "the dashboard", [&] { m_model->navigateToDashboard(); },
        [&] { return screen(QStringLiteral("dashboardScreen")) != nullptr; });
}

void BroadWorkspaceWindow::presentSearch()
{
    frameShowing(
        "the search panel", [&] { m_model->workspaceSearch()->presentSearch(); },
        [&] { return searchPanel() != nullptr; });
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::search(const QString &query)
{
    WorkspaceSearch *search = m_model->workspaceSearch();
    bool answered = false;
    TaskHandle refresh;
    const Took took = frameShowing(
        "the search's results",
        [&] {
            // Typing schedules the search for when it pauses; it runs at once here.
            search->setSearchQuery(query);
            search->cancelScheduledSearchRefresh();
            refresh = TaskHandle::start([search, &answered](std::stop_token) -> QCoro::Task<void> {
                co_await search->refreshSearch();
                answered = true;
            });
        },
        [&] { return answered; });
    refresh.cancel();
    return took;
}

void BroadWorkspaceWindow::dismissSearch()
{
    frameShowing(
        "the search panel closed", [&] { m_model->workspaceSearch()->dismissSearch(); },
        [&] { return searchPanel() == nullptr; });
}

BroadWorkspaceWindow::Took BroadWorkspaceWindow::openNotifications()
{
    if (!m_notificationsPopup)
        m_notificationsPopup = m_window->findChild<QObject *>(QStringLiteral("notificationsPopup"));
    if (!m_notificationsPopup)
        fail("the window has no notifications popover");
    return frameShowing(
        "the notifications popover", [&] { m_model->setIsNotificationsPresented(true); },
        [&] {
            const auto *content = m_notificationsPopup->property("contentItem").value<QQuickItem *>();
            return m_notificationsPopup->property("visible").toBool() && content
                && content->property("item").value<QQuickItem *>() != nullptr;
        });
}

void BroadWorkspaceWindow::closeNotifications()
{
    frameShowing(
        "the notifications popover closed", [&] { m_model->setIsNotificationsPresented(false); },
        [&] { return !m_notificationsPopup->property("visible").toBool(); });
}

BroadWorkspaceWindow::Burst BroadWorkspaceWindow::burst(int count)
{
    const QList<Conversation> conversations = m_model->chat().conversations()->conversations();
    if (conversations.isEmpty())
        fail("the workspace has no conversation");
    Burst figures;
    figures.residentBeforeKiB = residentKiB();
    std::optional<Message> last;
    const Conversation &lastConversation = conversations.at((count - 1) % conversations.size());
    const QString section = lastConversation.kind == ConversationKind::channel ? channelKind : directMessageKind;
    figures.took = frameShowing(
        "the burst's last message",
        [&] {
            for (int i = 0; i < count; ++i)
                last = m_teammates->postAsTeammate(conversations.at(i % conversations.size()).id());
        },
        [&] {
            const MessageTimeline *held = m_model->chat().messages(lastConversation.id());
            return held && last && held->contains(last->id()) && firstRow(section) == lastConversation.id();
        });
    figures.residentAfterKiB = residentKiB();
    m_engine->collectGarbage();
    runPendingEvents();
    figures.residentCollectedKiB = residentKiB();
    return figures;
}

} // namespace kavlo::bench
