#include "KavloData/Mock/MockDemoData.h"
#include "tests/KavloApp/Support/DrawnFrames.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>

namespace WindowReusedRowsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// The first task's source message in #design-review (its id is fixed in the demo data): the thread
// the walk fills with replies.
const QUuid threadRootID(QStringLiteral("ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB"));

// A row as one frame drew it, with when that was.
struct Picture {
    QString when;
    DrawnRow row;
};

QString keyText(const QVariant &key)
{
    return key.typeId() == QMetaType::QUuid ? key.toUuid().toString(QUuid::WithoutBraces) : key.toString();
}

QString boxText(const QRectF &box)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// How a row a list drew with a reused delegate differs from the same row drawn by a delegate built
// for it: the first part placed otherwise, or drawn by one and not the other; empty when none.
QString difference(const QList<DrawnPart> &reused, const QList<DrawnPart> &anew)
{
    QHash<QString, DrawnPart> built;
    for (const DrawnPart &part : anew)
        built.insert(part.path, part);
    QSet<QString> seen;
    for (const DrawnPart &part : reused) {
        seen.insert(part.path);
        const auto found = built.constFind(part.path);
        if (found == built.cend())
            return QStringLiteral("%1 is drawn at %2, and not at all by a row built anew")
                .arg(part.path, boxText(part.box));
        const QRectF a = part.box;
        const QRectF b = found->box;
        if (std::abs(a.left() - b.left()) > 0.5 || std::abs(a.top() - b.top()) > 0.5
            || std::abs(a.width() - b.width()) > 0.5 || std::abs(a.height() - b.height()) > 0.5
            || std::abs(part.opacity - found->opacity) > 0.01)
            return QStringLiteral("%1 is drawn at %2 (opacity %3), by a row built anew at %4 (opacity %5)")
                .arg(part.path, boxText(a))
                .arg(part.opacity)
                .arg(boxText(b))
                .arg(found->opacity);
    }
    for (const DrawnPart &part : anew) {
        if (!seen.contains(part.path))
            return QStringLiteral("%1 is not drawn, where a row built anew draws it at %2")
                .arg(part.path, boxText(part.box));
    }
    return {};
}

// The list a walk scrolls, read from the window: found again by the walk each time, as screens come
// and go.
using ListLookup = std::function<QQuickItem *(RealWindow &)>;

} // namespace

// The lists that reuse their rows' delegates (`reuseItems`), as a person scrolls them in a real
// window: a row drawn by a delegate the list reused, after a long scroll or a send that moved the
// list from one end to the other, is drawn exactly as the same row drawn by a delegate built for it,
// part by part (where each item of the row stands inside it and how it shows), as the scene graph
// held it when the frame was synced. One window serves every row of the walk.
class WindowReusedRowsTest final : public RealWindowTestCase {
    Q_OBJECT

    std::unique_ptr<RealWindow> m_window;
    std::unique_ptr<DrawnFrames> m_drawn;

    RealWindow &w() { return *m_window; }

    // Lets the backend answer and the list come to rest: no flick, no change of its content between
    // two frames.
    bool rest(QQuickItem *list)
    {
        QList<qreal> before;
        for (int round = 0; round < 100; ++round) {
            w().settle(1s);
            if (!w().waitForFrame())
                return false;
            runPendingTurns();
            const QList<qreal> now { list->property("contentY").toReal(), list->property("contentHeight").toReal(),
                list->property("count").toReal(), list->height(), list->property("moving").toBool() ? 1.0 : 0.0 };
            if (now == before && !list->property("moving").toBool())
                return true;
            before = now;
        }
        return false;
    }

    // The rows of `list` one frame drew, with their parts, once the list rests, with the pointer in
    // the window's corner (over no row, whose hover would show).
    QList<DrawnRow> drawnAtRest(QQuickItem *list, const QByteArray &keyRole)
    {
        QQuickWindow *window = w().window();
        if (!w().input->moveTo(QPointF(window->width() - 2, window->height() - 2)) || !rest(list))
            return {};
        m_drawn->watch(list, nullptr, keyRole, true);
        drawFrameNow(w().window());
        const QList<DrawnList> frames = m_drawn->frames();
        m_drawn->watch(nullptr, nullptr);
        return frames.isEmpty() ? QList<DrawnRow>() : frames.constLast().rows;
    }

