#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QTemporaryDir>

namespace KeysWalkSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

QString firstChannelID(KavloAppModel &model)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel)
            return conversation.id().toString(QUuid::WithoutBraces);
    }
    return {};
}

} // namespace

// Keys in the program's window go where the eye is: to the frontmost overlay, never to the page or
// the overlay beneath it; an opened sheet takes the focus to its first field and gives it back when
// it closes.
class KeysWalkTest final : public WindowTestCase {
    Q_OBJECT

private slots:
    // A closed picker chooses nothing from the keys: the arrows, Home, End, a letter and Return open its
    // list on the chosen row (a reader hears the rows from there), the workspace stays as it was, and
    // Escape closes the list unchanged; Down and Return in the open list choose the next row.
    void aClosedPickerChoosesNothingFromTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Up") << int(Qt::Key_Up);
        QTest::newRow("End") << int(Qt::Key_End);
        QTest::newRow("Home") << int(Qt::Key_Home);
        QTest::newRow("a letter") << int(Qt::Key_D);
        // Its own, not a form's around it: a second Return after a choice opens the list again.
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void aClosedPickerChoosesNothingFromTheKeys()
    {
        QFETCH(int, key);
        ReadyWindow w;
        QVERIFY(w.load());
        QVERIFY(w.model->workspaces().size() >= 2);
        const std::optional<QUuid> shown = w.model->selectedWorkspaceID();
        QQuickItem *picker = w.item(QStringLiteral("workspacePicker"));
        QVERIFY(picker);
        auto *list = picker->property("popup").value<QObject *>();
        QVERIFY(list);
        picker->forceActiveFocus(Qt::TabFocusReason);
        const int chosen = picker->property("currentIndex").toInt();
        w.key(key);
        QTRY_VERIFY(list->property("opened").toBool());
        w.settle();
        QCOMPARE(w.model->selectedWorkspaceID(), shown);
        QCOMPARE(picker->property("currentIndex").toInt(), chosen);
        QVERIFY(picker->hasActiveFocus());
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!list->property("visible").toBool());
        w.settle();
        QCOMPARE(w.model->selectedWorkspaceID(), shown);

