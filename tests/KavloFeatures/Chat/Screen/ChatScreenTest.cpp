#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/Chat/Screen/KavloChatModule.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

namespace ChatScreenSuite {

using namespace kavlo;
using namespace kavlo::testing;
using kavlo::test::waitStill;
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

QList<QVariantMap> conversationRows()
{
    QList<QVariantMap> rows;
    QVariantMap mine
        = FakeMessageRows::row(7, u"Shipping the beta on Friday. Can you check the release notes?"_s, u"You"_s);
    mine[u"isCurrentUser"_s] = true;
    mine[u"deliveryState"_s] = u"failed"_s;
    mine[u"deliveryError"_s] = u"The network connection was lost."_s;
    rows.append(mine);
    QVariantMap withFile = FakeMessageRows::row(6, u"Notes attached."_s);
    withFile[u"attachments"_s] = QVariantList { QVariantMap { { u"id"_s, u"A1"_s }, { u"symbol"_s, u"doc.text"_s },
        { u"title"_s, u"../../etc/passwd <b>notes</b>.pdf"_s }, { u"detail"_s, u"24 KB"_s }, { u"canOpen"_s, true } } };
    withFile[u"replyCount"_s] = 2;
    withFile[u"canShowThreadAction"_s] = true;
    withFile[u"hasUnreadThreadReplies"_s] = true;
    rows.append(withFile);
    rows.append(FakeMessageRows::row(5, u"<b>not bold</b> &amp; <i>as typed</i>"_s));
    rows.append(FakeMessageRows::row(4, u"שלום עולם — مرحبا بالعالم"_s, u"Noa"_s));
    rows.append(FakeMessageRows::row(3, QString(300, u'x')));
    rows.append(FakeMessageRows::row(2, QString::fromUtf8("🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉")));
    rows.append(FakeMessageRows::row(1, u"Morning all, the launch checklist is in the channel topic."_s));
    return rows;
}

// What has the keys, by the object name of the item or of its nearest named ancestor.
QString focusName(QQuickWindow &window)
{
    for (QQuickItem *item = window.activeFocusItem(); item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return {};
}

// The focus rings the window shows now.
int shownRings(QQuickItem *root)
{
    int count = 0;
    QList<QQuickItem *> pending { root };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (QByteArray(item->metaObject()->className()).startsWith("KavloFocusRing") && item->isVisible())
            ++count;
        pending.append(item->childItems());
    }
    return count;
}

// Presses Tab until `name` has the keys; the names of the stops on the way, `name` last. Every stop
// must show exactly one focus ring.
QStringList tabTo(ScreenWindow &screen, const QString &name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QStringList stops;
    for (int press = 0; press < 40 && (stops.isEmpty() || stops.last() != name); ++press) {
        QTest::keyClick(&screen.window, Qt::Key_Tab, modifiers);
        QCoreApplication::processEvents();
        stops.append(focusName(screen.window));
        if (shownRings(screen.window.contentItem()) != 1)
            stops.last() += u" (rings: %1)"_s.arg(shownRings(screen.window.contentItem()));
    }
    return stops;
}

// The labels of a shown context menu's entries, each followed by + when it acts and - when not,
// and * on the entry that has the keys.
QStringList menuEntries(QQuickWindow &window)
{
    QStringList labels;
    QList<QQuickItem *> pending { window.contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName().startsWith(u"menuEntry_"_s) && item->isVisible())
            labels.append(item->property("label").toString() + (item->property("isEnabled").toBool() ? u"+"_s : u"-"_s)
                + (item->hasActiveFocus() ? u"*"_s : QString()));
        pending.append(item->childItems());
    }
    return labels;
}

QVariantMap file(const QString &id, const QString &title, bool stored)
{
    return { { u"id"_s, id }, { u"symbol"_s, u"doc.text"_s }, { u"title"_s, title }, { u"detail"_s, u"24 KB"_s },
        { u"canOpen"_s, stored } };
}

// The shown items of `root`'s tree named `name`, in tree order.
QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root->isVisible())
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found.append(shownItems(child, name));
    return found;
}

// Every visible text of `item`'s tree lies within `bounds` (scene coordinates), give or take a pixel.
QStringList textsOutside(QQuickItem *item, const QRectF &bounds)
{
    QStringList outside;
    QList<QQuickItem *> pending { item };
    while (!pending.isEmpty()) {
        QQuickItem *current = pending.takeLast();
        if (!current->isVisible())
            continue;
        if (current->property("textStyle").isValid() && current->width() > 0) {
            const QRectF rect = current->mapRectToScene(QRectF(0, 0, current->width(), current->height()));
            if (rect.left() < bounds.left() - 1 || rect.right() > bounds.right() + 1)
                outside.append(QStringLiteral("%1 (%2..%3)")
                                   .arg(current->property("text").toString().left(24))
                                   .arg(rect.left())
                                   .arg(rect.right()));
        }
        pending.append(current->childItems());
    }
    return outside;
}

} // namespace

class ChatScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloChat(*engine);
        model = std::make_unique<FakeChatScreenModel>();
        FilePickerSeam::setFake({});
    }
    void cleanup()
    {
        FilePickerSeam::setFake({});
        engine.reset();
        model.reset();
    }

    void withoutAConversationOnlyThePlaceholderShows()
    {
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        QVERIFY(screen.find(u"pickAThread"_s)->isVisible());
        QCOMPARE(screen.find(u"pickAThread"_s)->property("title").toString(), u"Pick a thread"_s);
        QVERIFY(!screen.find(u"chatHeader"_s)->isVisible());
    }

    void headerActionsFollowTheConversationAndRole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("editShown");
        QTest::addColumn<QString>("editHelp");

        QTest::newRow("channel, member") << u"channel"_s << u"member"_s << true << u"Owner/admin only"_s;
        QTest::newRow("channel, admin") << u"channel"_s << u"admin"_s << true << u"Edit channel details"_s;
        QTest::newRow("direct message") << u"directMessage"_s << u"owner"_s << false << QString();
    }

    void headerActionsFollowTheConversationAndRole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, role);
        QFETCH(bool, editShown);
        QFETCH(QString, editHelp);

        model->selectConversation(kind, u"general"_s);
        model->selectedMembershipRole = role;
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);

        QQuickItem *edit = screen.find(u"headerAction_editChannel"_s);
        QCOMPARE(edit != nullptr, editShown);
        if (edit) {
            QCOMPARE(edit->property("help").toString(), editHelp);
            // A disabled action keeps its tooltip and ignores the click.
            QMetaObject::invokeMethod(edit, "action");
        }
        QCOMPARE(screen.find(u"headerAction_openRelatedTask"_s)->property("help").toString(),
            u"No related task in this thread"_s);
        QCOMPARE(screen.find(u"chatHeader"_s)->property("eyebrow").toString(),
            kind == u"channel"_s ? u"Channel"_s : u"Direct Message"_s);
        QCOMPARE(screen.find(u"timelineComposer"_s)->property("placeholder").toString(),
            kind == u"channel"_s ? u"Message #general"_s : u"Message general"_s);
    }

    void filePickerOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("call");

        QTest::newRow("chosen") << u"chosen"_s << u"import file:///tmp/a.txt,file:///tmp/b.png"_s;
        QTest::newRow("cancelled") << u"cancelled"_s << QString();
        QTest::newRow("failed") << u"failed"_s << u"toast Attachment import failed|Disk unreadable|paperclip|6"_s;
    }

    void filePickerOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, call);

        FilePickerSeam::setFake([&](const FilePickRequest &) {
            if (outcome == u"chosen"_s)
                return FilePickAnswer { { QUrl::fromLocalFile(u"/tmp/a.txt"_s), QUrl::fromLocalFile(u"/tmp/b.png"_s) },
                    std::nullopt };
            if (outcome == u"failed"_s)
                return FilePickAnswer { {}, u"Disk unreadable"_s };
            return FilePickAnswer::cancelled();
        });
        model->selectConversation(u"channel"_s, u"general"_s);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);

        QMetaObject::invokeMethod(screen.find(u"headerAction_attachFiles"_s), "action");

        // One request for any number of files; the picked files reach the model in one call.
        QCOMPARE(FilePickerSeam::fakeRequests().size(), 1);
        QVERIFY(FilePickerSeam::fakeRequests().first().allowsMultipleSelection);
        QVERIFY(!FilePickerSeam::fakeRequests().first().imagesOnly);
        QCOMPARE(model->calls, call.isEmpty() ? QStringList() : QStringList { call });
        QVERIFY(!screen.root->property("isAttachmentImporterPresented").toBool());
    }

    void closingThePlatformDialogIsACancel()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"headerAction_attachFiles"_s), "action");
        QVERIFY(screen.root->property("isAttachmentImporterPresented").toBool());
        auto *dialog = screen.find(u"chatAttachmentPicker"_s)->property("dialog").value<QObject *>();
        QVERIFY(dialog);
        // What the dialog reports when the person closes it without choosing.
        QMetaObject::invokeMethod(dialog, "rejected");
        QTRY_VERIFY(!screen.root->property("isAttachmentImporterPresented").toBool());
        QVERIFY(model->calls.isEmpty());
    }

    void openThreadReplacesTheComposerWithA360WidePanel()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        model->timelineRows.reset(conversationRows());
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        QVERIFY(screen.find(u"timelineComposer"_s)->isVisible());

        QVariantMap root = conversationRows().at(1);
        model->selectedThreadRootRenderedRow = root;
        model->activeThreadRootMessageID = root[u"messageID"_s].toString();
        QVariantMap reply = FakeMessageRows::row(20,
            u"Looks good to me, a very long reply that must wrap inside the panel and never widen it beyond its fixed width."_s);
        model->threadRows.reset({ reply });
        emit model->changed();
        QTRY_VERIFY(screen.find(u"threadList"_s));

        QVERIFY(!screen.find(u"timelineComposer"_s)->isVisible());
        QCOMPARE(screen.find(u"threadPanel"_s)->width(), 360.0);
        // The messages stand inside the panel's padding of 16 (the list reaches a little past it, to
        // give the keys' ring room beside them).
        QTRY_VERIFY(screen.find(u"threadRoot"_s));
        QCOMPARE(
            qobject_cast<QQuickItem *>(ScreenWindow::findIn(screen.find(u"threadRoot"_s), u"messageBubble"_s))->width(),
            360.0 - 32);
        screen.grab(u"chat-thread-light"_s);

        QMetaObject::invokeMethod(screen.find(u"closeThread"_s), "action");
        QCOMPARE(model->calls.last(), u"closeThread"_s);
    }

    void rowsKeepHostileTextInsideTheList()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        model->timelineRows.reset(conversationRows());
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 900 }, u"light"_s);
        QVERIFY(screen.exposed);
        auto *list = screen.find(u"timelineList"_s);
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() == conversationRows().size());
        // Every built row, however long its words, stays as wide as the list.
        const auto contentItem = list->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *row : contentItem->childItems()) {
            if (row->property("day").isValid())
                QVERIFY(row->childrenRect().width() <= list->width() + 0.5);
        }
    }

    // "Double-click to reply in thread" is the whole row's tooltip: over the bubble, beside it and
    // over the row's "Open thread" button alike; a row that cannot open a thread has none.
    void rowTooltipCoversTheWholeRow_data()
    {
        QTest::addColumn<QString>("over");
        QTest::addColumn<bool>("canThreadReply");
        QTest::addColumn<QString>("tip");

        const QString reply = u"Double-click to reply in thread"_s;
        QTest::newRow("the bubble's text") << u"bubbleBody"_s << true << reply;
        QTest::newRow("beside the bubble") << u"rowArea"_s << true << reply;
        QTest::newRow("the Open thread button") << u"openThreadButton"_s << true << reply;
        QTest::newRow("no thread: the bubble") << u"bubbleBody"_s << false << QString();
        QTest::newRow("no thread: beside the bubble") << u"rowArea"_s << false << QString();
    }
    void rowTooltipCoversTheWholeRow()
    {
        QFETCH(QString, over);
        QFETCH(bool, canThreadReply);
        QFETCH(QString, tip);

        QVariantMap withReplies = FakeMessageRows::row(1, u"The chrome reads well now."_s);
        withReplies[u"replyCount"_s] = 3;
        withReplies[u"canShowThreadAction"_s] = true;
        withReplies[u"canThreadReply"_s] = canThreadReply;
        model->selectConversation(u"channel"_s, u"general"_s);
        model->timelineRows.reset({ withReplies });
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        QTRY_VERIFY(screen.find(over));
        QQuickItem *target = screen.find(over);
        QVERIFY(waitStill(target));
        // "Beside the bubble": the row's far side, level with the bubble.
        QPointF point = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        if (over == u"rowArea"_s)
            point = target->mapToScene(QPointF(target->width() - 20, 30));
        QTest::mouseMove(&screen.window, point.toPoint() + QPoint(-1, 0));
        QTest::mouseMove(&screen.window, point.toPoint());
        const auto shownTip = [&] {
            QList<QQuickItem *> pending { screen.window.contentItem() };
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeLast();
                if (item->parent() && item->parent()->inherits("QQuickToolTip") && item->isVisible())
                    return item->parent()->property("text").toString();
                pending.append(item->childItems());
            }
            return QString();
        };
        if (!tip.isEmpty()) {
            QTRY_COMPARE(shownTip(), tip);
        } else {
            // A later tooltip over a button of the same screen shows the tooltip machinery ran.
            QQuickItem *search = screen.find(u"headerAction_search"_s);
            QVERIFY(shownTip().isEmpty());
            const QPoint button = search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint();
            QTest::mouseMove(&screen.window, button + QPoint(-1, 0));
            QTest::mouseMove(&screen.window, button);
            QTRY_COMPARE(shownTip(), u"Search this workspace"_s);
        }
    }

    void rowMenuFollowsTheThreadAndTaskRules_data()
    {
        QTest::addColumn<bool>("canThreadReply");
        QTest::addColumn<bool>("isOpenThread");
        QTest::addColumn<bool>("canCreateTask");
        QTest::addColumn<QStringList>("entries"); // label, then + for enabled or - for disabled

        QTest::newRow("reply possible, tasks allowed")
            << true << false << true << QStringList { u"Reply in thread+"_s, u"Create task from message+"_s };
        QTest::newRow("the open thread, tasks not allowed")
            << true << true << false << QStringList { u"Thread open-"_s, u"Create task from message-"_s };
        QTest::newRow("no thread replies") << false << false << true << QStringList { u"Create task from message+"_s };
    }

    void rowMenuFollowsTheThreadAndTaskRules()
    {
        QFETCH(bool, canThreadReply);
        QFETCH(bool, isOpenThread);
        QFETCH(bool, canCreateTask);
        QFETCH(QStringList, entries);

        model->selectConversation(u"channel"_s, u"general"_s);
        model->canCreateTaskFromMessage = canCreateTask;
        QVariantMap only = FakeMessageRows::row(1, u"Ship it on Friday."_s);
        only[u"canThreadReply"_s] = canThreadReply;
        only[u"isOpenThread"_s] = isOpenThread;
        model->timelineRows.reset({ only });
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        QTRY_VERIFY(screen.find(u"rowArea"_s));
        // The list is fitted to its rows on a later turn; click where the row finally stands.
        auto *area = screen.find(u"rowArea"_s);
        QVERIFY(waitStill(area));
        const QPointF centre = area->mapToScene(QPointF(area->width() - 20, area->height() / 2));
        QTest::mouseClick(&screen.window, Qt::RightButton, {}, centre.toPoint());

        QStringList shown;
        QQuickItem *firstEntry = nullptr;
        QTRY_VERIFY(ScreenWindow::findIn(screen.window.contentItem(), u"menuEntry_Create task from message"_s));
        for (const QString &entry : entries) {
            const QString label = entry.chopped(1);
            auto *button = qobject_cast<QQuickItem *>(
                ScreenWindow::findIn(screen.window.contentItem(), u"menuEntry_"_s + label));
            QVERIFY2(button, qPrintable(label));
            QCOMPARE(button->property("isEnabled").toBool(), entry.endsWith(u'+'));
            if (!firstEntry)
                firstEntry = button;
        }
        // Clicking the first entry calls the model when it is enabled, and nothing otherwise. The menu
        // moves inside the window once it knows its size: click where the entry finally stands.
        QVERIFY(waitStill(firstEntry));
        QTest::mouseClick(&screen.window, Qt::LeftButton, {},
            firstEntry->mapToScene(QPointF(firstEntry->width() / 2, firstEntry->height() / 2)).toPoint());
        const QString messageID = only[u"messageID"_s].toString();
        if (!entries.first().endsWith(u'+'))
            QVERIFY(model->calls.isEmpty());
        else if (canThreadReply)
            QTRY_COMPARE(model->calls, QStringList { u"openThread "_s + messageID });
        else
            QTRY_COMPARE(model->calls, QStringList { u"taskFromMessage "_s + messageID });
    }

    void composerKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("textAfter");

        QTest::newRow("Ctrl+Return sends") << u"hello"_s << int(Qt::ControlModifier) << true << u"hello"_s;
        QTest::newRow("Return makes a new line") << u"hello"_s << int(Qt::NoModifier) << false << u"hello\n"_s;
        QTest::newRow("blank text: Ctrl+Return does nothing")
            << u"  "_s << int(Qt::ControlModifier) << false << u"  "_s;
    }

    void composerKeys()
    {
        QFETCH(QString, typed);
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        QFETCH(QString, textAfter);

        model->selectConversation(u"channel"_s, u"general"_s);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        auto *field = screen.find(u"composerField"_s);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        for (const QChar c : typed)
            QTest::keyClick(&screen.window, c.toLatin1());
        QCOMPARE(model->composerText(), typed);
        QTest::keyClick(&screen.window, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));

        QCOMPARE(model->calls.contains(u"sendMessage"_s), sends);
        QCOMPARE(model->composerText(), textAfter);
    }

    // Ctrl+Return is Send's shortcut: it sends the composed text wherever the keys are on the chat
    // screen, and only while Send can send. With a thread open, the thread's composer is the one on
    // screen and sends once (two live shortcuts for one key would both stay silent).
    void sendShortcutActsWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<QString>("composed");
        QTest::addColumn<bool>("threadOpen");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("sends");

        const int ret = Qt::Key_Return;
        QTest::newRow("timeline, nothing typed") << u"timelineList"_s << u"Ship it"_s << false << ret << 1;
        QTest::newRow("timeline, keypad Enter")
            << u"timelineList"_s << u"Ship it"_s << false << int(Qt::Key_Enter) << 1;
        QTest::newRow("a header action") << u"headerAction_search"_s << u"Ship it"_s << false << ret << 1;
        QTest::newRow("the field") << u"composerField"_s << u"Ship it"_s << false << ret << 1;
        QTest::newRow("timeline, blank draft") << u"timelineList"_s << u" \n "_s << false << ret << 0;
        QTest::newRow("thread open, from the timeline") << u"timelineList"_s << u"Reply"_s << true << ret << 1;
        QTest::newRow("thread open, from the thread") << u"threadList"_s << u"Reply"_s << true << ret << 1;
    }
    void sendShortcutActsWhereverTheFocusIs()
    {
        QFETCH(QString, focusOn);
        QFETCH(QString, composed);
        QFETCH(bool, threadOpen);
        QFETCH(int, key);
        QFETCH(int, sends);

        model->selectConversation(u"channel"_s, u"general"_s);
        model->timelineRows.reset(conversationRows());
        model->setComposerText(composed);
        if (threadOpen) {
            const QVariantMap root = conversationRows().at(1);
            model->selectedThreadRootRenderedRow = root;
            model->activeThreadRootMessageID = root[u"messageID"_s].toString();
            model->threadRows.reset({ FakeMessageRows::row(20, u"First reply"_s) });
            emit model->changed();
        }
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(focusOn));
        QQuickItem *target = screen.find(focusOn);
        target->forceActiveFocus();
        QTRY_VERIFY(target->hasActiveFocus());

        QTest::keyClick(&screen.window, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(model->calls.count(u"sendMessage"_s), sends);
        // The key typed nothing anywhere: the draft is as it was composed.
        QCOMPARE(model->composerText(), composed);
    }

    // One line, or none, still stands 38 high beside Send, with the line centred in it.
    void composerFieldIsAtLeast38High_data()
    {
        QTest::addColumn<QString>("composed");
        QTest::newRow("empty, showing the placeholder") << QString();
        QTest::newRow("one line") << u"Morning all"_s;
    }
    void composerFieldIsAtLeast38High()
    {
        QFETCH(QString, composed);
        model->selectConversation(u"channel"_s, u"general"_s);
        model->setComposerText(composed);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        QQuickItem *box = screen.find(u"composerFieldBox"_s);
        QQuickItem *field = screen.find(u"composerField"_s);
        QVERIFY(box->height() >= 38);
        QCOMPARE(box->height(), screen.find(u"sendButton"_s)->height());
        const QRectF boxArea = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        const QRectF line = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
        QVERIFY(qAbs(line.center().y() - boxArea.center().y()) <= 1);
    }

    // A long conversation name makes a long placeholder: it wraps whole inside the field, which
    // grows to hold it, rather than ending in an ellipsis.
    void composerPlaceholderWrapsWhole()
    {
        model->selectConversation(
            u"channel"_s, u"quarterly-planning-and-roadmap-review-for-the-whole-product-organisation"_s);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 700, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        QQuickItem *placeholder = screen.find(u"composerPlaceholder"_s);
        QQuickItem *box = screen.find(u"composerFieldBox"_s);
        QVERIFY(placeholder && box);
        QTRY_VERIFY(placeholder->property("lineCount").toInt() > 1);
        QVERIFY(!placeholder->property("truncated").toBool());
        const QRectF boxArea = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        const QRectF text = placeholder->mapRectToScene(
            QRectF(0, 0, placeholder->width(), placeholder->property("contentHeight").toReal()));
        QVERIFY2(boxArea.contains(text), "the placeholder runs out of the field");
    }

    // The timeline on its real list: shown, it stands at its newest message at once; a message that
    // arrives while the reader is further up glides it down with the fast animation (motion on here)
    // and lands with the new message whole at the bottom. A frame the window draws between the row's
    // arrival and the news of it (a loaded machine) shows the rows where the reader saw them.
    void anArrivingMessageGlidesAndAFirstShowJumps_data()
    {
        QTest::addColumn<bool>("frameBetween");
        QTest::newRow("in one turn") << false;
        QTest::newRow("a frame between") << true;
    }
    void anArrivingMessageGlidesAndAFirstShowJumps()
    {
        QFETCH(bool, frameBetween);
        QList<QVariantMap> rows;
        for (int n = 40; n >= 1; --n)
            rows.append(
                FakeMessageRows::row(n, u"Message %1 about the launch checklist and the release notes."_s.arg(n)));
        model->timelineRows.reset(rows);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        KavloTokensObject::setMotionEnabled(true);
        QQuickItem *list = screen.find(u"timelineList"_s);
        auto *scroller = screen.find(u"timelineKeys"_s)->property("scroller").value<QObject *>();
        QVERIFY(list && scroller);
        QSignalSpy glides(scroller, SIGNAL(scrollingChanged()));
        const auto contentY = [&] { return list->property("contentY").toReal(); };
        // How far above the list's lower edge the newest row ends: the list's bottom margin of 8
        // while the row stands whole at the bottom; below 0 while it is out of view (-1 while it is
        // not built).
        const auto newestBottomGap = [&] {
            QQuickItem *newest = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
            if (!newest)
                return qreal(-1);
            return list->mapToScene(QPointF(0, list->height())).y()
                - newest->mapToScene(QPointF(0, newest->height())).y();
        };

        // The first show, with its newest message: at once, no glide.
        model->selectConversation(u"channel"_s, u"general"_s);
        model->selectedConversationLastMessageID = rows.first().value(u"messageID"_s).toString();
        emit model->changed();
        QCOMPARE(glides.count(), 0);
        QVERIFY(!scroller->property("scrolling").toBool());
        QVERIFY(test::waitForFrame(&screen.window));
        QVERIFY(waitStill(list));
        QVERIFY2(std::abs(newestBottomGap() - 8) < 0.5, qPrintable(QString::number(newestBottomGap())));
        QCOMPARE(glides.count(), 0);

        // The reader goes up to the oldest messages.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QVERIFY(test::waitForFrame(&screen.window));
        const qreal up = contentY();
        QVERIFY(newestBottomGap() < 0); // the newest row is out of view below, or not built at all
        // The message the reader sees in the middle of the list, and where it shows. (Rows are reused:
        // the row is found by its message.)
        int seenIndex = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, seenIndex), Q_ARG(qreal, list->width() / 2),
            Q_ARG(qreal, up + list->height() / 2));
        QVERIFY(seenIndex >= 0);
        const QString seenMessage = model->timelineRows.rows.at(seenIndex).value(u"messageID"_s).toString();
        const auto shownAt = [&](const QString &messageID) {
            int index = -1;
            for (int row = 0; row < list->property("count").toInt(); ++row) {
                if (model->timelineRows.rows.at(row).value(u"messageID"_s).toString() == messageID)
                    index = row;
            }
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
            return item ? item->mapToScene(QPointF(0, 0)).y() : qreal(-1e6);
        };
        const qreal seenAt = shownAt(seenMessage);

        // A message arrives: the list starts where it stood and glides down.
        QVariantMap arrived = FakeMessageRows::row(41, u"Just arrived: the build is green."_s);
        model->timelineRows.prependNewer(arrived);
        if (frameBetween) {
            QVERIFY(test::waitForFrame(&screen.window));
            QVERIFY2(std::abs(shownAt(seenMessage) - seenAt) < 0.5, "the frame shows the rows moved by the arrival");
        }
        model->selectedConversationLastMessageID = arrived.value(u"messageID"_s).toString();
        emit model->changed();
        QCOMPARE(glides.count(), 1);
        QVERIFY(scroller->property("scrolling").toBool());
        // The row arrived below moves the rows in the list: the glide starts where they were seen.
        QVERIFY2(std::abs(shownAt(seenMessage) - seenAt) < 0.5, "the list jumped instead of gliding");
        QTRY_VERIFY_WITH_TIMEOUT(!scroller->property("scrolling").toBool(), 20000);
        QCOMPARE(glides.count(), 2);
        QVERIFY(contentY() > up);
        QVERIFY(test::waitForFrame(&screen.window));
        QVERIFY(waitStill(list));
        QVERIFY2(std::abs(newestBottomGap() - 8) < 0.5, qPrintable(QString::number(newestBottomGap())));
    }

    void composerGrowsToFourLinesThenScrolls()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1000, 700 }, u"light"_s);
        QVERIFY(screen.exposed);
        // The field's own height: the composer around it follows on the next layout pass.
        auto *box = screen.find(u"composerFieldBox"_s);
        const auto heightFor = [&](int lines) {
            QStringList text;
            for (int i = 1; i <= lines; ++i)
                text.append(u"line %1"_s.arg(i));
            model->setComposerText(text.join(u'\n'));
            QCoreApplication::processEvents();
            return box->height();
        };
        const qreal one = heightFor(1);
        const qreal three = heightFor(3);
        const qreal four = heightFor(4);
        QVERIFY(three > one);
        QVERIFY(four > three);
        QCOMPARE(heightFor(6), four);
        QCOMPARE(heightFor(20), four);
    }

    // From the header to the composer with Tab alone: the actions, the timeline as one stop, the key
    // row's own controls, then the field; a message is written and sent with the keys, and Tab in
    // the field moves on instead of typing a tab.
    void keysWriteAndSendAMessage()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        model->selectedMembershipRole = u"owner"_s;
        QVariantMap newest = FakeMessageRows::row(3, u"The newest message"_s);
        newest[u"replyCount"_s] = 2;
        newest[u"canShowThreadAction"_s] = true;
        model->timelineRows.reset(
            { newest, FakeMessageRows::row(2, u"Older"_s), FakeMessageRows::row(1, u"Oldest"_s) });
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"timelineList"_s)->property("count").toInt() == 3);

        const QStringList stops = tabTo(screen, u"composerField"_s);
        QCOMPARE(stops,
            (QStringList { u"headerAction_editChannel"_s, u"headerAction_search"_s, u"headerAction_attachFiles"_s,
                u"timelineKeys"_s, u"openThreadButton"_s, u"composerField"_s }));

        QTest::keyClick(&screen.window, 'h');
        QTest::keyClick(&screen.window, 'i');
        QCOMPARE(model->composerText(), u"hi"_s);
        // Tab moves on to Send, and back: no tab is typed.
        QTest::keyClick(&screen.window, Qt::Key_Tab);
        QCOMPARE(focusName(screen.window), u"sendButton"_s);
        QCOMPARE(shownRings(screen.window.contentItem()), 1);
        QTest::keyClick(&screen.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(screen.window), u"composerField"_s);
        QCOMPARE(model->composerText(), u"hi"_s);
        QTest::keyClick(&screen.window, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(model->calls, QStringList { u"sendMessage"_s });
    }

    // A staged file's remove button is a tab stop before the field; Space removes the file and the
    // field takes the keys.
    void keysRemoveAStagedFile()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        model->selectedComposerAttachmentDrafts = { QVariantMap { { u"id"_s, u"D1"_s }, { u"symbol"_s, u"photo"_s },
            { u"title"_s, u"mockup.png"_s }, { u"detail"_s, u"1.2 MB"_s } } };
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        const QStringList stops = tabTo(screen, u"removeDraft"_s);
        QVERIFY2(!stops.last().contains(u"rings"_s), qPrintable(stops.join(u", "_s)));
        QTest::keyClick(&screen.window, Qt::Key_Space);
        QCOMPARE(model->calls, QStringList { u"removeDraft D1"_s });
        QCOMPARE(focusName(screen.window), u"composerField"_s);
    }

    // The arrows move the key row through the timeline (Up to older messages); Return or Space on it
    // does what a double-click does: open its thread where it takes replies, nothing elsewhere.
    void arrowsMoveTheKeyRowAndReturnActs_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("keyRow"); // where the keys end, 0 the newest
        QTest::addColumn<bool>("opensThread");
        QTest::addColumn<bool>("uuidIDs"); // the rows give their ids as UUID values, as the row model does

        QTest::newRow("Return on the newest") << QList<int> { Qt::Key_Return } << 0 << true << false;
        QTest::newRow("Up twice, then Return")
            << QList<int> { Qt::Key_Up, Qt::Key_Up, Qt::Key_Return } << 2 << true << false;
        QTest::newRow("Up, Down, Up, Space")
            << QList<int> { Qt::Key_Up, Qt::Key_Down, Qt::Key_Up, Qt::Key_Space } << 1 << true << false;
        QTest::newRow("Home, then End") << QList<int> { Qt::Key_Home, Qt::Key_End, Qt::Key_Enter } << 0 << true
                                        << false;
        QTest::newRow("Down stops at the newest") << QList<int> { Qt::Key_Down, Qt::Key_Return } << 0 << true << false;
        // The oldest row takes no replies: Return on it does nothing.
        QTest::newRow("Up stops at the oldest, which takes no replies")
            << QList<int> { Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return }
            << 4 << false << false;
        QTest::newRow("Home: no reply") << QList<int> { Qt::Key_Home, Qt::Key_Space } << 4 << false << false;
        QTest::newRow("ids as UUID values: Return on the newest") << QList<int> { Qt::Key_Return } << 0 << true << true;
        QTest::newRow("ids as UUID values: Up, then Return")
            << QList<int> { Qt::Key_Up, Qt::Key_Return } << 1 << true << true;
    }
    void arrowsMoveTheKeyRowAndReturnActs()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, keyRow);
        QFETCH(bool, opensThread);
        QFETCH(bool, uuidIDs);

        model->selectConversation(u"channel"_s, u"general"_s);
        QList<QVariantMap> rows;
        for (int n = 5; n >= 1; --n)
            rows.append(FakeMessageRows::row(n, u"Message %1"_s.arg(n)));
        rows.last()[u"canThreadReply"_s] = false;
        if (uuidIDs) {
            for (QVariantMap &row : rows)
                row[u"messageID"_s] = QUuid::fromString(row[u"messageID"_s].toString());
        }
        model->timelineRows.reset(rows);
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"timelineList"_s)->property("count").toInt() == rows.size());
        QVERIFY(waitStill(screen.find(u"timelineList"_s)));
        const QStringList stops = tabTo(screen, u"timelineKeys"_s);
        // The keys land on the newest message, and its ring shows.
        QCOMPARE(stops.last(), u"timelineKeys"_s);
        QObject *scroller = screen.find(u"timelineKeys"_s)->property("scroller").value<QObject *>();
        const auto idOf = [&](int row) { return QUuid::fromString(rows.at(row)[u"messageID"_s].toString()); };
        QCOMPARE(QUuid::fromString(scroller->property("keyMessageID").toString()), idOf(0));

        for (int key : keys)
            QTest::keyClick(&screen.window, Qt::Key(key));
        // Every move kept the keys on the list, its key row showing the one ring.
        QCOMPARE(focusName(screen.window), u"timelineKeys"_s);
        QCOMPARE(shownRings(screen.window.contentItem()), 1);
        QCOMPARE(QUuid::fromString(scroller->property("keyMessageID").toString()), idOf(keyRow));
        QCOMPARE(model->calls.size(), opensThread ? 1 : 0);
        if (opensThread) {
            QVERIFY(model->calls.first().startsWith(u"openThread "_s));
            QCOMPARE(QUuid::fromString(model->calls.first().mid(11)), idOf(keyRow));
        }
    }

    // A conversation opened at a message (a search result, a notification, a task's source) has the
    // keys land on that message, not on the newest one in view: it is the key row, with the ring.
    void theKeysLandOnTheMessageTheConversationOpenedAt()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        QList<QVariantMap> rows;
        for (int n = 5; n >= 1; --n)
            rows.append(FakeMessageRows::row(n, u"Message %1"_s.arg(n)));
        model->timelineRows.reset(rows);
        const QUuid opened = QUuid::fromString(rows.at(2)[u"messageID"_s].toString());
        model->pendingFocus = rows.at(2)[u"messageID"_s].toString();
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"timelineList"_s)->property("count").toInt() == rows.size());
        QVERIFY(waitStill(screen.find(u"timelineList"_s)));
        QTRY_VERIFY(model->pendingFocus.isEmpty());
        QCOMPARE(tabTo(screen, u"timelineKeys"_s).last(), u"timelineKeys"_s);
        QObject *scroller = screen.find(u"timelineKeys"_s)->property("scroller").value<QObject *>();
        QCOMPARE(QUuid::fromString(scroller->property("keyMessageID").toString()), opened);
        QCOMPARE(shownRings(screen.window.contentItem()), 1);
    }

    // The Menu key or Shift+F10 opens the key row's menu with the keys on its first entry that acts;
    // the arrows move between the entries, Return chooses, Escape closes. Escape gives the keys back to
    // the timeline; an entry chosen leads them on to what it opens (the thread, the task editor, which
    // take them as they show and which this screen's stand-in model never opens): they wait for it
    // unheard, not on the timeline, where a reader would hear them on the way.
    void menuKeyOpensTheRowMenu_data()
    {
        QTest::addColumn<int>("openKey");
        QTest::addColumn<int>("openModifiers");
        QTest::addColumn<bool>("isOpenThread");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<int>>("then");
        QTest::addColumn<QString>("call");

        const QStringList both { u"Reply in thread+*"_s, u"Create task from message+"_s };
        QTest::newRow("Menu, Return: reply") << int(Qt::Key_Menu) << int(Qt::NoModifier) << false << both
                                             << QList<int> { Qt::Key_Return } << u"openThread"_s;
        QTest::newRow("Shift+F10, Down, Space: a task")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false << both << QList<int> { Qt::Key_Down, Qt::Key_Space }
            << u"taskFromMessage"_s;
        QTest::newRow("Menu, Escape: nothing")
            << int(Qt::Key_Menu) << int(Qt::NoModifier) << false << both << QList<int> { Qt::Key_Escape } << QString();
        // The open thread's entry does not act: the keys start on the next one.
        QTest::newRow("the open thread's row") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true
                                               << QStringList { u"Thread open-"_s, u"Create task from message+*"_s }
                                               << QList<int> { Qt::Key_Up, Qt::Key_Return } << u"taskFromMessage"_s;
    }
    void menuKeyOpensTheRowMenu()
    {
        QFETCH(int, openKey);
        QFETCH(int, openModifiers);
        QFETCH(bool, isOpenThread);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, then);
        QFETCH(QString, call);

        model->selectConversation(u"channel"_s, u"general"_s);
        model->canCreateTaskFromMessage = true;
        QVariantMap only = FakeMessageRows::row(1, u"Ship it on Friday."_s);
        only[u"isOpenThread"_s] = isOpenThread;
        model->timelineRows.reset({ only });
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"timelineList"_s)->property("count").toInt() == 1);
        tabTo(screen, u"timelineKeys"_s);

        QTest::keyClick(&screen.window, Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
        QTRY_COMPARE(menuEntries(screen.window), shown);
        QCOMPARE(shownRings(screen.window.contentItem()), 1);
        for (int key : then)
            QTest::keyClick(&screen.window, Qt::Key(key));
        QTRY_VERIFY(menuEntries(screen.window).isEmpty());
        QCOMPARE(focusName(screen.window), call.isEmpty() ? u"timelineKeys"_s : u"keysInPassing"_s);
        const QString id = only[u"messageID"_s].toString();
        QCOMPARE(model->calls, call.isEmpty() ? QStringList() : QStringList { call + u' ' + id });
    }

    // Every file of the key row is a tab stop after the list, in its order, also one still syncing:
    // the keys do what the mouse does with it. On a stored one Space or Return downloads it and the
    // Menu key opens Open and Download; on a syncing one Space does nothing, as a click does, and its
    // menu opens with both entries disabled, as for a right click, the keys on the first all the same.
    void attachmentsByKeys_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("menu");

        const QList<int> menuKey { Qt::Key_Menu };
        QTest::newRow("Space downloads") << 1 << QList<int> { Qt::Key_Space } << u"download A1"_s << QStringList();
        QTest::newRow("Return downloads") << 1 << QList<int> { Qt::Key_Return } << u"download A1"_s << QStringList();
        QTest::newRow("Menu, Return opens")
            << 1 << QList<int> { Qt::Key_Menu, Qt::Key_Return } << u"open A1"_s << QStringList();
        QTest::newRow("Menu, Down, Return downloads")
            << 1 << QList<int> { Qt::Key_Menu, Qt::Key_Down, Qt::Key_Return } << u"download A1"_s << QStringList();
        QTest::newRow("Space on a syncing file") << 0 << QList<int> { Qt::Key_Space } << QString() << QStringList();
        QTest::newRow("Menu on a syncing file")
            << 0 << menuKey << QString() << QStringList { u"Open-*"_s, u"Download-"_s };
    }
    void attachmentsByKeys()
    {
        QFETCH(int, file);
        QFETCH(QList<int>, keys);
        QFETCH(QString, call);
        QFETCH(QStringList, menu);

        model->selectConversation(u"channel"_s, u"general"_s);
        QVariantMap withFiles = FakeMessageRows::row(1, u"Two files."_s);
        withFiles[u"attachments"_s] = QVariantList {
            QVariantMap { { u"id"_s, u"A0"_s }, { u"symbol"_s, u"photo"_s }, { u"title"_s, u"syncing.png"_s },
                { u"detail"_s, u"2 MB"_s }, { u"canOpen"_s, false } },
            QVariantMap { { u"id"_s, u"A1"_s }, { u"symbol"_s, u"doc.text"_s }, { u"title"_s, u"notes.pdf"_s },
                { u"detail"_s, u"24 KB"_s }, { u"canOpen"_s, true } },
        };
        model->timelineRows.reset({ withFiles });
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"timelineList"_s)->property("count").toInt() == 1);
        tabTo(screen, u"timelineKeys"_s);
        for (int stop = 0; stop <= file; ++stop) {
            QTest::keyClick(&screen.window, Qt::Key_Tab);
            QCOMPARE(focusName(screen.window), u"attachmentButton"_s);
            QCOMPARE(screen.window.activeFocusItem()->property("attachment").toMap().value(u"id"_s),
                QVariant(u"A%1"_s.arg(stop)));
            QCOMPARE(shownRings(screen.window.contentItem()), 1);
        }
        for (int key : keys)
            QTest::keyClick(&screen.window, Qt::Key(key));
        if (!menu.isEmpty()) {
            QTRY_COMPARE(menuEntries(screen.window), menu);
            QTest::keyClick(&screen.window, Qt::Key_Escape);
            QTRY_VERIFY(menuEntries(screen.window).isEmpty());
        }
        if (!call.isEmpty())
            QTRY_COMPARE(model->calls, QStringList { call });
        QTRY_COMPARE(focusName(screen.window), u"attachmentButton"_s);
        // A barrier: a key that did nothing then would have acted by the time this one has.
        QTest::keyClick(&screen.window, Qt::Key_Tab);
        QCOMPARE(model->calls, call.isEmpty() ? QStringList() : QStringList { call });
    }

    // A message that failed to send offers Retry after the list; pressed from the keys, the message is
    // sent again and hides its Retry: the keys go back to the list, on that message, with the ring.
    void retryingASendFromTheKeysGivesThemBackToTheList()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        QVariantMap failed = FakeMessageRows::row(1, u"Did it go?"_s, u"Me"_s);
        failed[u"isCurrentUser"_s] = true;
        failed[u"deliveryState"_s] = u"failed"_s;
        failed[u"deliveryError"_s] = u"Not sent."_s;
        model->timelineRows.reset({ failed });
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"timelineList"_s)->property("count").toInt() == 1);
        tabTo(screen, u"timelineKeys"_s);
        QTest::keyClick(&screen.window, Qt::Key_Tab);
        QCOMPARE(focusName(screen.window), u"retrySend"_s);
        QTest::keyClick(&screen.window, Qt::Key_Space);
        QCOMPARE(model->calls, QStringList { u"retrySendMessage "_s + failed[u"messageID"_s].toString() });
        model->timelineRows.rows[0][u"deliveryState"_s] = u"sending"_s;
        emit model->timelineRows.dataChanged(model->timelineRows.index(0), model->timelineRows.index(0));
        QTRY_COMPARE(focusName(screen.window), u"timelineKeys"_s);
        QCOMPARE(shownRings(screen.window.contentItem()), 1);
    }

    // The thread's root heads the panel as a message of the open thread: the reply offer is the
    // tooltip's and the disabled "Thread open" entry of its menu, which the keys reach too; it has
    // no thread row of its own. Up from the oldest reply lands on it.
    void threadRootOffersTheOpenThread()
    {
        model->selectConversation(u"channel"_s, u"general"_s);
        model->canCreateTaskFromMessage = true;
        QVariantMap root = FakeMessageRows::row(9, u"Should we move the launch?"_s);
        root[u"replyCount"_s] = 1;
        root[u"isOpenThread"_s] = true;
        model->timelineRows.reset({ root });
        model->selectedThreadRootRenderedRow = root;
        model->activeThreadRootMessageID = root[u"messageID"_s].toString();
        QVariantMap reply = FakeMessageRows::row(20, u"Friday still works."_s);
        reply[u"canThreadReply"_s] = false;
        model->threadRows.reset({ reply });
        emit model->changed();
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QTRY_VERIFY(screen.find(u"threadRoot"_s));
        QQuickItem *rootRow = screen.find(u"threadRoot"_s);
        QVERIFY(rootRow->property("canThreadReply").toBool());
        QVERIFY(!qobject_cast<QQuickItem *>(ScreenWindow::findIn(rootRow, u"threadRow"_s))->isVisible());

        tabTo(screen, u"threadKeys"_s);
        QTest::keyClick(&screen.window, Qt::Key_Up);
        QCOMPARE(screen.find(u"threadKeys"_s)->property("scroller").value<QObject *>()->property("keyMessageID"),
            root[u"messageID"_s]);
        QCOMPARE(shownRings(screen.window.contentItem()), 1);
        QTest::keyClick(&screen.window, Qt::Key_Menu);
        QTRY_COMPARE(menuEntries(screen.window), (QStringList { u"Thread open-"_s, u"Create task from message+*"_s }));
        QTest::keyClick(&screen.window, Qt::Key_Escape);
        QTRY_VERIFY(menuEntries(screen.window).isEmpty());
        QCOMPARE(focusName(screen.window), u"threadKeys"_s);
        // Tab goes on from the thread to its composer.
        QCOMPARE(tabTo(screen, u"composerField"_s).last(), u"composerField"_s);
        QVERIFY(model->calls.isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode");
        for (int width : { 1279, 1280 }) {
            for (const QString &mode : { u"light"_s, u"dark"_s })
                QTest::addRow("%d %s", width, qPrintable(mode)) << width << mode;
        }
    }

    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(QString, mode);
        model->selectConversation(u"channel"_s, u"general"_s);
        model->selectedMembershipRole = u"owner"_s;
        model->chatLiveUpdatesPauseDetail = u"Reconnecting in 8 s after the stream dropped."_s;
        model->selectedConversationTypingSummary = u"Mara is typing..."_s;
        model->selectedComposerAttachmentDrafts = { QVariantMap { { u"id"_s, u"D1"_s }, { u"symbol"_s, u"photo"_s },
            { u"title"_s, u"mockup.png"_s }, { u"detail"_s, u"1.2 MB"_s } } };
        model->selectedConversationPaginationState = { { u"isLoadingOlderMessages"_s, true } };
        model->timelineRows.reset(conversationRows());
        ScreenWindow screen(*engine, chatScreen, model.get(), { width, 860 }, mode);
        QVERIFY(screen.exposed);
        QVERIFY(waitStill(screen.find(u"timelineList"_s)));
        screen.grab(u"chat-%1-%2"_s.arg(width).arg(mode));
    }

private:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<FakeChatScreenModel> model;
};

KAVLO_TEST(ChatScreenTest)

// The thread panel's root row drawn from a table of inputs (empty and long texts, a linked task with
// and without a title, files, the user's own message, many replies), in light and dark: each field
// the row and its bubble show is checked on screen, and the pictures are written for review.
class ChatThreadRootGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloChat(*engine);
        model = std::make_unique<FakeChatScreenModel>();
        model->selectConversation(u"channel"_s, u"launch"_s);
        model->canCreateTaskFromMessage = true;
    }
    void cleanup()
    {
        engine.reset();
        model.reset();
    }

    void rootRowShowsEachField_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QVariant>("linkedTask"); // null for none
        QTest::addColumn<QVariantList>("files");
        QTest::addColumn<int>("replies");
        QTest::addColumn<bool>("own");

        const QString longWord = QString(180, u'w');
        const QString longText = u"The release checklist moved to the shared drive; "_s.repeated(12) + longWord;
        QTest::newRow("plain") << u"Mara Lind"_s << u"Should we move the launch to Friday?"_s << u"3:52\u202FPM"_s
                               << QVariant() << QVariantList {} << 1 << false;
        QTest::newRow("empty strings") << QString() << QString() << QString() << QVariant() << QVariantList {} << 0
                                       << false;
        QTest::newRow("long strings") << u"Maximiliane Alexandra von Hohenstein-Wittgenstein der Dritte"_s.repeated(2)
                                      << longText << u"11:59\u202FPM"_s << QVariant(longText)
                                      << QVariantList { file(u"F1"_s, longWord + u".pdf"_s, true) } << 3 << false;
        QTest::newRow("a linked task without a title") << u"Noa"_s << u"Tracking this one."_s << u"9:05\u202FAM"_s
                                                       << QVariant(QString()) << QVariantList {} << 1 << false;
        QTest::newRow("own message with files, 120 replies")
            << u"You"_s << u"Notes and the mockup attached."_s << u"10:00\u202FAM"_s << QVariant(u"Ship the beta"_s)
            << QVariantList { file(u"F1"_s, u"notes.pdf"_s, true), file(u"F2"_s, u"mockup.png"_s, false) } << 120
            << true;
    }
    void rootRowShowsEachField()
    {
        QFETCH(QString, author);
        QFETCH(QString, body);
        QFETCH(QString, time);
        QFETCH(QVariant, linkedTask);
        QFETCH(QVariantList, files);
        QFETCH(int, replies);
        QFETCH(bool, own);

        // The root as the model renders it: the open thread's message, its reply offered, no thread row.
        QVariantMap root = FakeMessageRows::row(9, body, author);
        root[u"timestampText"_s] = time;
        root[u"linkedTaskTitle"_s] = linkedTask;
        root[u"attachments"_s] = files;
        root[u"replyCount"_s] = replies;
        root[u"isCurrentUser"_s] = own;
        root[u"isOpenThread"_s] = true;
        model->timelineRows.reset({ root });
        model->selectedThreadRootRenderedRow = root;
        model->activeThreadRootMessageID = root[u"messageID"_s].toString();
        model->threadRows.reset({ FakeMessageRows::row(20, u"First reply"_s) });
        emit model->changed();
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        QTRY_VERIFY(screen.find(u"threadRoot"_s));
        QQuickItem *row = screen.find(u"threadRoot"_s);
        QVERIFY(waitStill(row));

        QCOMPARE(
            ScreenWindow::findIn(row, u"bubbleCaption"_s)->property("text").toString(), author + u" \u00B7 "_s + time);
        QCOMPARE(row->findChild<QObject *>(u"bubbleRuns"_s)->property("plainText").toString(), body);
        QVERIFY(qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleCard"_s))->isVisible());
        auto *pill = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleLinkedTask"_s));
        QCOMPARE(pill->isVisible(), !linkedTask.isNull());
        if (!linkedTask.isNull()) {
            QStringList pillTexts;
            QList<QQuickItem *> pending { pill };
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeLast();
                if (item != pill && item->property("textStyle").isValid())
                    pillTexts.append(item->property("text").toString());
                pending.append(item->childItems());
            }
            QCOMPARE(pillTexts, QStringList { u"Linked task: "_s + linkedTask.toString() });
        }
        auto *replyLine = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleReplies"_s));
        QCOMPARE(replyLine->isVisible(), replies >= 1);
        if (replies >= 1)
            QCOMPARE(replyLine->property("text").toString(), u"%1 thread replies"_s.arg(replies));
        // The files are the row's buttons, never chips in the bubble.
        QVERIFY(!qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleAttachments"_s))->isVisible());
        QStringList fileTitles;
        for (QQuickItem *button : shownItems(row, u"attachmentButton"_s))
            fileTitles.append(button->property("attachment").toMap().value(u"title"_s).toString());
        QStringList expectedTitles;
        for (const QVariant &entry : files)
            expectedTitles.append(entry.toMap().value(u"title"_s).toString());
        QCOMPARE(fileTitles, expectedTitles);
        QVERIFY(!qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"statusRow"_s))->isVisible());
        QVERIFY(!qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"threadRow"_s))->isVisible());

        // The reply offer: the tooltip's rule, and the disabled "Thread open" in the menu.
        QVERIFY(row->property("canThreadReply").toBool());
        QVariant entries;
        QVERIFY(QMetaObject::invokeMethod(row, "menuEntries", Q_RETURN_ARG(QVariant, entries)));
        if (entries.metaType() == QMetaType::fromType<QJSValue>())
            entries = entries.value<QJSValue>().toVariant();
        QStringList labels;
        for (const QVariant &entry : entries.toList())
            labels.append(entry.toMap().value(u"label"_s).toString()
                + (entry.toMap().value(u"isEnabled"_s).toBool() ? u"+"_s : u"-"_s));
        QCOMPARE(labels, (QStringList { u"Thread open-"_s, u"Create task from message+"_s }));

        // The message fills the panel inside its padding of 16, its card at the row's side, and no
        // text reaches past it.
        auto *bubble = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"messageBubble"_s));
        auto *card = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleCard"_s));
        QQuickItem *panel = screen.find(u"threadPanel"_s);
        const QRectF inside
            = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).adjusted(16, 16, -16, -16);
        const QRectF bubbleRect = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
        const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QCOMPARE(bubbleRect.left(), inside.left());
        // Up to the right padding, or to the scroll bar where the thread scrolls.
        QVERIFY(bubbleRect.right() <= inside.right() && bubbleRect.right() >= inside.right() - 12);
        QVERIFY(qAbs((own ? cardRect.right() - bubbleRect.right() : cardRect.left() - inside.left())) < 1);
        QCOMPARE(textsOutside(row, inside), QStringList());

        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        screen.grab(u"gallery-thread-root-%1-light"_s.arg(name));
        KavloThemeObject::instance()->setModeOverride(u"dark"_s);
        screen.window.setColor(QColor(28, 30, 36));
        QVERIFY(test::waitForFrame(&screen.window));
        screen.grab(u"gallery-thread-root-%1-dark"_s.arg(name));
    }

private:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<FakeChatScreenModel> model;
};

KAVLO_TEST(ChatThreadRootGalleryTest)

} // namespace ChatScreenSuite
#include "ChatScreenTest.moc"
