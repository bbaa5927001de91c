#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace WindowScreensSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

QString rowName(const Conversation &conversation)
{
    return QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces);
}

std::optional<Conversation> firstOfKind(KavloAppModel &model, ConversationKind kind)
{
    for (const Conversation &conversation : model.conversations()->conversations()) {
        if (conversation.kind == kind)
            return conversation;
    }
    return std::nullopt;
}

} // namespace

// Every screen, sheet, menu and popover of the ready window, opened with real clicks and keys and
// saved in light and dark at the usual and at the minimum window size, for review:
// build/test/tests/KavloApp/window-screenshots/<width>x<height>/<screen>-<mode>.png.
class WindowScreensTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    // One function per size: each stays well inside Qt Test's time limit for a function, which
    // counts all rows of a data-driven one together.
    void everyScreenAtTheUsualSize() { walkEveryScreen(QSize(1400, 900)); }
    void everyScreenAtTheMinimumSize() { walkEveryScreen(QSize(1180, 760)); }

private:
    void walkEveryScreen(QSize size)
    {
        RealWindow w;
        QVERIFY(w.load(size));
        KavloAppModel &model = w.model();
        TasksController *tasks = model.tasksController();
        const auto shown = [&](const QString &name) {
            return waitUntil([&] { return isShown(w.item(name)) && w.waitStill(w.item(name)); });
        };
        const auto gone = [&](const QString &name) { return waitUntil([&] { return !isShown(w.item(name)); }); };
        // The button named `button` inside the shown item `holder`.
        const auto inside
            = [&](const QString &holder, const QString &button) { return findItem(w.item(holder), button); };
        const auto shoot = [&](const QString &name) {
            QVERIFY(w.waitForFrame());
            w.shoot(name);
        };

        QVERIFY(shown(QStringLiteral("dashboardScreen")));
        shoot(QStringLiteral("dashboard"));

        QVERIFY(w.click(w.itemWithText(QStringLiteral("&File"))));
        QVERIFY(shown(QStringLiteral("menu-newChannel")));
        shoot(QStringLiteral("file-menu"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("menu-newChannel")));

        QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("searchPanel")));
        w.settle(1s);
        shoot(QStringLiteral("search"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("searchPanel")));

        QVERIFY(w.click(QStringLiteral("toolbar-toggleNotifications")));
        QVERIFY(shown(QStringLiteral("notificationsPopover")));
        shoot(QStringLiteral("notifications"));
        QVERIFY(w.click(QStringLiteral("toolbar-toggleNotifications")));
        QVERIFY(gone(QStringLiteral("notificationsPopover")));

        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newChannelSheet")));
        shoot(QStringLiteral("new-channel"));
        QVERIFY(w.click(inside(QStringLiteral("newChannelSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("newChannelSheet")));

        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newDirectMessageSheet")));
        shoot(QStringLiteral("new-direct-message"));
        QVERIFY(w.click(inside(QStringLiteral("newDirectMessageSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("newDirectMessageSheet")));

        QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("taskEditorSheet")));
        shoot(QStringLiteral("new-task"));
        QVERIFY(w.click(QStringLiteral("taskEditorCancel")));
        QVERIFY(gone(QStringLiteral("taskEditorSheet")));

        QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("tasksScreen")));
        shoot(QStringLiteral("tasks"));

        // The first task of the screen's layout opens in the inspector, and from there in the sheet.
        QQuickItem *task = nullptr;
        for (const QString &name :
            { QStringLiteral("taskListRow"), QStringLiteral("taskBoardCard"), QStringLiteral("taskCalendarRow") }) {
            if (!task)
                task = w.item(name);
        }
        QVERIFY(task);
        QVERIFY(w.click(task));
        QTRY_VERIFY(tasks->selectedTask().has_value());
        QVERIFY(shown(QStringLiteral("inspectorEditInSheet")));
        shoot(QStringLiteral("task-inspector"));
        QVERIFY(w.click(QStringLiteral("inspectorEditInSheet")));
        QVERIFY(shown(QStringLiteral("taskEditorSheet")));
        shoot(QStringLiteral("edit-task"));
        QVERIFY(w.click(QStringLiteral("taskEditorCancel")));
        QVERIFY(gone(QStringLiteral("taskEditorSheet")));

        QVERIFY(w.click(QStringLiteral("projectsAction")));
        QVERIFY(shown(QStringLiteral("projectManagementSheet")));
        shoot(QStringLiteral("projects"));
        QVERIFY(w.click(inside(QStringLiteral("projectManagementSheet"), QStringLiteral("doneButton"))));
        QVERIFY(gone(QStringLiteral("projectManagementSheet")));

        const auto channel = firstOfKind(model, ConversationKind::channel);
        QVERIFY(channel);
        QVERIFY(w.click(rowName(*channel)));
        QVERIFY(shown(QStringLiteral("chatView")));
        w.settle(1s);
        shoot(QStringLiteral("channel"));

        QTRY_VERIFY(!findAllShown(w.window()->contentItem(), QStringLiteral("rowMenuArea")).isEmpty());
        QVERIFY(w.click(
            findAllShown(w.window()->contentItem(), QStringLiteral("rowMenuArea")).constLast(), 1, Qt::RightButton));
        // The menu is a pop-up; its entries are what shows.
        QVERIFY(shown(QStringLiteral("menuEntry_Create task from message")));
        shoot(QStringLiteral("message-menu"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(gone(QStringLiteral("menuEntry_Create task from message")));

        QVERIFY(w.click(QStringLiteral("headerAction_editChannel")));
        QVERIFY(shown(QStringLiteral("editChannelSheet")));
        shoot(QStringLiteral("edit-channel"));
        QVERIFY(w.click(inside(QStringLiteral("editChannelSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("editChannelSheet")));

        if (const auto direct = firstOfKind(model, ConversationKind::directMessage)) {
            QVERIFY(w.click(rowName(*direct)));
            QVERIFY(shown(QStringLiteral("chatView")));
            w.settle(1s);
            shoot(QStringLiteral("direct-message"));
        }

        QVERIFY(w.key(Qt::Key_Comma, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("settingsView")));
        shoot(QStringLiteral("settings"));

        QVERIFY(w.click(QStringLiteral("workspaceAdmin")));
        QVERIFY(shown(QStringLiteral("inviteManagementView")));
        w.settle(1s);
        shoot(QStringLiteral("administration"));
        QVERIFY(w.click(inside(QStringLiteral("inviteManagementView"), QStringLiteral("closeButton"))));
        QVERIFY(gone(QStringLiteral("inviteManagementView")));

        QVERIFY(w.key(Qt::Key_1, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("dashboardScreen")));
        QVERIFY(w.waitForFrame());
    }
};

KAVLO_WINDOW_TEST(WindowScreensTest)

} // namespace WindowScreensSuite
#include "WindowScreensTest.moc"
