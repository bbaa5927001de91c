// The thread panel's root row drawn from a table of inputs (empty and long texts, a linked task with
// and without a title, files, the user's own message, many replies), in light and dark: each field
// the row and its bubble show is checked on screen, and the pictures are written for review.

#include "KavloFeatures/Chat/Screen/KavloChatModule.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QTest>

namespace ChatThreadRootGallerySuite {

using namespace kavlo;
using namespace kavlo::testing;
using kavlo::test::waitStill;
using namespace Qt::StringLiterals;

namespace {

// `model` is a required property, so the view cannot be created without a value for it. The same
// object is then bound to `chatModel`, which is how the fake reaches the real screen.
const QByteArray chatScreen = R"(
import QtQuick
import Kavlo.Chat
ChatView {
    required property ChatScreenModel model
    chatModel: model
}
)";

// One attachment as the row expects it. Only the id, the title and `canOpen` vary, and `stored`
// becomes `canOpen`. The test compares titles, so these must tell the files of one message apart.
QVariantMap file(const QString &id, const QString &title, bool stored)
{
    return { { u"id"_s, id }, { u"symbol"_s, u"doc.text"_s }, { u"title"_s, title }, { u"detail"_s, u"24 KB"_s },
        { u"canOpen"_s, stored } };
}

// The shown items of `root`'s tree named `name`, in tree order.
QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    // A hidden item ends the walk of its whole subtree. In Qt Quick an item below a hidden parent
    // is not visible either, so nothing shown is missed.
    if (!root->isVisible())
        return found;
    if (root->objectName() == name)
        found.append(root);
    // The walk goes on below a match too, so nested items of the same name are found, each parent
    // before its children.
    for (QQuickItem *child : root->childItems())
        found.append(shownItems(child, name));
    return found;
}

