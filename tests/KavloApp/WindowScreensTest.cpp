#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/DrawnContrast.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"
#include "tests/support/TextExtent.h"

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

// A conversation whose newest message carries a file, and another one to come from.
std::optional<Conversation> lastMessageWithAFile(KavloAppModel &model)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        const QList<Message> messages = model.chat().messagesByConversation(conversation.id());
        if (!messages.isEmpty() && !messages.constLast().attachments.isEmpty())
            return conversation;
    }
    return std::nullopt;
}

std::optional<Conversation> firstOfKind(KavloAppModel &model, ConversationKind kind)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == kind)
            return conversation;
    }
    return std::nullopt;
}

// The first button (a design-system button) inside `holder`, in the order of its children.
QQuickItem *firstButtonIn(QQuickItem *holder)
{
    QList<QQuickItem *> pending { holder };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item != holder
            && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloButton")))
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// What keeps a header from working at this window size: an action (any button in it) outside the
// window or the bar, a title that runs into the actions, or a title cut instead of wrapping whole
// onto further lines inside the bar.
QStringList headerFaults(QQuickItem *header)
{
    QStringList faults;
    if (!isShown(header))
        return { QStringLiteral("the header is not shown") };
    const QRectF window(QPointF(0, 0), header->window()->size());
    const QRectF bar = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
    qreal actionsLeft = bar.right();
    QList<QQuickItem *> pending { header };
    int actions = 0;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        pending.append(item->childItems());
        if (!QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloButton"))
            || !isShown(item))
            continue;
        ++actions;
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!window.contains(area) || !bar.contains(area))
            faults.append(QStringLiteral("\"%1\" at x %2 lies outside").arg(item->objectName()).arg(area.x()));
        actionsLeft = std::min(actionsLeft, area.left());
    }
    if (actions == 0)
        faults.append(QStringLiteral("no action shown"));
    QQuickItem *title = findItem(header, QStringLiteral("toolbarTitle"));
    const QRectF titleArea = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    if (titleArea.right() > actionsLeft - 16)
        faults.append(QStringLiteral("the title runs into the actions"));
    if (title->property("truncated").toBool())
        faults.append(QStringLiteral("the title is cut"));
    if (laidOutTextHeight(title) > title->height() + 0.5 || !bar.contains(titleArea))
        faults.append(QStringLiteral("the title's lines run outside its place"));
    return faults;
}

// What keeps a header's texts from being read: the eyebrow, title and subtitle each shown with a
// size, inside the bar, one below another without overlapping.
QStringList headerTextFaults(QQuickItem *header)
{
    if (!isShown(header))
        return { QStringLiteral("the header is not shown") };
    const QRectF bar = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
    QStringList faults;
    QList<std::pair<QString, QRectF>> texts;
    for (const QString &name :
        { QStringLiteral("toolbarEyebrow"), QStringLiteral("toolbarTitle"), QStringLiteral("toolbarSubtitle") }) {
        // Found whatever its size: a text laid out to no size is a fault to name, not a text to skip.
        const QList<QQuickItem *> found = findAllItems(header, name);
        QQuickItem *text = found.isEmpty() ? nullptr : found.constFirst();
        if (!text || !text->isVisible() || text->property("text").toString().isEmpty()) {
            faults.append(name + QStringLiteral(" is not shown"));
            continue;
        }
        const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        if (area.width() < 1 || area.height() < 1 || !bar.contains(area))
            faults.append(QStringLiteral("%1 at (%2, %3 %4x%5) lies outside the bar (%6, %7 %8x%9)")
                              .arg(name)
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height())
                              .arg(bar.x())
                              .arg(bar.y())
                              .arg(bar.width())
                              .arg(bar.height()));
        for (const auto &[above, aboveArea] : std::as_const(texts)) {
            if (area.top() < aboveArea.bottom() - 0.5)
                faults.append(QStringLiteral("%1 overlaps %2").arg(name, above));
        }
        texts.append({ name, area });
    }
    return faults;
}

