/*
 * Drives a real window through whole user flows and checks both ends of each: what the model holds
 * and what is shown on screen. Every test builds its own RealWindow, loads it at 1400x900 and
 * takes the model from it, so no window or model carries over between tests. Input goes in through
 * clicks, typing and key chords; the outcome is then polled with QTRY_ macros, because the
 * interface and the model catch up only as events run. Waiting for a frame between steps lets the
 * render thread draw the state just reached before the next input changes it.
 */
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace WindowFlowsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// Matches the whole title exactly, case included. It is called again on each poll, so it reads the
// controller's current list every time rather than a saved one.
bool hasTaskTitled(TasksController *tasks, const QString &title)
{
    const QList<Task> &all = tasks->tasks();
    return std::any_of(all.cbegin(), all.cend(), [&](const Task &task) { return task.title == title; });
}

// Returns a copy, so the result stays usable after the model's conversation list changes. Callers
// use it to find a sidebar row without depending on fixed names or ids.
Conversation firstChannel(KavloAppModel &model)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel)
            return conversation;
    }
    // With no channel in the list, the first conversation of whatever kind stands in. The list
    // must hold at least one conversation: constFirst() has nothing to return on an empty one.
    return model.chat().conversations()->conversations().constFirst();
}

// Builds the object name that a conversation's sidebar row is looked up by. The id is written
// without braces, as in conversationRow-xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx; with Qt's default
// braces the lookup would find no row.
QString rowName(const Conversation &conversation)
{
    return QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces);
}

QList<QQuickItem *> shownRings(QQuickItem *root)
{
    return findAllShown(root, QStringLiteral("focusRing"));
}

} // namespace