// Every visible text of `item`'s tree lies within `bounds` (scene coordinates), give or take a pixel.
QStringList textsOutside(QQuickItem *item, const QRectF &bounds)
{
    QStringList outside;
    // An explicit stack walks the tree. The order does not matter here, since the caller only
    // compares the result with an empty list.
    QList<QQuickItem *> pending { item };
    while (!pending.isEmpty()) {
        QQuickItem *current = pending.takeLast();
        if (!current->isVisible())
            continue;
        // Having a `textStyle` property is what marks an item as text, because `property()` gives
        // an invalid variant for a name the object lacks. Texts without width take no space and
        // are passed over.
        if (current->property("textStyle").isValid() && current->width() > 0) {
            const QRectF rect = current->mapRectToScene(QRectF(0, 0, current->width(), current->height()));
            // The left and right edges are compared, not the top and bottom. With bounds starting
            // at 100, a text starting at 99.5 passes and one starting at 98.5 is reported, with
            // its first 24 characters and its range to make the failure readable.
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

// Runs one check over a table of root messages. Qt Test calls `init` and `cleanup` around each
// data row, so every row gets a fresh engine and model and nothing a row sets on the model reaches
// the next. The window is a local of the test function and is therefore gone before `cleanup`
// takes the engine and model away.
class ChatThreadRootGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloChat(*engine);
        model = std::make_unique<FakeChatScreenModel>();
        model->selectConversation(u"channel"_s, u"launch"_s);
        // Set for all rows, because the menu check expects an enabled "Create task from message"
        // in each of them.
        model->canCreateTaskFromMessage = true;
    }
    void cleanup()
    {
        // The engine goes first, so that no QML object it still owns can outlive the model it is
        // bound to. Left to the member order, the model would be destroyed first.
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

        // 180 letters without a space give the layout no place to break a line at a word boundary.
        // `longText` puts twelve sentences of 49 characters before it, 768 characters in all, so
        // both ordinary wrapping and the unbreakable case are covered.
        const QString longWord = QString(180, u'w');
        const QString longText = u"The release checklist moved to the shared drive; "_s.repeated(12) + longWord;
        QTest::newRow("plain") << u"Mara Lind"_s << u"Should we move the launch to Friday?"_s << u"3:52\u202FPM"_s
                               << QVariant() << QVariantList {} << 1 << false;
        // With author and time empty, the caption is still expected to hold its separator. Zero
        // replies also make this the row that checks that the reply line is hidden.
        QTest::newRow("empty strings") << QString() << QString() << QString() << QVariant() << QVariantList {} << 0
                                       << false;
        QTest::newRow("long strings") << u"Maximiliane Alexandra von Hohenstein-Wittgenstein der Dritte"_s.repeated(2)
                                      << longText << u"11:59\u202FPM"_s << QVariant(longText)
                                      << QVariantList { file(u"F1"_s, longWord + u".pdf"_s, true) } << 3 << false;
        // `QVariant(QString())` holds a string and is not null in Qt 6, unlike the `QVariant()` of
        // the plain row. So the pill must be shown here, with nothing after its "Linked task: ".
        QTest::newRow("a linked task without a title") << u"Noa"_s << u"Tracking this one."_s << u"9:05\u202FAM"_s
                                                       << QVariant(QString()) << QVariantList {} << 1 << false;
        // The second file has `canOpen` false, yet a button is expected for it as well.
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
        // The fake's row supplies the remaining fields. Those under test are overwritten from the
        // table before the map is copied into the model, since later changes to `root` would not
        // reach the copies.
        root[u"timestampText"_s] = time;
        root[u"linkedTaskTitle"_s] = linkedTask;
        root[u"attachments"_s] = files;
        root[u"replyCount"_s] = replies;
        root[u"isCurrentUser"_s] = own;
        root[u"isOpenThread"_s] = true;
        // The same message is given as a timeline row, as the rendered root of the thread and, by
        // its id, as the active root. The three must agree for the model to describe one open
        // thread.
        model->timelineRows.reset({ root });
        model->selectedThreadRootRenderedRow = root;
        model->activeThreadRootMessageID = root[u"messageID"_s].toString();
        model->threadRows.reset({ FakeMessageRows::row(20, u"First reply"_s) });
        // Emitted once, after the last field is set, so a listener never sees a half-filled
        // thread. The window is opened afterwards and starts from the complete state.
        emit model->changed();
        ScreenWindow screen(*engine, chatScreen, model.get(), { 1280, 800 }, u"light"_s);
        QVERIFY(screen.exposed);
        QTRY_VERIFY(screen.find(u"threadRoot"_s));
        QQuickItem *row = screen.find(u"threadRoot"_s);
        // The positions compared below are only meaningful once the row has stopped moving.
        QVERIFY(waitStill(row));

        QCOMPARE(
            ScreenWindow::findIn(row, u"bubbleCaption"_s)->property("text").toString(), author + u" \u00B7 "_s + time);
        QCOMPARE(row->findChild<QObject *>(u"bubbleRuns"_s)->property("plainText").toString(), body);
        QVERIFY(qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleCard"_s))->isVisible());
        auto *pill = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, u"bubbleLinkedTask"_s));
        QCOMPARE(pill->isVisible(), !linkedTask.isNull());
        if (!linkedTask.isNull()) {
            // All texts below the pill are gathered and must come to exactly one. A label and a
            // title drawn as two separate texts would fail, even if they looked the same on
            // screen.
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
        // `shownItems` returns the buttons in tree order, so this checks their order as well as
        // their titles. For a message without files both lists are empty, which means no button
        // may be shown.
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
        // A function written in QML may hand its array back wrapped in a `QJSValue`. It is turned
        // into a plain variant list before `toList()` reads it.
        if (entries.metaType() == QMetaType::fromType<QJSValue>())
            entries = entries.value<QJSValue>().toVariant();
        // The suffix folds the enabled state into the label, "+" for enabled and "-" for disabled,
        // so a single comparison covers the entries, their order and their state.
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
        // The user's own card sits at the right and others' cards at the left. The right side is
        // measured against the bubble, not the panel, because a scroll bar may have narrowed the
        // bubble.
        QVERIFY(qAbs((own ? cardRect.right() - bubbleRect.right() : cardRect.left() - inside.left())) < 1);
        // This matters most for the long strings, where the 180-letter word has to be broken or
        // cut to stay inside the padding.
        QCOMPARE(textsOutside(row, inside), QStringList());

        // The data tag becomes part of the picture's name: "own message with files, 120 replies"
        // gives "own-message-with-files-120-replies". Tags must stay distinct after this change,
        // or pictures would share a name.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        screen.grab(u"gallery-thread-root-%1-light"_s.arg(name));
        KavloThemeObject::instance()->setModeOverride(u"dark"_s);
        screen.window.setColor(QColor(28, 30, 36));
        // The theme change shows only once a new frame is drawn. Grabbing without this wait could
        // write the light picture under the dark name.
        QVERIFY(test::waitForFrame(&screen.window));
        screen.grab(u"gallery-thread-root-%1-dark"_s.arg(name));
    }

private:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<FakeChatScreenModel> model;
};

KAVLO_TEST(ChatThreadRootGalleryTest)

} // namespace ChatThreadRootGallerySuite
#include "ChatThreadRootGalleryTest.moc"