// Saves the window as `name` in light and dark, and reads in each frame the contrast of every text and
// control it draws against what is drawn behind it, and whether every outline and line stands on whole
// pixels (DrawnContrast.h): the faults found.
QStringList shootAndMeasure(const RealWindow &w, const QString &name)
{
    QStringList faults;
    w.shoot(name, [&](const QString &mode, const QImage &frame) {
        const QString where
            = QStringLiteral("%1 at %2x%3, %4").arg(name).arg(w.window()->width()).arg(w.window()->height()).arg(mode);
        faults += drawnContrastFaults(w.window(), frame, where);
        faults += linesOffWholePixels(w.window(), where);
    });
    return faults;
}

// Whether `faults` is empty; lists each on its own line when not (a failure's message is cut short).
bool noContrastFaults(const QStringList &faults)
{
    for (const QString &fault : faults)
        qInfo().noquote() << fault;
    return faults.isEmpty();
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

    // A channel with a long name, made as a user makes one, at the smallest window: its title wraps
    // whole onto further lines and all four header actions stay on screen, with and without its
    // thread open; a direct message's header and the other screens' headers keep their actions too.
    void longTitlesAtTheMinimumSize()
    {
        const QString name = QStringLiteral("quarterly planning and roadmap review for the whole product organisation");
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        const auto shown = [&](const QString &itemName) {
            return waitUntil([&] { return isShown(w.item(itemName)) && w.waitStill(w.item(itemName)); });
        };
        const auto title = [&] {
            QQuickItem *header = w.item(QStringLiteral("chatHeader"));
            return header ? findItem(header, QStringLiteral("toolbarTitle"))->property("text").toString() : QString();
        };

        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newChannelSheet")));
        QVERIFY(w.click(findItem(w.item(QStringLiteral("channelNameField")), QStringLiteral("fieldInput"))));
        QVERIFY(w.type(name));
        QVERIFY(w.click(findItem(w.item(QStringLiteral("newChannelSheet")), QStringLiteral("submitButton"))));
        w.settle(1s);
        QVERIFY(waitUntil([&] { return title() == name; }));
        QVERIFY(shown(QStringLiteral("chatHeader")));
        QVERIFY(w.waitStill(w.item(QStringLiteral("headerAction_openRelatedTask"))));
        QStringList faults = headerFaults(w.item(QStringLiteral("chatHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(findItem(w.item(QStringLiteral("chatHeader")), QStringLiteral("toolbarTitle"))
                    ->property("lineCount")
                    .toInt()
            > 1);
        for (const QString &action :
            { QStringLiteral("headerAction_editChannel"), QStringLiteral("headerAction_search"),
                QStringLiteral("headerAction_attachFiles"), QStringLiteral("headerAction_openRelatedTask") })
            QVERIFY2(isShown(w.item(action)), qPrintable(action));
        QStringList contrastFaults = shootAndMeasure(w, QStringLiteral("long-channel-name"));

        // A first message, sent with Send's shortcut, and its thread opened by a double-click.
        QVERIFY(w.click(QStringLiteral("composerField")));
        QVERIFY(w.type(QStringLiteral("Agenda is in the topic")));
        QVERIFY(w.key(Qt::Key_Return, Qt::ControlModifier));
        w.settle(1s);
        QTRY_VERIFY(!findAllShown(w.window()->contentItem(), QStringLiteral("rowArea")).isEmpty());
        QVERIFY(w.click(findAllShown(w.window()->contentItem(), QStringLiteral("rowArea")).constFirst(), 2));
        QVERIFY(shown(QStringLiteral("threadList")));
        faults = headerFaults(w.item(QStringLiteral("chatHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(isShown(w.item(QStringLiteral("closeThread"))));
        contrastFaults += shootAndMeasure(w, QStringLiteral("long-channel-name-thread"));
        QVERIFY(w.click(QStringLiteral("closeThread")));

        // A direct message: the same header, with three actions.
        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newDirectMessageSheet")));
        const QList<QQuickItem *> teammates = findAllShown(w.window()->contentItem(), QStringLiteral("teammateRow"));
        QVERIFY(!teammates.isEmpty());
        QVERIFY(w.click(teammates.constLast()));
        QVERIFY(w.click(findItem(w.item(QStringLiteral("newDirectMessageSheet")), QStringLiteral("openButton"))));
        w.settle(1s);
        QVERIFY(waitUntil([&] { return !isShown(w.item(QStringLiteral("newDirectMessageSheet"))); }));
        QVERIFY(waitUntil([&] { return title() != name && !title().isEmpty(); }));
        QVERIFY(shown(QStringLiteral("chatHeader")));
        faults = headerFaults(w.item(QStringLiteral("chatHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(!isShown(w.item(QStringLiteral("headerAction_editChannel"))));

        QVERIFY(w.key(Qt::Key_1, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("dashboardHeader")));
        faults = headerFaults(w.item(QStringLiteral("dashboardHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("tasksHeader")));
        faults = headerFaults(w.item(QStringLiteral("tasksHeader")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(w.waitForFrame());
        QVERIFY2(noContrastFaults(contrastFaults), "contrast below what it needs, each listed above");
    }

    // Opening a conversation at the smallest window shows its newest message whole, its file's
    // capsule too, above the composer: after the header has laid out its topic line, whether it is
    // opened first or come back to from another one.
    void theNewestMessageShowsWholeAboveTheComposer()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        KavloAppModel &model = w.model();
        const auto withFile = lastMessageWithAFile(model);
        QVERIFY2(withFile, "no conversation's newest message carries a file");
        std::optional<Conversation> other;
        for (const Conversation &conversation : model.chat().conversations()->conversations()) {
            if (conversation.id() != withFile->id() && conversation.kind == ConversationKind::channel)
                other = conversation;
        }
        QVERIFY(other);

        for (const std::optional<Conversation> &conversation : { withFile, other, withFile }) {
            QVERIFY(w.click(rowName(*conversation)));
            QVERIFY(waitUntil([&] { return isShown(w.item(QStringLiteral("chatView"))); }));
            w.settle(1s);
            if (conversation->id() != withFile->id())
                continue;
            QQuickItem *list = w.item(QStringLiteral("timelineList"));
            QVERIFY(list);
            QQuickItem *newest = nullptr;
            QVERIFY(waitUntil([&] {
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
                return isShown(newest) && isShown(findItem(newest, QStringLiteral("attachmentButton")));
            }));
            QVERIFY(w.waitStill(newest));
            QVERIFY(w.waitStill(w.item(QStringLiteral("timelineComposer"))));
            QVERIFY(w.waitStill(newest));
            QQuickItem *composer = w.item(QStringLiteral("timelineComposer"));
            QQuickItem *file = findItem(newest, QStringLiteral("attachmentButton"));
            const qreal rowBottom = newest->mapToScene(QPointF(0, newest->height())).y();
            const qreal fileBottom = file->mapToScene(QPointF(0, file->height())).y();
            const qreal listBottom = list->mapToScene(QPointF(0, list->height())).y();
            const qreal composerTop = composer->mapToScene(QPointF(0, 0)).y();
            const QString where = QStringLiteral("row bottom %1, file bottom %2, list bottom %3, composer top %4")
                                      .arg(rowBottom)
                                      .arg(fileBottom)
                                      .arg(listBottom)
                                      .arg(composerTop);
            QVERIFY2(rowBottom <= listBottom + 0.5 && rowBottom <= composerTop, qPrintable(where));
            QVERIFY2(fileBottom <= rowBottom + 0.5, qPrintable(where));
        }
        const QStringList contrastFaults = shootAndMeasure(w, QStringLiteral("newest-message-with-a-file"));
        QVERIFY2(noContrastFaults(contrastFaults), "contrast below what it needs, each listed above");
    }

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
        QStringList contrastFaults;
        const auto shoot = [&](const QString &name) {
            QVERIFY(w.waitForFrame());
            contrastFaults += shootAndMeasure(w, name);
        };

        QVERIFY(shown(QStringLiteral("dashboardScreen")));
        shoot(QStringLiteral("dashboard"));

        // A picker open: its current row ticked among the others.
        QVERIFY(w.click(QStringLiteral("workspacePicker")));
        QObject *pickerPopup = w.item(QStringLiteral("workspacePicker"))->property("popup").value<QObject *>();
        QVERIFY(pickerPopup);
        QVERIFY(waitUntil([&] { return pickerPopup->property("opened").toBool(); }));
        QVERIFY(shown(QStringLiteral("pickerRow0")));
        shoot(QStringLiteral("workspace-picker"));
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY(waitUntil([&] { return !pickerPopup->property("visible").toBool(); }));

        QVERIFY(w.click(w.itemWithText(QStringLiteral("&File"))));
        QVERIFY(shown(QStringLiteral("menu-newChannel")));
        shoot(QStringLiteral("file-menu"));
        // Its titles and keys read on what lies behind them in either theme, the theme turned while
        // it is open as the desktop's preference may turn it: the menu's background, or the row's own
        // where the arrows have marked it.
        QVERIFY(w.key(Qt::Key_Down));
        QTRY_VERIFY(w.item(QStringLiteral("menu-newChannel"))->property("highlighted").toBool());
        const QString previousMode = KavloThemeObject::instance()->modeOverride();
        for (const QString &mode : { QStringLiteral("dark"), QStringLiteral("light") }) {
            KavloThemeObject::instance()->setModeOverride(mode);
            QVERIFY(w.waitForFrame());
            QQuickItem *menu = w.item(QStringLiteral("menu-newChannel"))->parentItem();
            QVERIFY(menu);
            const QList<QQuickItem *> labels
                = findAllShown(menu, QStringLiteral("menuTitle")) + findAllShown(menu, QStringLiteral("menuShortcut"));
            QCOMPARE(labels.size(), 2 * 9);
            const QObject *fileMenu = w.window()->findChild<QObject *>(QStringLiteral("fileMenu"));
            const auto colourOf = [](const QObject *control) {
                const auto *background = control->property("background").value<QQuickItem *>();
                return background && background->isVisible() ? background->property("color").value<QColor>() : QColor();
            };
            const QColor menuBackground = colourOf(fileMenu);
            QVERIFY(menuBackground.isValid());
            for (const QQuickItem *label : labels) {
                const QQuickItem *row = label;
                while (row && !row->objectName().startsWith(QStringLiteral("menu-")))
                    row = row->parentItem();
                QVERIFY(row);
                const QColor rowBackground = colourOf(row);
                const QColor behind = rowBackground.isValid() ? rowBackground : menuBackground;
                const QColor ink = label->property("color").value<QColor>();
                const double ratio = KavloColor::contrastRatio(ink, behind);
                QVERIFY2(ratio >= 4.5,
                    qPrintable(QStringLiteral("%1, %2 \"%3\": %4 on %5, %6:1")
                                   .arg(mode, label->objectName(), label->property("text").toString(), ink.name(),
                                       behind.name())
                                   .arg(ratio, 0, 'f', 1)));
            }
        }
        KavloThemeObject::instance()->setModeOverride(previousMode);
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
        // A save the service refuses, a channel under the name of one the workspace has: the sheet
        // stays with its error line. No form gives a field its error (each shows a refusal in a line
        // of its own), but the forms' text field draws one when given it: the name field is given the
        // refusal here, to read the field's error look on the sheet a form would draw it on.
        const auto taken = firstOfKind(model, ConversationKind::channel);
        QVERIFY(taken);
        QVERIFY(w.type(taken->name));
        QVERIFY(w.click(inside(QStringLiteral("newChannelSheet"), QStringLiteral("submitButton"))));
        w.settle(1s);
        QVERIFY(shown(QStringLiteral("channelError")));
        QQuickItem *nameField = w.item(QStringLiteral("channelNameField"));
        QVERIFY(nameField->setProperty("error", w.item(QStringLiteral("channelError"))->property("text")));
        shoot(QStringLiteral("new-channel-name-taken"));
        QVERIFY(w.click(inside(QStringLiteral("newChannelSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("newChannelSheet")));

        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("newDirectMessageSheet")));
        shoot(QStringLiteral("new-direct-message"));
        QVERIFY(w.click(inside(QStringLiteral("newDirectMessageSheet"), QStringLiteral("cancelButton"))));
        QVERIFY(gone(QStringLiteral("newDirectMessageSheet")));

        QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(shown(QStringLiteral("taskEditorSheet")));
        // Its title field holds the keys as it opens: the frames show a field's focused look, its label
        // in the accent above it, in light and in dark.
        QVERIFY(findItem(w.item(QStringLiteral("taskEditorTitle")), QStringLiteral("fieldInput"))->hasActiveFocus());
        QVERIFY(waitUntil([&] {
            QQuickItem *label = findItem(w.item(QStringLiteral("taskEditorTitle")), QStringLiteral("floatingLabel"));
            return isShown(label) && label->opacity() == 1;
        }));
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
        // Two subtasks added, the first ticked: a ticked box beside one that is not.
        for (const QString &subtask : { QStringLiteral("Draft the pilot list"), QStringLiteral("Book the kickoff") }) {
            QVERIFY(w.click(inside(QStringLiteral("taskEditorSheet"), QStringLiteral("addSubtask"))));
            QVERIFY(w.type(subtask));
        }
        const QList<QQuickItem *> subtasks
            = findAllShown(w.item(QStringLiteral("taskEditorSheet")), QStringLiteral("taskEditorSubtask"));
        QCOMPARE(subtasks.size(), 2);
        QVERIFY(w.click(firstButtonIn(subtasks.constFirst())));
        QTRY_VERIFY(firstButtonIn(subtasks.constFirst())->property("isChecked").toBool());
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
        // The settings header has no actions beside its texts; they stand one below another.
        const QStringList headerFaults = headerTextFaults(w.item(QStringLiteral("settingsHeader")));
        QVERIFY2(headerFaults.isEmpty(), qPrintable(headerFaults.join(u'\n')));
        shoot(QStringLiteral("settings"));
        // Its preferences, scrolled to as a person scrolls to them: the switches, on and off.
        QVERIFY(w.scrollIntoView(w.item(QStringLiteral("switchCompactsidebar"))));
        shoot(QStringLiteral("settings-preferences"));

        QVERIFY(w.click(QStringLiteral("workspaceAdmin")));
        QVERIFY(shown(QStringLiteral("inviteManagementView")));
        w.settle(1s);
        shoot(QStringLiteral("administration"));
        QVERIFY(w.click(inside(QStringLiteral("inviteManagementView"), QStringLiteral("closeButton"))));
        QVERIFY(gone(QStringLiteral("inviteManagementView")));

        QVERIFY(w.key(Qt::Key_1, Qt::ControlModifier));
        QVERIFY(shown(QStringLiteral("dashboardScreen")));
        QVERIFY(w.waitForFrame());

        // The compact sidebar, as the setting turns it on.
        model.setCompactSidebarEnabled(true);
        QVERIFY(waitUntil([&] { return w.item(QStringLiteral("sidebar"))->width() == 220; }));
        shoot(QStringLiteral("dashboard-compact-sidebar"));
        model.setCompactSidebarEnabled(false);
        QVERIFY(waitUntil([&] { return w.item(QStringLiteral("sidebar"))->width() == 248; }));
        QVERIFY2(noContrastFaults(contrastFaults), "contrast below what it needs, each listed above");
    }
};

KAVLO_WINDOW_TEST(WindowScreensTest)

} // namespace WindowScreensSuite
#include "WindowScreensTest.moc"
