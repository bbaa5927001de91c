// The chat screen over the real chat view parts: the values QML reads follow the engine and the
// composer, and the timeline's bottom-to-top ListView is positioned, paged and focused by the
// scroll controller as a reader sees it.

#include "KavloFeatures/Chat/Screen/ChatScreenModel.h"

#include "KavloFeatures/Chat/Screen/KavloChatModule.h"
#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace ChatScreenModelSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace Qt::StringLiterals;

namespace {

const QByteArray chatScreen = R"(
import QtQuick
import Kavlo.Chat
ChatView {
    required property ChatScreenModel model
    chatModel: model
}
)";

QList<Message> pageAt(const QUuid &conversationID, int from, int count)
{
    QList<Message> page;
    for (int i = 0; i < count; ++i)
        page.append(message(conversationID, from + i));
    return page;
}

// The fixture's engine and host, with the screen's parts built over them.
struct ScreenFixture : ChatViewFixture {
    explicit ScreenFixture(const QList<Message> &page)
        : ChatViewFixture(page)
    {
        composer.setBackgroundRunner([](std::function<void()> job) { job(); });
        screen.setContext(&context);
        settle();
    }

    ChatComposerState composer { *engine, view, clock, {}, QDir::tempPath() };
    ChatScreenState screenState { *engine, view, clock };
    ChatMessageRowListModel timelineRows { *engine, view, renderer,
        ChatMessageRowListModel::Source::selectedConversation };
    ChatMessageRowListModel threadRows { *engine, view, renderer, ChatMessageRowListModel::Source::openThread };
    RecordingChatContext context { ChatScreenParts { .engine = engine.get(),
        .screenState = &screenState,
        .composer = &composer,
        .renderer = &renderer,
        .timelineRows = &timelineRows,
        .threadRows = &threadRows } };
    ChatScreenModel screen;

    //! The messages arrive on the change stream, each as it was created.
    void arrive(const QList<Message> &messages)
    {
        QList<ConversationEvent> events;
        for (const Message &m : messages)
            events.append(ConversationEvent::messageCreated(m));
        apply(events);
    }
    [[nodiscard]] QAbstractItemModel *rows() const { return qobject_cast<QAbstractItemModel *>(screen.timelineRows()); }
    //! Moves the selection as the application model does: the host answers the new one, the row
    //! lists are told, and the screen model hears of it.
    void select(std::optional<QUuid> conversationID)
    {
        host.selectedConversation = conversationID;
        timelineRows.selectionChanged();
        threadRows.selectionChanged();
        screen.scheduleRefresh();
    }
    [[nodiscard]] QUuid rowID(int row) const
    {
        return rows()->data(rows()->index(row, 0), ChatMessageRowListModel::IdRole).toUuid();
    }
};

//! The row of the list under a point `y` pixels below the list's top edge, or -1.
int rowUnder(QQuickItem *list, qreal y)
{
    int index = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, list->width() / 2),
        Q_ARG(qreal, list->property("contentY").toReal() + y));
    return index;
}

//! Lets the timeline settle: posted work runs (deferred fits, the scroll controller's turns, page
//! requests) and frames are drawn until a whole round leaves the list's rows and content where they
//! were.
void settleView(QQuickItem *list)
{
    QVERIFY(list);
    auto *content = list->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    const auto state = [&] {
        return std::pair(
            content->mapRectToScene(QRectF(0, 0, content->width(), content->height())), list->property("count"));
    };
    for (int round = 0; round < 20; ++round) {
        settle();
        const auto before = state();
        QVERIFY(waitStill(content));
        settle();
        if (state() == before)
            return;
    }
    QFAIL("the timeline kept moving");
}

} // namespace