    // Turns the wheel over the middle of `list` by `notches` (up when negative).
    bool turnWheel(QQuickItem *list, int notches)
    {
        const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        return w().input->wheel(over, notches);
    }

    // Sends `text` from the composer named `composer` (inside `holder` when given) as a person does:
    // a click in it, the text typed, Ctrl+Return.
    bool send(const QString &text, QQuickItem *holder = nullptr)
    {
        QQuickItem *field
            = holder ? findItem(holder, QStringLiteral("composerField")) : w().item(QStringLiteral("composerField"));
        return field && w().click(field) && w().type(text) && w().key(Qt::Key_Return, Qt::ControlModifier);
    }

    // Scrolls the list `lookup` finds from its top to its bottom and back, half its height at a time,
    // and hands `visit` the rows drawn as it rests at each stop, until `visit` says it has seen
    // enough. Half a height at a time, rows leave the list's reach above while others come into it
    // below, frame after frame: a list that reuses its delegates hands those that left to those that
    // come.
    void scrollThrough(const ListLookup &lookup, const QByteArray &keyRole,
        const std::function<bool(const QString &stop, const QList<DrawnRow> &rows)> &visit)
    {
        for (int pass = 0; pass < 2; ++pass) {
            for (int step = 0; step < 200; ++step) {
                QQuickItem *list = lookup(w());
                if (!list)
                    return;
                // From where the list stands now: loading older rows at its top moves its content.
                const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
                const qreal bottom = std::max(top,
                    list->property("originY").toReal() + list->property("contentHeight").toReal()
                        + list->property("bottomMargin").toReal() - list->height());
                const qreal stride = std::max<qreal>(40, list->height() / 2);
                const qreal now = list->property("contentY").toReal();
                const qreal y = step == 0 ? (pass == 0 ? top : bottom)
                    : pass == 0           ? std::min(bottom, now + stride)
                                          : std::max(top, now - stride);
                if (step > 0 && std::abs(y - now) < 0.5)
                    break;
                list->setProperty("contentY", y);
                const QString stop = QStringLiteral("scrolled %1 to stop %2")
                                         .arg(pass == 0 ? QStringLiteral("down") : QStringLiteral("back up"))
                                         .arg(step + 1);
                if (visit(stop, drawnAtRest(list, keyRole)))
                    return;
            }
        }
    }