        // Chosen in the open list, the next workspace is shown.
        w.key(Qt::Key_Space);
        QTRY_VERIFY(list->property("opened").toBool());
        const int next = (chosen + 1) % int(w.model->workspaces().size());
        w.key(next > chosen ? Qt::Key_Down : Qt::Key_Up);
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.model->selectedWorkspaceID() != shown);
    }

    // Settings, an edited name, the administration sheet over it: Escape closes the sheet and keeps
    // the edits; a second Escape, back on the page, drops them.
    void escapeInTheAdministrationSheetLeavesTheSettingsEditsAlone()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        w.model->navigateToSettings();
        w.settle();
        QQuickItem *name = w.field(QStringLiteral("settingsFullName"));
        QVERIFY(name);
        w.click(name);
        QTest::keyClick(w.window, Qt::Key_End);
        w.type(QStringLiteral("xy"));
        QVERIFY(w.model->profileDraftForm()->hasUnsavedChanges());
        const QString edited = w.model->profileDraftForm()->profileDisplayName();

        // The button lies below the fold of the page: scroll it into view.
        QQuickItem *admin = w.item(QStringLiteral("workspaceAdmin"));
        QQuickItem *page = w.item(QStringLiteral("settingsPage"));
        QVERIFY(admin && page);
        const qreal below = admin->mapToItem(page, QPointF(0, admin->height())).y() - page->height() + 24;
        if (below > 0)
            page->setProperty("contentY", page->property("contentY").toReal() + below);
        w.settle();
        w.click(admin);
        QVERIFY(w.item(QStringLiteral("inviteManagementView")));
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.item(QStringLiteral("inviteManagementView")));
        QCOMPARE(w.model->profileDraftForm()->profileDisplayName(), edited);
        QVERIFY(w.model->profileDraftForm()->hasUnsavedChanges());

        // The name field has the focus again: typing goes on where it stopped.
        w.type(QStringLiteral("z"));
        QCOMPARE(w.model->profileDraftForm()->profileDisplayName(), edited + QStringLiteral("z"));
        w.key(Qt::Key_Escape);
        QVERIFY(!w.model->profileDraftForm()->hasUnsavedChanges());
    }

    // Settings, an edited name, the search over it: Return belongs to the search, not to Save.
    void returnInTheSearchDoesNotSaveTheProfile()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        w.model->navigateToSettings();
        w.settle();
        const QString saved = w.model->currentUser()->displayName;
        w.click(w.field(QStringLiteral("settingsFullName")));
        QTest::keyClick(w.window, Qt::Key_End);
        w.type(QStringLiteral("xy"));
        QVERIFY(w.model->profileDraftForm()->hasUnsavedChanges());

        w.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w.model->workspaceSearch()->isSearchPresented());
        w.key(Qt::Key_Return);
        w.harness.clock->advance(1s);
        w.settle();
        QCOMPARE(w.model->currentUser()->displayName, saved);
        QVERIFY(w.model->profileDraftForm()->hasUnsavedChanges());
    }

    // New Task, a title, the search over the sheet: Escape closes the search only, and the title
    // field takes the keys again. (The search is opened by the model: its menu key waits while the
    // sheet is up.)
    void escapeInTheSearchOverTheTaskSheetClosesOnlyTheSearch()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        TasksController *tasks = w.model->tasksController();
        w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(tasks->isTaskEditorSheetPresented());
        w.click(w.field(QStringLiteral("taskEditorTitle")));
        w.type(QStringLiteral("Plan"));
        QCOMPARE(tasks->taskEditorDraft().title, QStringLiteral("Plan"));

        w.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!w.model->workspaceSearch()->isSearchPresented());
        w.model->workspaceSearch()->presentSearch();
        w.settle();
        QVERIFY(w.model->workspaceSearch()->isSearchPresented());
        QTRY_VERIFY(w.item(QStringLiteral("searchPanel")));
        w.key(Qt::Key_Escape);
        QVERIFY(!w.model->workspaceSearch()->isSearchPresented());
        QVERIFY(tasks->isTaskEditorSheetPresented());
        QTRY_VERIFY(!w.item(QStringLiteral("searchPanel")));
        w.type(QStringLiteral("s"));
        QCOMPARE(tasks->taskEditorDraft().title, QStringLiteral("Plans"));
        w.key(Qt::Key_Escape);
        QVERIFY(!tasks->isTaskEditorSheetPresented());
    }

    // Escape closes the frontmost overlay whatever holds the focus inside it, also as it opened.
    void escapeClosesTheFrontmostOverlayWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("task sheet") << QStringLiteral("taskEditorSheet");
        QTest::newRow("projects") << QStringLiteral("projectManagementSheet");
        QTest::newRow("new channel") << QStringLiteral("channelSheet");
        QTest::newRow("edit channel") << QStringLiteral("editChannelSheet");
    }
    void escapeClosesTheFrontmostOverlayWhereverTheFocusIs()
    {
        QFETCH(QString, overlay);
        ReadyWindow w;
        QVERIFY(w.load());
        QString shown = overlay;
        if (overlay == QLatin1String("taskEditorSheet")) {
            w.model->tasksController()->presentNewTaskEditorSheet();
        } else if (overlay == QLatin1String("projectManagementSheet")) {
            w.model->tasksController()->presentProjectManagementSheet();
        } else if (overlay == QLatin1String("channelSheet")) {
            w.model->chatSheets()->triggerNewChannelShortcut();
        } else {
            const QString channel = firstChannelID(*w.model);
            QVERIFY(!channel.isEmpty());
            w.model->selectConversation(QUuid::fromString(channel));
            w.settle();
            QQuickItem *edit = w.item(QStringLiteral("headerAction_editChannel"));
            QVERIFY(edit);
            w.click(edit);
            shown = QStringLiteral("channelSheet");
        }
        w.settle();
        QTRY_VERIFY(w.item(shown));
        // In an in-window overlay the focus sits on the sheet's own background, not in a field; a
        // channel sheet is left as it opened.
        if (shown != QLatin1String("channelSheet"))
            w.item(shown)->forceActiveFocus();
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.item(shown));
    }

    // An opened sheet focuses its first field; the search's results are reached with the arrow keys
    // and opened with Return.
    void sheetsTakeTheFocusAndTheSearchResultsTakeTheArrowKeys()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        TasksController *tasks = w.model->tasksController();
        w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(tasks->isTaskEditorSheetPresented());
        w.type(QStringLiteral("Ship"));
        QCOMPARE(tasks->taskEditorDraft().title, QStringLiteral("Ship"));
        w.key(Qt::Key_Escape);
        QVERIFY(!tasks->isTaskEditorSheetPresented());

        w.key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(w.model->workspaceSearch()->isSearchPresented());
        w.harness.clock->advance(1s);
        w.settle();
        QAbstractItemModel *results = w.model->workspaceSearch()->searchResults();
        QTRY_VERIFY(results->rowCount() > 1);
        w.key(Qt::Key_Down);
        w.key(Qt::Key_Down);
        w.key(Qt::Key_Up);
        QQuickItem *list = w.item(QStringLiteral("searchResultsList"));
        QVERIFY(list);
        QCOMPARE(list->property("markedRow").toInt(), 0);
        // Opening a result closes the search on its way to the result.
        w.key(Qt::Key_Return);
        w.harness.clock->advance(1s);
        w.settle();
        QTRY_VERIFY(!w.model->workspaceSearch()->isSearchPresented());
    }

    // Ctrl+Return sends from anywhere in the composer; after the file picker the composer has the
    // keys again, so what is typed next is not lost.
    void theComposerKeepsTheKeys()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        const QString channel = firstChannelID(*w.model);
        w.model->selectConversation(QUuid::fromString(channel));
        w.settle();
        QQuickItem *composer = w.item(QStringLiteral("timelineComposer"));
        QVERIFY(composer);
        auto *rows = w.model->timelineRows();
        QVERIFY(rows);

        composer->forceActiveFocus();
        w.type(QStringLiteral("hello"));
        QCOMPARE(w.model->chatComposer()->composerText(), QStringLiteral("hello"));
        // The focus on the field's box, inside the composer but not in its text field.
        w.item(QStringLiteral("composerFieldBox"))->forceActiveFocus();
        w.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(
            rows->data(rows->index(0, 0), rows->roleNames().key("bodyText")).toString(), QStringLiteral("hello"));
        QVERIFY(w.model->chatComposer()->composerText().isEmpty());

        QTemporaryDir picked;
        QFile file(picked.filePath(QStringLiteral("brief.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("brief");
        file.close();
        // A real dialog takes the window's focus and leaves it at the window's root when it closes.
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            w.window->contentItem()->forceActiveFocus();
            return FilePickAnswer { { QUrl::fromLocalFile(file.fileName()) }, std::nullopt };
        });
        w.click(w.item(QStringLiteral("headerAction_attachFiles")));
        QTRY_COMPARE(w.model->chatComposer()->selectedComposerAttachmentDrafts().size(), 1);
        w.type(QStringLiteral("notes"));
        QCOMPARE(w.model->chatComposer()->composerText(), QStringLiteral("notes"));
    }

    // A double-click on a message's text opens its thread, as its tooltip says; the text is not
    // selectable.
    void doubleClickingAMessageTextOpensItsThread()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        w.model->selectConversation(QUuid::fromString(firstChannelID(*w.model)));
        w.settle();
        // The text of a message that can have a thread, well inside the timeline's visible part.
        QQuickItem *list = w.item(QStringLiteral("timelineList"));
        QVERIFY(list);
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).adjusted(0, 20, 0, -20);
        QQuickItem *body = nullptr;
        for (QQuickItem *candidate : findAllItems(list, QStringLiteral("bubbleBody"))) {
            const QRectF rect = candidate->mapRectToScene(QRectF(0, 0, candidate->width(), candidate->height()));
            QQuickItem *row = candidate;
            while (row && !row->property("canThreadReply").isValid())
                row = row->parentItem();
            if (isShown(candidate) && rect.height() > 8 && shown.contains(rect) && row
                && row->property("canThreadReply").toBool())
                body = candidate;
        }
        QVERIFY(body);
        QVERIFY(!w.model->chat().activeThreadRootMessageID());
        QTest::mouseDClick(w.window, Qt::LeftButton, {}, body->mapToScene(QPointF(12, body->height() / 2)).toPoint());
        w.settle();
        QTRY_VERIFY(w.model->chat().activeThreadRootMessageID().has_value());
        QVERIFY(body->property("selectedText").toString().isEmpty());
    }

    // A tooltip goes with a click, and none shows from beneath a sheet.
    void tooltipsGoOnAClickAndStayBelowSheets()
    {
        ReadyWindow w;
        QVERIFY(w.load());
        w.model->navigateToTasks();
        w.settle();
        QQuickItem *newTask = w.item(QStringLiteral("newTaskAction"));
        QVERIFY(newTask);
        QTest::mouseMove(w.window, centreOf(newTask).toPoint());
        QTRY_COMPARE(shownToolTip(w.window), QStringLiteral("Create a new task"));
        w.click(newTask);
        QVERIFY(w.model->tasksController()->isTaskEditorSheetPresented());
        QTRY_VERIFY(shownToolTip(w.window).isEmpty());
        QTRY_VERIFY(!newTask->property("isHovered").toBool());

        // The pointer resting where the button lies beneath the sheet's scrim wakes no tooltip.
        w.key(Qt::Key_Escape);
        QTest::mouseMove(w.window, centreOf(newTask).toPoint() + QPoint(1, 0));
        QTRY_COMPARE(shownToolTip(w.window), QStringLiteral("Create a new task"));
        w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(shownToolTip(w.window).isEmpty());
        QTRY_VERIFY(!newTask->property("isHovered").toBool());
    }
};

KAVLO_TEST(KeysWalkTest)

} // namespace KeysWalkSuite
#include "KeysWalkTest.moc"