class ChatScreenModelTest final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloChat(*engine);
    }
    void cleanup() { engine.reset(); }

    void valuesFollowTheSelectionAndTheComposer()
    {
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        QCOMPARE(f.screen.selectedConversation().toMap().value(u"name"_s).toString(), u"general"_s);
        QCOMPARE(f.screen.selectedConversation().toMap().value(u"kind"_s).toString(), u"channel"_s);
        QCOMPARE(f.screen.selectedConversationPaginationState().value(u"hasOlderMessages"_s).toBool(), true);
        QVERIFY(f.screen.selectedConversationLastMessageID().isEmpty());
        QVERIFY(!f.screen.canSendMessageInSelectedConversation());

        f.screen.setComposerText(u"  hello  "_s);
        QCOMPARE(f.composer.composerText(), u"  hello  "_s);
        QVERIFY(f.screen.canSendMessageInSelectedConversation());

        // A message arriving is the newest row only once the list holds it.
        const Message arrived = message(f.general.id(), 50);
        f.apply({ ConversationEvent::messageCreated(arrived) });
        settle();
        QCOMPARE(f.screen.selectedConversationLastMessageID(), uppercaseUUIDString(arrived.id()));
        QCOMPARE(f.rowID(0), arrived.id());

        f.select(f.random.id());
        settle();
        QCOMPARE(f.screen.selectedConversation().toMap().value(u"name"_s).toString(), u"random"_s);
        QVERIFY(f.screen.composerText().isEmpty());
        QCOMPARE(f.rows()->rowCount(), 0);

        f.select(std::nullopt);
        settle();
        QVERIFY(f.screen.selectedConversation().isNull());
    }

    // The conversation announced, its newest row and the rows are of one selection, whichever of the
    // screen and its row lists hears of the move first: a screen that reads them together as the
    // conversation changes (where the keys go as a new, empty conversation shows) finds the rows of
    // the conversation it shows, never those of the one before.
    void theRowsAreOfTheConversationAnnounced_data()
    {
        QTest::addColumn<bool>("screenFirst");
        QTest::newRow("the rows told first") << false;
        QTest::newRow("the screen told first") << true;
    }
    void theRowsAreOfTheConversationAnnounced()
    {
        QFETCH(bool, screenFirst);
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        f.arrive(pageAt(f.general.id(), 100, 3));
        settle();
        QCOMPARE(f.rows()->rowCount(), 3);

        QStringList seen;
        connect(&f.screen, &ChatScreenModel::selectedConversationChanged, this, [&] {
            seen.append(
                u"%1: %2 rows, newest \"%3\""_s.arg(f.screen.selectedConversation().toMap().value(u"name"_s).toString())
                    .arg(f.rows()->rowCount())
                    .arg(f.screen.selectedConversationLastMessageID()));
        });
        f.host.selectedConversation = f.random.id();
        if (screenFirst)
            f.screen.scheduleRefresh();
        f.timelineRows.selectionChanged();
        f.threadRows.selectionChanged();
        if (!screenFirst)
            f.screen.scheduleRefresh();
        settle();
        QCOMPARE(seen, QStringList { u"random: 0 rows, newest \"\""_s });
    }

    // Each value QML reads wakes only the bindings that read it: a change announces exactly the
    // values that differ afterwards, each once, and never one that stayed the same.
    void eachChangedValueIsAnnouncedByItsOwnSignal_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("composer text") << u"composer"_s;
        QTest::newRow("a message arrives") << u"message"_s;
        QTest::newRow("another conversation") << u"select"_s;
        QTest::newRow("no conversation") << u"deselect"_s;
    }

    void eachChangedValueIsAnnouncedByItsOwnSignal()
    {
        QFETCH(QString, change);
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        const QMetaObject &meta = ChatScreenModel::staticMetaObject;
        struct Watched {
            QMetaProperty property;
            QVariant before;
            std::unique_ptr<QSignalSpy> spy;
        };
        std::vector<Watched> watched;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            QVERIFY2(property.hasNotifySignal(), property.name());
            watched.push_back({ property, property.read(&f.screen),
                std::make_unique<QSignalSpy>(&f.screen, property.notifySignal()) });
        }

        if (change == u"composer"_s) {
            f.screen.setComposerText(u"hello"_s);
        } else if (change == u"message"_s) {
            f.apply({ ConversationEvent::messageCreated(message(f.general.id(), 50)) });
        } else if (change == u"select"_s) {
            f.select(f.random.id());
        } else {
            f.select(std::nullopt);
        }
        settle();

        int changedValues = 0;
        for (const Watched &w : watched) {
            const bool differs = w.property.read(&f.screen) != w.before;
            changedValues += differs ? 1 : 0;
            QVERIFY2(w.spy->count() == (differs ? 1 : 0),
                qPrintable(u"%1: %2 announcements, value %3"_s.arg(QString::fromLatin1(w.property.name()))
                               .arg(w.spy->count())
                               .arg(differs ? u"changed"_s : u"unchanged"_s)));
        }
        QVERIFY(changedValues > 0);
    }

    void idsFromQmlAreReadWithOrWithoutBraces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QUuid id = QUuid::fromString(u"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"_s);
        QTest::newRow("upper case") << uppercaseUUIDString(id) << true;
        QTest::newRow("braced, as a QUuid prints") << id.toString() << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("garbage of the braced length") << u"{not-a-uuid-not-a-uuid-not-a-uuid-xx}"_s << false;
    }

    void idsFromQmlAreReadWithOrWithoutBraces()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ChatScreenModel::idFromText(text).has_value(), valid);
    }

    void openThreadAndTaskActionsReachTheParts()
    {
        const QList<Message> page = pageAt(QUuid(), 0, 0);
        ScreenFixture f(page);
        const Message root = message(f.general.id(), 10);
        f.apply({ ConversationEvent::messageCreated(root) });
        settle();

        // QML hands back the id as the row list gave it: a QUuid printed with braces.
        f.screen.openThread(root.id().toString());
        settle();
        f.host.conversations.threadPages.open(MessagePage({}, false));
        settle();
        QCOMPARE(f.screen.activeThreadRootMessageID(), uppercaseUUIDString(root.id()));
        QCOMPARE(f.screen.selectedThreadRootRenderedRow().toMap().value(u"messageID"_s).toString(),
            uppercaseUUIDString(root.id()));
        f.screen.closeThread();
        settle();
        QVERIFY(f.screen.selectedThreadRootRenderedRow().isNull());

        // Creating a task from a message follows the model's rule.
        f.screen.presentTaskEditorFromMessage(uppercaseUUIDString(root.id()));
        QVERIFY(f.context.calls.isEmpty());
        f.context.createTask = true;
        f.screen.refresh();
        f.screen.presentTaskEditorFromMessage(uppercaseUUIDString(root.id()));
        QCOMPARE(f.context.calls, QStringList { u"taskFromMessage "_s + uppercaseUUIDString(root.id()) });
    }

    // A message menu's entry runs by its kind; a kind the screen does not know runs nothing (it must
    // never fall through to another entry's action) and says so.
    void rowMenuEntriesRunByTheirKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opensThread");
        QTest::addColumn<bool>("createsTask");
        QTest::newRow("reply in thread") << u"replyInThread"_s << true << false;
        QTest::newRow("create task") << u"createTaskFromMessage"_s << false << true;
        QTest::newRow("unknown") << u"pinMessage"_s << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void rowMenuEntriesRunByTheirKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opensThread);
        QFETCH(bool, createsTask);
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        const Message root = message(f.general.id(), 10);
        f.apply({ ConversationEvent::messageCreated(root) });
        f.context.createTask = true;
        f.screen.refresh();
        settle();

        if (!opensThread && !createsTask)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"unknown kind"_s));
        f.screen.performRowMenuEntry(kind, root.id().toString());
        settle();
        if (opensThread) {
            f.host.conversations.threadPages.open(MessagePage({}, false));
            settle();
        }
        QCOMPARE(f.screen.activeThreadRootMessageID(), opensThread ? uppercaseUUIDString(root.id()) : QString());
        QCOMPARE(f.context.calls,
            createsTask ? QStringList { u"taskFromMessage "_s + uppercaseUUIDString(root.id()) } : QStringList());
    }

    void timelineOpensAtTheNewestAndKeepsTheReadersRowWhenAnOlderPageLoads()
    {
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        // A first page that fills several screens.
        f.arrive(pageAt(f.general.id(), 1000, 40));
        settle();

        testing::ScreenWindow window(*engine, chatScreen, &f.screen, { 900, 600 }, u"light"_s);
        QVERIFY(window.exposed);
        auto *list = window.find(u"timelineList"_s);
        QVERIFY(list);
        settleView(list);
        QCOMPARE(list->property("count").toInt(), 40);

        // Opened at the newest message: it stands at the bottom edge.
        QCOMPARE(rowUnder(list, list->height() - 20), 0);
        QCOMPARE(f.host.conversations.pageRequests.size(), 0);

        // The reader scrolls to the top: the oldest row comes into view and asks for a page.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        settleView(list);
        const int oldest = f.rows()->rowCount() - 1;
        const int underPointer = rowUnder(list, 40);
        QVERIFY(underPointer >= oldest - 1);
        const QUuid readersRow = f.rowID(underPointer);
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);
        QVERIFY(window.find(u"loadingOlderLine"_s)->isVisible());

        // Scrolling about while it loads asks for nothing more.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        settleView(list);
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);

        f.host.conversations.pages.open(MessagePage(pageAt(f.general.id(), 900, 30), true));
        settleView(list);
        QCOMPARE(list->property("count").toInt(), 70);
        // The same row is still under the pointer; the older rows stand above it.
        QCOMPARE(f.rowID(rowUnder(list, 40)), readersRow);
        QVERIFY(!window.find(u"loadingOlderLine"_s)->isVisible());

        // The new oldest row asks for the next page only when it comes into view.
        QCOMPARE(f.host.conversations.pageRequests.size(), 1);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        settleView(list);
        QCOMPARE(f.host.conversations.pageRequests.size(), 2);
        window.grab(u"chat-timeline-paged-light"_s);
        f.host.conversations.pages.open(MessagePage({}, false));
        settleView(list);
    }

    void aNewMessageScrollsToTheBottom()
    {
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        f.arrive(pageAt(f.general.id(), 1000, 30));
        settle();
        testing::ScreenWindow window(*engine, chatScreen, &f.screen, { 900, 600 }, u"light"_s);
        QVERIFY(window.exposed);
        auto *list = window.find(u"timelineList"_s);
        settleView(list);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 1));
        settleView(list);
        QVERIFY(rowUnder(list, list->height() - 20) > 0);

        const Message arrived = message(f.general.id(), 5000);
        f.apply({ ConversationEvent::messageCreated(arrived) });
        settleView(list);
        // The animated scroll settles within its duration.
        QTRY_COMPARE(rowUnder(list, list->height() - 20), 0);
        QCOMPARE(f.rowID(0), arrived.id());
    }

    // The bar stands beside the rows, never over an outgoing bubble's edge or its time.
    void rowsStandClearOfTheScrollBar()
    {
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        f.arrive(pageAt(f.general.id(), 1000, 30));
        settle();
        testing::ScreenWindow window(*engine, chatScreen, &f.screen, { 900, 600 }, u"light"_s);
        QVERIFY(window.exposed);
        auto *list = window.find(u"timelineList"_s);
        settleView(list);
        auto *bar = window.find(u"timelineScrollBar"_s);
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        const qreal barLeft = bar->mapToItem(list, QPointF(0, 0)).x();
        QVERIFY(!qvariant_cast<QQuickItem *>(list->property("contentItem"))->childItems().isEmpty());
        // The rows make room for the bar once the layout pass that showed it is over.
        const auto widestRowEnd = [&] {
            qreal end = 0;
            for (QQuickItem *row : qvariant_cast<QQuickItem *>(list->property("contentItem"))->childItems()) {
                if (row->isVisible())
                    end = std::max(end, row->mapToItem(list, QPointF(row->width(), 0)).x());
            }
            return end;
        };
        QTRY_VERIFY2(widestRowEnd() <= barLeft,
            qPrintable(u"a row reaches %1, the bar starts at %2"_s.arg(widestRowEnd()).arg(barLeft)));
    }

    void aPendingFocusIsCentredAndHandedBackOnceSeen()
    {
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        const QList<Message> page = pageAt(f.general.id(), 1000, 40);
        f.arrive(page);
        settle();
        testing::ScreenWindow window(*engine, chatScreen, &f.screen, { 900, 600 }, u"light"_s);
        QVERIFY(window.exposed);
        auto *list = window.find(u"timelineList"_s);
        settleView(list);

        // A deep link asks for an old message far above the visible part.
        const Message target = page.at(5);
        f.view.focusTarget = ChatViewFocusTarget { f.general.id(), std::nullopt, target.id() };
        f.screen.scheduleRefresh();
        settleView(list);
        const int targetRow = f.rows()->rowCount() - 1 - 5;
        QTRY_VERIFY(std::abs(rowUnder(list, list->height() / 2) - targetRow) <= 1);
        // Seen, the focus goes back to the model and paging may start again.
        QTRY_COMPARE(f.view.focusClears, 1);
        QVERIFY(!f.view.focusTarget);
    }

    // A long held history opens with the newest rows; the reader scrolling up reaches the held
    // messages as rows first, and only the oldest held row asks the server for a page.
    void aLongHistoryBecomesRowsBeforeAPageIsAsked()
    {
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        const QList<Message> held = pageAt(f.general.id(), 1000, 2 * step + 10);
        f.engine->mergeFirstPage(f.general.id(), MessagePage(held, true));
        f.timelineRows.selectionChanged();
        settle();
        testing::ScreenWindow window(*engine, chatScreen, &f.screen, { 900, 600 }, u"light"_s);
        QVERIFY(window.exposed);
        auto *list = window.find(u"timelineList"_s);
        QVERIFY(list);
        settleView(list);
        QCOMPARE(list->property("count").toInt(), step);
        QCOMPARE(rowUnder(list, list->height() - 20), 0);

        for (int jump = 0; jump < 3 && f.rows()->rowCount() < held.size(); ++jump) {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            settleView(list);
            QCOMPARE(f.host.conversations.pageRequests.size(), 0);
        }
        QCOMPARE(list->property("count").toInt(), held.size());
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE(f.host.conversations.pageRequests.size(), 1);
        f.host.conversations.pages.open(MessagePage({}, false));
        settleView(list);
    }

    // A deep link to a held message older than the rows: the rows reach back to it and it is
    // centred as any focused row.
    void aPendingFocusBelowTheRowsIsReached()
    {
        constexpr int step = ChatMessageRowListModel::rowsPerStep;
        ScreenFixture f(pageAt(QUuid(), 0, 0));
        const QList<Message> held = pageAt(f.general.id(), 1000, 3 * step);
        f.engine->mergeFirstPage(f.general.id(), MessagePage(held, true));
        f.timelineRows.selectionChanged();
        settle();
        testing::ScreenWindow window(*engine, chatScreen, &f.screen, { 900, 600 }, u"light"_s);
        QVERIFY(window.exposed);
        auto *list = window.find(u"timelineList"_s);
        settleView(list);
        const Message target = held.at(5);
        QCOMPARE(f.timelineRows.rowOf(target.id()), -1);

        f.view.focusTarget = ChatViewFocusTarget { f.general.id(), std::nullopt, target.id() };
        f.screen.scheduleRefresh();
        settleView(list);
        const int targetRow = f.timelineRows.rowOf(target.id());
        QVERIFY(targetRow >= 0);
        QTRY_VERIFY(std::abs(rowUnder(list, list->height() / 2) - targetRow) <= 1);
        QTRY_COMPARE(f.view.focusClears, 1);
    }

private:
    std::unique_ptr<QQmlEngine> engine;
};

KAVLO_TEST(ChatScreenModelTest)

} // namespace ChatScreenModelSuite
#include "ChatScreenModelTest.moc"