// The main flows in the program's window as a user's desktop shows it (OpenGL on the render
// thread, under the sanitizers), with real clicks and keys through the X server. A crash, a
// sanitizer report or a QML warning fails them.
class WindowFlowsTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    void theWindowIsDrawnWithOpenGLOnTheRenderThread()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.waitForFrame());
        QVERIFY(w.rendersWithOpenGLOnItsOwnThread());
        QVERIFY(isShown(w.item(QStringLiteral("dashboardScreen"))));
    }

    // Ctrl+Shift+T, a title, Save; and again.
    void twoTasksInARow()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        TasksController *tasks = w.model().tasksController();
        // Both passes run in the same window, so the second one shows that the editor can be
        // opened, filled and saved again after its first sheet has gone.
        for (const QString &title :
            { QStringLiteral("Draft the launch checklist"), QStringLiteral("Book the review room") }) {
            QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
            // The model's flag is awaited first, then the sheet itself: the flag alone does not
            // show that the item is on screen and can be clicked.
            QTRY_VERIFY(tasks->isTaskEditorSheetPresented());
            QTRY_VERIFY(isShown(w.item(QStringLiteral("taskEditorSheet"))));
            QVERIFY(w.waitForFrame());
            // The named title item wraps the actual text input. The inner item is needed because
            // its text property is read back below to prove that the typed keys arrived.
            QQuickItem *field = findItem(w.item(QStringLiteral("taskEditorTitle")), QStringLiteral("fieldInput"));
            QVERIFY(field);
            QVERIFY(w.click(field));
            QVERIFY(w.type(title));
            QCOMPARE(field->property("text").toString(), title);
            QVERIFY(w.click(QStringLiteral("taskEditorSave")));
            w.settle(1s);
            QTRY_VERIFY(hasTaskTitled(tasks, title));
            QTRY_VERIFY(!tasks->isTaskEditorSheetPresented());
            // The sheet's going away is drawn: the render thread lets go of its items' nodes.
            QVERIFY(w.waitForFrame());
            QVERIFY(w.waitForFrame());
        }
        QVERIFY(isShown(w.item(QStringLiteral("tasksScreen"))));
    }

    // A right click on a message, "Create task from message", Save.
    void aTaskFromAMessage()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        QVERIFY(w.click(rowName(firstChannel(model))));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QTRY_VERIFY(!findAllShown(w.window()->contentItem(), QStringLiteral("rowMenuArea")).isEmpty());
        QVERIFY(w.waitForFrame());
        // Looked up again after the frame, so the click goes to a row that exists now; the wait
        // above ensures the list is not empty, which constLast() requires.
        QQuickItem *row = findAllShown(w.window()->contentItem(), QStringLiteral("rowMenuArea")).constLast();
        QVERIFY(w.click(row, 1, Qt::RightButton));
        QQuickItem *entry = nullptr;
        // The assignment sits inside the polled condition: the lookup is repeated until the menu
        // entry exists, and the last result is kept for the click below.
        QTRY_VERIFY((entry = w.item(QStringLiteral("menuEntry_Create task from message"))) != nullptr);
        TasksController *tasks = model.tasksController();
        // Counted before the entry is clicked, so the check after Save proves that exactly one
        // task was added, whatever number the model started with.
        const qsizetype before = tasks->tasks().size();
        QVERIFY(w.click(entry));
        QTRY_VERIFY(tasks->isTaskEditorSheetPresented());
        QTRY_VERIFY(isShown(w.item(QStringLiteral("taskEditorSheet"))));
        QQuickItem *field = findItem(w.item(QStringLiteral("taskEditorTitle")), QStringLiteral("fieldInput"));
        QVERIFY(field);
        // Nothing is typed in this flow, so the title must already have been filled in from the
        // message when the sheet opens.
        QVERIFY(!field->property("text").toString().isEmpty());
        QVERIFY(w.click(QStringLiteral("taskEditorSave")));
        w.settle(1s);
        QTRY_COMPARE(tasks->tasks().size(), before + 1);
        QTRY_VERIFY(!tasks->isTaskEditorSheetPresented());
        QVERIFY(w.waitForFrame());
        QVERIFY(w.waitForFrame());
    }

    // Send's shortcut from the timeline: a few words in the composer, the keys moved to the
    // timeline, nothing typed there, Ctrl+Return: the composed text is sent and the field empties.
    void ctrlReturnSendsWithTheKeysOnTheTimeline()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        QVERIFY(w.click(rowName(firstChannel(model))));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("timelineList"))));
        QVERIFY(w.click(QStringLiteral("composerField")));
        QVERIFY(w.type(QStringLiteral("Sent from the timeline")));
        QCOMPARE(model.chatComposer()->composerText(), QStringLiteral("Sent from the timeline"));
        QQuickItem *timeline = w.item(QStringLiteral("timelineList"));
        // Focus is moved by code rather than by a click, which could also act on whichever message
        // lies under the pointer.
        timeline->forceActiveFocus();
        QTRY_VERIFY(timeline->hasActiveFocus());
        QVERIFY(w.key(Qt::Key_Return, Qt::ControlModifier));
        w.settle(1s);
        auto *rows = model.timelineRows();
        QVERIFY(rows);
        // roleNames() maps role numbers to names, so key() searches it backwards, from the name to
        // the number that data() takes.
        const int bodyText = rows->roleNames().key("bodyText");
        // Row 0 is where the message just sent must appear, so the newest message is expected at
        // the start of the model, not at its end.
        QTRY_COMPARE(rows->data(rows->index(0, 0), bodyText).toString(), QStringLiteral("Sent from the timeline"));
        QVERIFY(model.chatComposer()->composerText().isEmpty());
        QVERIFY(timeline->hasActiveFocus());
        QVERIFY(w.waitForFrame());
    }

    // With the keys on a channel's messages, Ctrl+Shift+N, a name, Return: the new channel opens,
    // empty, and the program's log stays empty (the list that had the keys stops being a tab stop
    // only once they have left it).
    void aChannelCreatedWithTheKeysOnTheMessages()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        QVERIFY(w.click(rowName(firstChannel(model))));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("timelineList"))));
        QQuickItem *keys = w.item(QStringLiteral("timelineKeys"));
        QVERIFY(keys);
        keys->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(keys->hasActiveFocus());
        // A copy, not a reference: its size must stay the old one while the model's own list
        // grows. With 5 conversations before, the check below waits for 6.
        const QList<Conversation> before = model.chat().conversations()->conversations();

        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("channelNameField"))));
        QVERIFY(w.waitForFrame());
        // No field is clicked first, so this also relies on the sheet having put the focus in its
        // name field.
        QVERIFY(w.type(QStringLiteral("launch-retro")));
        QVERIFY(w.key(Qt::Key_Return));
        w.settle(1s);
        QTRY_COMPARE(model.chat().conversations()->conversations().size(), before.size() + 1);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("emptyConversationState"))));
        QVERIFY(w.waitForFrame());
    }

    // The workspace picker's pop-up, the other workspace: its channels replace the first one's.
    void switchWorkspace()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        const auto first = model.selectedWorkspaceID();
        // The selected workspace is optional; this check must pass before the loop below
        // dereferences it.
        QVERIFY(first);
        QString other;
        // Picks any workspace but the selected one; with more than two, the last such one wins.
        // The name stays empty if there is no other, which the next check catches.
        for (const Workspace &workspace : model.workspaces()) {
            if (workspace.id() != *first)
                other = workspace.name;
        }
        QVERIFY(!other.isEmpty());
        QVERIFY(w.click(QStringLiteral("workspacePicker")));
        QQuickItem *choice = nullptr;
        QTRY_VERIFY((choice = w.itemWithText(other)) != nullptr);
        QVERIFY(w.click(choice));
        w.settle(1s);
        // The optional is tested before it is dereferenced, so a poll that finds no workspace
        // selected simply counts as not yet switched.
        QTRY_VERIFY(model.selectedWorkspaceID() && *model.selectedWorkspaceID() != *first);
        QVERIFY(w.waitForFrame());
        // firstChannel() runs again on each poll, so the row looked for belongs to the workspace
        // now shown, not to the one left behind.
        QTRY_VERIFY(isShown(w.item(rowName(firstChannel(model)))));
    }

    // The header's attach action, a picked file, a few words, Send: one message with the file.
    void sendWithAFile()
    {
        // Declared before the window and therefore destroyed after it: the directory and its file
        // stay on disk for as long as the window lives.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("launch-brief.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("The launch brief.\n");
        file.close();
        // Installed before the attach action is clicked, so that the request is answered at once
        // with this file's URL and no dialog has to be worked.
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            return FilePickAnswer { { QUrl::fromLocalFile(file.fileName()) }, std::nullopt };
        });

        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        QVERIFY(w.click(rowName(firstChannel(model))));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("headerAction_attachFiles"))));
        QVERIFY(w.click(QStringLiteral("headerAction_attachFiles")));
        // The draft must be staged before Send is clicked, or the message could go out without its
        // file.
        QTRY_COMPARE(model.chatComposer()->selectedComposerAttachmentDrafts().size(), 1);
        QVERIFY(w.waitForFrame());
        QVERIFY(w.click(QStringLiteral("composerField")));
        QVERIFY(w.type(QStringLiteral("Brief attached")));
        QVERIFY(w.click(QStringLiteral("sendButton")));
        w.settle(1s);
        auto *rows = model.timelineRows();
        QVERIFY(rows);
        const auto role = [&](const char *name) { return rows->roleNames().key(name); };
        QTRY_COMPARE(rows->data(rows->index(0, 0), role("bodyText")).toString(), QStringLiteral("Brief attached"));
        // The attachment count is polled separately from the text, so the row may gain its file a
        // little after its body appears.
        QTRY_COMPARE(rows->data(rows->index(0, 0), role("attachments")).toList().size(), 1);
        QVERIFY(model.chatComposer()->selectedComposerAttachmentDrafts().isEmpty());
        QVERIFY(w.waitForFrame());
    }

    // Where the keys go shows after Tab, on the control that has the focus, and not after a click.
    void focusRingFollowsTabNotClicks()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.key(Qt::Key_Comma, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("settingsFullName"))));
        QQuickItem *name = findItem(w.item(QStringLiteral("settingsFullName")), QStringLiteral("fieldInput"));
        QVERIFY(name);
        QQuickItem *content = w.window()->contentItem();

        QVERIFY(w.click(name));
        QTRY_VERIFY(name->hasActiveFocus());
        QVERIFY(w.waitForFrame());
        // Checked once after a drawn frame, not polled: a poll would also pass if a ring appeared
        // first and vanished later.
        QVERIFY(shownRings(content).isEmpty());

        QVERIFY(w.key(Qt::Key_Tab));
        QTRY_VERIFY(!name->hasActiveFocus());
        QTRY_COMPARE(shownRings(content).size(), 1);
        // The ring is an item of its own; its target property names the control it marks.
        // Comparing that with the focus catches a ring drawn around the wrong control.
        auto *target = shownRings(content).constFirst()->property("target").value<QQuickItem *>();
        QVERIFY(target && target->hasActiveFocus());
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("focus-ring"));

        // The same click as before, but now with a ring showing, so this covers the change back
        // from keyboard to pointer and not just the starting state.
        QVERIFY(w.click(name));
        QTRY_VERIFY(name->hasActiveFocus());
        QVERIFY(w.waitForFrame());
        QVERIFY(shownRings(content).isEmpty());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output included at the end of the file is
// needed for its test slots to build and be found.
KAVLO_WINDOW_TEST(WindowFlowsTest)

} // namespace WindowFlowsSuite
#include "WindowFlowsTest.moc"