    // Every row `list` holds built anew, each drawn as it rests: the list stops reusing its delegates
    // and builds every row again (its delegate is exchanged for a bare one and back: each exchange
    // releases every row it holds and builds those it shows again), then it is
    // scrolled through (`scrollThrough`). Each row is read from a frame that drew it with a delegate
    // made after the exchange. `wanted` are the rows needed; the walk ends once it has them.
    QHash<QString, QList<DrawnPart>> drawnAnew(
        const ListLookup &lookup, const QByteArray &keyRole, const QSet<QString> &wanted)
    {
        QHash<QString, QList<DrawnPart>> anew;
        QQuickItem *list = lookup(w());
        if (!list)
            return anew;
        list->setProperty("reuseItems", false);
        QList<QPointer<QQuickItem>> before;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
            before.append(child);
        const auto builtBefore = [&](const QQuickItem *item) {
            return std::any_of(
                before.cbegin(), before.cend(), [&](const QPointer<QQuickItem> &it) { return it == item; });
        };
        auto *delegate = list->property("delegate").value<QQmlComponent *>();
        QQmlComponent bare(qmlEngine(list));
        bare.setData("import QtQuick\nItem {}\n", QUrl());
        if (!delegate || !bare.isReady())
            return anew;
        // No row is current through the exchange (a list that reads its current row reads the
        // bare one otherwise); the same row is again once its rows are built.
        const int current = list->property("currentIndex").toInt();
        list->setProperty("currentIndex", -1);
        list->setProperty("delegate", QVariant::fromValue(&bare));
        list->setProperty("delegate", QVariant::fromValue(delegate));
        list->setProperty("currentIndex", current);
        scrollThrough(lookup, keyRole, [&](const QString &, const QList<DrawnRow> &rows) {
            for (const DrawnRow &row : rows) {
                if (!builtBefore(row.item) && !anew.contains(keyText(row.key)))
                    anew.insert(keyText(row.key), row.parts);
            }
            return std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString &key) { return anew.contains(key); });
        });
        if (QQuickItem *shown = lookup(w()))
            shown->setProperty("reuseItems", true);
        return anew;
    }

    // Walks a list with `walk` (which returns the pictures it took at rest), counting the delegates
    // the list reused meanwhile, then compares every row pictured with the same row built anew.
    void checkWalk(
        const ListLookup &lookup, const QByteArray &keyRole, const std::function<QList<Picture>(QQuickItem *)> &walk)
    {
        QQuickItem *list = lookup(w());
        QVERIFY2(list, "the list is not shown");
        QVERIFY(list->property("reuseItems").toBool());
        int reuses = 0;
        QObject counting;
        QVERIFY(onRowReused(list, &counting, [&](int) { ++reuses; }));
        const QList<Picture> pictures = walk(list);
        QVERIFY2(!pictures.isEmpty(), "the walk drew nothing at rest");
        QVERIFY2(reuses > 0, "the walk reused no delegate: it checks nothing");
        QSet<QString> wanted;
        for (const Picture &picture : pictures)
            wanted.insert(keyText(picture.row.key));
        const QHash<QString, QList<DrawnPart>> anew = drawnAnew(lookup, keyRole, wanted);
        QStringList faults;
        QStringList unreached;
        for (const Picture &picture : pictures) {
            const QString key = keyText(picture.row.key);
            const auto built = anew.constFind(key);
            if (built == anew.cend()) {
                const QString where = QStringLiteral("%1 (%2)").arg(key, picture.when);
                if (!unreached.contains(where))
                    unreached.append(where);
                continue;
            }
            const QString fault = difference(picture.row.parts, *built);
            if (!fault.isEmpty())
                faults.append(QStringLiteral("row %1, %2: %3").arg(key, picture.when, fault));
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(),
            qPrintable(QStringLiteral("%1 rows drawn with a reused delegate differ from the "
                                      "same rows built anew; the first: %2")
                           .arg(faults.size())
                           .arg(faults.value(0))));
        QVERIFY2(unreached.isEmpty(),
            qPrintable(QStringLiteral("rows never built anew: %1").arg(unreached.join(QStringLiteral(", ")))));
    }

    static QList<Picture> pictured(const QString &when, const QList<DrawnRow> &rows)
    {
        QList<Picture> pictures;
        for (const DrawnRow &row : rows)
            pictures.append({ when, row });
        return pictures;
    }

    // The rows of the list `lookup` finds, drawn at each stop as it is scrolled through with its
    // delegates reused.
    QList<Picture> scrolledThrough(const ListLookup &lookup, const QByteArray &keyRole)
    {
        QList<Picture> pictures;
        scrollThrough(lookup, keyRole, [&](const QString &stop, const QList<DrawnRow> &rows) {
            pictures += pictured(stop, rows);
            return false;
        });
        return pictures;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs a real X window: run it through tests/support/run-in-window.sh (CTest does)");
        // The durations are read as the window's QML is built.
        KavloTokensObject::setMotionEnabled(false);
        m_window = std::make_unique<RealWindow>();
        QVERIFY(w().loadWith(
            [](ModelHarness &harness) -> KavloAppModel & {
                // A thread and a task list longer than their lists show at once and keep built
                // around them, written by the signed-in member and by others, tasks in every state.
                // Others' replies are written into a store made anew from the demo one (the store
                // sends messages as the signed-in member only), which the model's services read.
                KavloMockStore::Contents contents = harness.store->snapshot();
                QList<Message> &messages = contents.messagesByConversation[Seed::designConversationID];
                const auto root = std::find_if(
                    messages.begin(), messages.end(), [](const Message &m) { return m.id() == threadRootID; });
                if (root == messages.end())
                    qFatal("the demo thread's root is gone");
                const Timestamp rootAt = root->createdAt;
                root->replyCount += 24;
                const QUuid authors[] = { Seed::tovhalID, Seed::lennaID, Seed::tovhalID, Seed::teodorID };
                for (int reply = 1; reply <= 24; ++reply) {
                    const QString body = reply % 5 == 0
                        ? QStringLiteral("Reply note %1: the spacing of the sidebar rows against the grid, and how "
                                         "the badges line up with the titles once they wrap.")
                              .arg(reply)
                        : QStringLiteral("Reply note %1").arg(reply);
                    messages.append(Message(QUuid::createUuid(), Seed::designConversationID, authors[reply % 4], body,
                        rootAt + std::chrono::seconds(reply), 0, false, {}, std::nullopt, threadRootID, {}));
                }
                // A sidebar longer than its column: channels and direct messages older than the demo
                // ones, below them in their groups.
                QList<Conversation> &conversations = contents.conversationsByWorkspace[Seed::kavloWorkspaceID];
                for (int older = 1; older <= 36; ++older) {
                    const bool direct = older % 3 == 0;
                    conversations.append(Conversation(QUuid::createUuid(), Seed::kavloWorkspaceID,
                        direct ? QString() : QStringLiteral("backlog-%1").arg(older, 2, 10, QLatin1Char('0')),
                        QString(), direct ? ConversationKind::directMessage : ConversationKind::channel, false,
                        direct ? QList<QUuid> { Seed::tovhalID, older % 2 == 0 ? Seed::lennaID : Seed::dalioID }
                               : QList<QUuid> { Seed::tovhalID, Seed::lennaID, Seed::teodorID, Seed::dalioID },
                        older % 4 == 0 ? older : 0, harness.clock->now() - std::chrono::days(30 + older)));
                }
                harness.store = std::make_shared<KavloMockStore>(harness.clock, std::move(contents));
                harness.auth = std::make_shared<HeldAuthService>(std::make_shared<MockAuthService>(harness.store));
                harness.workspaces = std::make_shared<HeldWorkspaceRepository>(
                    std::make_shared<MockWorkspaceRepository>(harness.store));
                harness.conversations = std::make_shared<MockConversationRepository>(harness.store);
                harness.tasks = std::make_shared<MockTaskRepository>(harness.store);
                harness.notifications = std::make_shared<MockNotificationRepository>(harness.store);
                KavloMockStore &store = *harness.store;
                const TaskStatus statuses[] = { TaskStatus::todo, TaskStatus::inProgress, TaskStatus::todo,
                    TaskStatus::review, TaskStatus::todo, TaskStatus::done };
                for (int task = 1; task <= 36; ++task) {
                    const std::optional<Timestamp> due = task % 4 == 0
                        ? std::nullopt
                        : std::optional(harness.clock->now() + std::chrono::hours(24 * task));
                    store.createTask(
                        TaskDraft(Seed::kavloWorkspaceID, task % 3 == 0 ? Seed::betaProjectID : Seed::launchProjectID,
                            task % 7 == 0 ? QStringLiteral("Review note %1 and the longer title that wraps onto a "
                                                           "second line of the card")
                                                .arg(task)
                                          : QStringLiteral("Review note %1").arg(task),
                            task % 2 == 0 ? QStringLiteral("Detail of task %1").arg(task) : QString(),
                            task % 3 == 0 ? std::optional(Seed::lennaID) : std::nullopt, due,
                            task % 2 == 0 ? TaskPriority::high : TaskPriority::medium, statuses[task % 6], {},
                            std::nullopt, std::nullopt));
                }
                return harness.make();
            },
            QSize(1400, 900)));
        m_drawn = std::make_unique<DrawnFrames>(w().window());
    }
    void cleanupTestCase()
    {
        m_drawn.reset();
        m_window.reset();
        // What the window's teardown left to delete goes now, while the application that draws its
        // texts still stands.
        runPendingTurns();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Twelve short messages sent into #design-review, then three times: the timeline scrolled up
    // thirty notches of the wheel, a click in the composer, a line typed and Ctrl+Return, the list
    // moving from the top back to the message sent. The signed-in member's messages stay on their
    // side, as every other row stays as it is drawn built anew. At the roomy size and the least.
    void messagesStayAsDrawnThroughScrollsAndSends_data() { addWindowSizeRows(); }
    void messagesStayAsDrawnThroughScrollsAndSends()
    {
        QFETCH(QSize, size);
        QVERIFY(w().resize(size));
        const QString channel
            = QStringLiteral("conversationRow-") + Seed::designConversationID.toString(QUuid::WithoutBraces);
        QVERIFY(w().click(channel));
        QTRY_VERIFY(isShown(w().item(QStringLiteral("timelineList"))));
        const ListLookup timeline = [](RealWindow &window) { return window.item(QStringLiteral("timelineList")); };
        checkWalk(timeline, "messageID", [&](QQuickItem *list) {
            QList<Picture> pictures;
            if (size == QSize(1400, 900)) {
                QQuickItem *field = w().item(QStringLiteral("composerField"));
                if (!field || !w().click(field))
                    return pictures;
                for (int sent = 1; sent <= 12; ++sent) {
                    if (!w().type(QStringLiteral("Note %1").arg(sent)) || !w().key(Qt::Key_Return, Qt::ControlModifier)
                        || !rest(list))
                        return pictures;
                }
            }
            for (int round = 1; round <= 3; ++round) {
                if (!turnWheel(list, -30))
                    return pictures;
                pictures
                    += pictured(QStringLiteral("scrolled up in round %1").arg(round), drawnAtRest(list, "messageID"));
                if (!send(QStringLiteral("Round %1 at %2x%3").arg(round).arg(size.width()).arg(size.height())))
                    return pictures;
                pictures += pictured(
                    QStringLiteral("after the send of round %1").arg(round), drawnAtRest(list, "messageID"));
            }
            return pictures;
        });
    }

    // The replies of a long thread, scrolled through, then to the oldest with the wheel, and a reply
    // sent from there (the list moves back to it).
    void threadRepliesStayAsDrawn()
    {
        QVERIFY(w().resize(QSize(1400, 900)));
        QVERIFY(
            w().click(QStringLiteral("conversationRow-") + Seed::designConversationID.toString(QUuid::WithoutBraces)));
        QTRY_VERIFY(isShown(w().item(QStringLiteral("timelineList"))));
        w().model().chat().openThread(threadRootID);
        QTRY_VERIFY(isShown(w().item(QStringLiteral("threadList"))));
        const ListLookup thread = [](RealWindow &window) { return window.item(QStringLiteral("threadList")); };
        checkWalk(thread, "messageID", [&](QQuickItem *list) {
            QList<Picture> pictures = scrolledThrough(thread, "messageID");
            if (!turnWheel(list, -40))
                return pictures;
            pictures += pictured(QStringLiteral("scrolled to the oldest"), drawnAtRest(list, "messageID"));
            if (!send(QStringLiteral("A reply from the oldest"), w().item(QStringLiteral("threadPanel"))))
                return pictures;
            pictures += pictured(QStringLiteral("after the reply"), drawnAtRest(list, "messageID"));
            return pictures;
        });
        w().model().chat().closeThread();
        w().settle();
    }

    // The search's results, scrolled through.
    void searchResultsStayAsDrawn()
    {
        QVERIFY(w().key(Qt::Key_K, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w().item(QStringLiteral("searchPanel"))));
        QVERIFY(w().type(QStringLiteral("note")));
        // Every task of the walk's data holds the word: far more results than the list shows.
        w().settle(1s);
        QTRY_VERIFY(isShown(w().item(QStringLiteral("searchResultsList")))
            && w().item(QStringLiteral("searchResultsList"))->property("count").toInt() >= 36);
        const ListLookup results = [](RealWindow &window) { return window.item(QStringLiteral("searchResultsList")); };
        // (A result's id is its destination's: none for some, one for several. Its title tells them
        // apart in the walk's data.)
        checkWalk(results, "title", [&](QQuickItem *) { return scrolledThrough(results, "title"); });
        QVERIFY(w().key(Qt::Key_Escape));
        QTRY_VERIFY(!isShown(w().item(QStringLiteral("searchPanel"))));
    }

    // The sidebar's rows, a conversation from far down the list open (its row and the dashboard's
    // show the change of selection), scrolled through and turned back to the top with the wheel.
    void sidebarRowsStayAsDrawn()
    {
        QVERIFY(w().resize(QSize(1400, 900)));
        const ListLookup sidebar = [](RealWindow &window) { return window.item(QStringLiteral("sidebarScroller")); };
        QTRY_VERIFY(sidebar(w()));
        QVERIFY(turnWheel(sidebar(w()), 40));
        QVERIFY(rest(sidebar(w())));
        QQuickItem *far = nullptr;
        for (QQuickItem *title : findAllShown(sidebar(w()), QStringLiteral("rowTitle"))) {
            if (title->property("text").toString().startsWith(QLatin1String("backlog-3")))
                far = title;
        }
        QVERIFY(far);
        QVERIFY(w().click(far));
        checkWalk(sidebar, "rowKey", [&](QQuickItem *list) {
            QList<Picture> pictures = scrolledThrough(sidebar, "rowKey");
            if (!turnWheel(list, 40))
                return pictures;
            pictures += pictured(QStringLiteral("turned to the bottom"), drawnAtRest(list, "rowKey"));
            if (!turnWheel(list, -40))
                return pictures;
            pictures += pictured(QStringLiteral("turned back to the top"), drawnAtRest(list, "rowKey"));
            return pictures;
        });
        QVERIFY(QMetaObject::invokeMethod(sidebar(w()), "positionViewAtBeginning"));
        QVERIFY(rest(sidebar(w())));
        QVERIFY(w().click(QStringLiteral("dashboardRow")));
    }

    // The tasks screen's list, the board's fullest lane and the calendar, each scrolled through.
    void taskRowsStayAsDrawn_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("keyRole");
        QTest::newRow("list") << QStringLiteral("List") << QStringLiteral("tasksListLayout") << QByteArray("taskId");
        QTest::newRow("board") << QStringLiteral("Board") << QString() << QByteArray("taskId");
        QTest::newRow("calendar") << QStringLiteral("Calendar") << QStringLiteral("tasksCalendarLayout")
                                  << QByteArray("key");
    }
    void taskRowsStayAsDrawn()
    {
        QFETCH(QString, mode);
        QFETCH(QString, listName);
        QFETCH(QByteArray, keyRole);
        QVERIFY(w().resize(QSize(1400, 900)));
        QVERIFY(w().click(QStringLiteral("tasksRow")));
        QTRY_VERIFY(isShown(w().item(QStringLiteral("taskViewModePicker"))));
        QQuickItem *segment = findShownByText(w().item(QStringLiteral("taskViewModePicker")), mode);
        QVERIFY(segment);
        QVERIFY(w().click(segment));
        // The board's lanes are lists of their own: its fullest lane.
        const ListLookup lookup = [listName](RealWindow &window) -> QQuickItem * {
            if (!listName.isEmpty())
                return window.item(listName);
            QQuickItem *fullest = nullptr;
            for (QQuickItem *card : findAllShown(window.window()->contentItem(), QStringLiteral("taskBoardCard"))) {
                QQuickItem *lane = card->parentItem() ? card->parentItem()->parentItem() : nullptr;
                if (lane && (!fullest || lane->property("count").toInt() > fullest->property("count").toInt()))
                    fullest = lane;
            }
            return fullest;
        };
        QTRY_VERIFY(lookup(w()));
        checkWalk(lookup, keyRole, [&](QQuickItem *) { return scrolledThrough(lookup, keyRole); });
    }
};

KAVLO_WINDOW_TEST(WindowReusedRowsTest)

} // namespace WindowReusedRowsSuite
#include "WindowReusedRowsTest.moc"
