#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"
#include "KavloDesignSystem/KavloTheme/KavloFocusVisibility.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloFeatures/Account/Model/AuthenticationForm.h"
#include "KavloFeatures/Account/Model/ProfileDraftForm.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "KavloFeatures/Notifications/Model/PushNotificationRouting.h"
#include "KavloFeatures/Notifications/Model/WorkspaceNotifications.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shared/ToastState.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/ActionInventory.h"
#include "tests/KavloApp/Support/ActionPlaces.h"
#include "tests/KavloApp/Support/DrawnOrder.h"
#include "tests/KavloApp/Support/EscapeInventory.h"
#include "tests/KavloApp/Support/FrontOverlay.h"
#include "tests/KavloApp/Support/KeyWalk.h"
#include "tests/KavloApp/Support/ModelData.h"
#include "tests/KavloApp/Support/ReaderInProcess.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqml.h>

#include <algorithm>
#include <functional>
#include <map>

namespace WindowKeyboardSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// What the page beneath an overlay shows and holds: the screen, the selected task and every task's
// title and status, the inspector's edit mode, the composed message and the profile draft.
struct PageState {
    QString screen;
    QString selectedTask;
    bool editingInline = false;
    std::map<QString, QString> tasks;
    QString composerText;
    QString profileName;

    bool operator==(const PageState &) const = default;
};

PageState pageState(RealWindow &w)
{
    PageState state;
    if (QQuickItem *screen = w.item(QStringLiteral("currentScreen")))
        state.screen = screen->property("screenKind").toString();
    TasksController *tasks = w.model().tasksController();
    if (tasks->selectedTaskID())
        state.selectedTask = tasks->selectedTaskID()->toString();
    state.editingInline = isShown(w.item(QStringLiteral("inspectorEditorForm")));
    for (const Task &task : tasks->tasks())
        state.tasks[task.id().toString()] = task.title + QLatin1Char('|') + QString::number(int(task.status));
    state.composerText = w.model().chatComposer()->composerText();
    state.profileName = w.model().profileDraftForm()->profileDisplayName();
    return state;
}

// The editable text fields a person sees in `overlay`.
QList<QQuickItem *> textFieldsIn(QQuickItem *overlay)
{
    QList<QQuickItem *> fields;
    QList<QQuickItem *> pending { overlay };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || !item->isEnabled())
            continue;
        if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            && !item->property("readOnly").toBool() && isShown(item))
            fields.append(item);
        pending.append(item->childItems());
    }
    return fields;
}

// Brings a sheet up over whatever page is shown, without leaving that page.
Opener sheetOverThePage(const QString &sheet)
{
    const auto key = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](RealWindow &w) { return w.key(key, modifiers); };
    };
    const auto byModel = [](std::function<void(KavloAppModel &)> present) {
        return [present](RealWindow &w) {
            present(w.model());
            w.settle();
            return true;
        };
    };
    if (sheet == QLatin1String("new channel"))
        return key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    if (sheet == QLatin1String("new direct message"))
        return key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    if (sheet == QLatin1String("search"))
        return key(Qt::Key_K, Qt::ControlModifier);
    // Its menu key shows the tasks page first; the page beneath is to stay.
    if (sheet == QLatin1String("new task"))
        return byModel([](KavloAppModel &model) { model.tasksController()->presentNewTaskEditorSheet(); });
    if (sheet == QLatin1String("projects"))
        return byModel([](KavloAppModel &model) { model.tasksController()->presentProjectManagementSheet(); });
    if (sheet == QLatin1String("notifications"))
        return byModel([](KavloAppModel &model) { model.setIsNotificationsPresented(true); });
    return {};
}

// A control of the page a sheet is opened over: what takes the focus, and whether it has acted on a
// key since it was made.
struct PageControl {
    QPointer<QQuickItem> item;
    QPointer<QQuickItem> focusTarget;
    std::function<bool()> acted;
};

PageControl pageControl(RealWindow &w, const QString &kind)
{
    PageControl control;
    if (kind == QLatin1String("workspace picker")) {
        control.item = control.focusTarget = w.item(QStringLiteral("workspacePicker"));
        // The picker opens its list on the release of Space.
        const QPointer<QObject> list = control.item ? control.item->property("popup").value<QObject *>() : nullptr;
        control.acted = [list] { return list && list->property("visible").toBool(); };
    } else if (kind == QLatin1String("sidebar row") || kind == QLatin1String("toolbar button")) {
        const bool row = kind == QLatin1String("sidebar row");
        control.item = control.focusTarget
            = w.item(row ? QStringLiteral("settingsRow") : QStringLiteral("toolbar-presentSearch"));
        if (!control.item)
            return control;
        auto spy = std::make_shared<QSignalSpy>(control.item, row ? SIGNAL(activated()) : SIGNAL(action()));
        control.acted = [spy] { return !spy->isEmpty(); };
    } else if (kind == QLatin1String("text field")) {
        control.item = w.item(QStringLiteral("settingsFullName"));
        control.focusTarget = control.item ? findItem(control.item, QStringLiteral("fieldInput")) : nullptr;
        const QString before = w.model().profileDraftForm()->profileDisplayName();
        control.acted = [&w, before] { return w.model().profileDraftForm()->profileDisplayName() != before; };
    }
    return control;
}

// Every item a press or release of `key` is delivered to while nothing in front holds it: with a
// sheet up, anything outside it (and not holding it); with none, anything at all. A key that closed
// the sheet and then reached the page acted twice.
class KeyBeyondTheSheet final : public QObject {
public:
    KeyBeyondTheSheet(QQuickWindow *window, int key)
        : m_window(window)
        , m_key(key)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~KeyBeyondTheSheet() override { QCoreApplication::instance()->removeEventFilter(this); }
    [[nodiscard]] const QStringList &deliveries() const { return m_deliveries; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (!item || item->window() != m_window || static_cast<QKeyEvent *>(event)->key() != m_key)
            return false;
        QQuickItem *front = frontOverlay(m_window);
        if (!front || (!belongsTo(front, item) && !item->isAncestorOf(front)))
            m_deliveries.append(
                (event->type() == QEvent::KeyPress ? QStringLiteral("press on ") : QStringLiteral("release on "))
                + describe(item));
        return false;
    }

private:
    QPointer<QQuickWindow> m_window;
    int m_key = 0;
    QStringList m_deliveries;
};

// Every item outside `front` that a press or release of `key` is delivered to.
class KeyOutside final : public QObject {
public:
    KeyOutside(QQuickWindow *window, QQuickItem *front, int key)
        : m_window(window)
        , m_front(front)
        , m_key(key)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~KeyOutside() override { QCoreApplication::instance()->removeEventFilter(this); }
    [[nodiscard]] const QStringList &deliveries() const { return m_deliveries; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto *item = qobject_cast<QQuickItem *>(watched);
        if (!item || item->window() != m_window || static_cast<QKeyEvent *>(event)->key() != m_key)
            return false;
        if (m_front && !isWithin(item, m_front) && !item->isAncestorOf(m_front))
            m_deliveries.append(QStringLiteral("key on ") + describe(item));
        return false;
    }

private:
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_front;
    int m_key = 0;
    QStringList m_deliveries;
};

// The keys that act on a focused control, as a table's rows.
void keysThatAct()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// The task of the card or row named `name` that a shown focus ring within `area` stands on, or
// nothing while no ring shows there.
QString taskUnderRing(QQuickItem *area, const QString &name)
{
    for (QQuickItem *ring : ringsShownIn(area)) {
        for (QQuickItem *item = ring; item && item != area; item = item->parentItem()) {
            if (item->objectName() != name)
                continue;
            const QString id = item->property("taskId").toString();
            return id.isEmpty() ? item->property("modelData").toMap().value(QStringLiteral("taskId")).toString() : id;
        }
    }
    return {};
}

// The card or row named `name` within `area` that shows the task `taskID`, or null.
QQuickItem *taskItem(QQuickItem *area, const QString &name, const QUuid &taskID)
{
    for (QQuickItem *item : findAllShown(area, name)) {
        const QString id = item->property("taskId").toString();
        if (QUuid::fromString(
                id.isEmpty() ? item->property("modelData").toMap().value(QStringLiteral("taskId")).toString() : id)
            == taskID)
            return item;
    }
    return nullptr;
}

// Whether the whole of `item` is seen: inside the window and inside every area that clips it (a
// list, a board lane, the board).
bool wholeInView(const QQuickItem *item)
{
    if (!isShown(item))
        return false;
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // A pixel's grace for the rounding of a scroll offset.
    const auto holds = [&](const QRectF &seen) { return seen.adjusted(-1, -1, 1, 1).contains(rect); };
    for (const QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
        if (area->clip() && !holds(area->mapRectToScene(QRectF(0, 0, area->width(), area->height()))))
            return false;
    }
    return holds(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
}

// Where the keys are after a navigation that opened `taskID` on the tasks screen: "" when they are
// in the layout named `layout` (its one tab stop) with the ring on that task's card or row, and that
// card or row is wholly in view; else what is wrong.
QString keysAwayFromTask(RealWindow &w, const QString &layout, const QString &itemName, const QUuid &taskID)
{
    QQuickItem *area = w.item(layout);
    if (!area)
        return layout + QStringLiteral(" is not shown");
    // A list holds the keys on its current row; the board, on itself.
    if (!isWithin(w.window()->activeFocusItem(), area))
        return QStringLiteral("the keys are on ") + describe(w.window()->activeFocusItem());
    if (QUuid::fromString(taskUnderRing(area, itemName)) != taskID)
        return QStringLiteral("the ring is on task %1").arg(taskUnderRing(area, itemName));
    if (!wholeInView(taskItem(area, itemName, taskID)))
        return QStringLiteral("the task's %1 is not wholly in view").arg(itemName);
    return {};
}

// Waits until the keys have landed on the task `taskID` in the tasks screen's layout for `mode`
// ("list", "board" or "calendar"): "" then, else what stands wrong once the wait gives up.
QString keysLandOnTask(RealWindow &w, const QString &mode, const QUuid &taskID)
{
    const QString layout = mode == QLatin1String("list") ? QStringLiteral("tasksListLayout")
        : mode == QLatin1String("board")                 ? QStringLiteral("tasksBoardLayout")
                                                         : QStringLiteral("tasksCalendarLayout");
    const QString itemName = mode == QLatin1String("list") ? QStringLiteral("taskListRow")
        : mode == QLatin1String("board")                   ? QStringLiteral("taskBoardCard")
                                                           : QStringLiteral("taskCalendarRow");
    QString wrong;
    waitUntil([&] {
        wrong = keysAwayFromTask(w, layout, itemName, taskID);
        return wrong.isEmpty();
    });
    return wrong;
}

QString rowText(QAbstractItemModel *rows, int row, const char *role)
{
    return rows->data(rows->index(row, 0), rows->roleNames().key(role)).toString();
}

int rowsWithText(QAbstractItemModel *rows, const char *role, const QString &text)
{
    int count = 0;
    for (int row = 0; row < rows->rowCount(); ++row)
        count += rowText(rows, row, role) == text ? 1 : 0;
    return count;
}

// The entries of the context menu on screen, as "label+" (enabled) or "label-" (disabled).
QStringList menuEntriesShown(RealWindow &w)
{
    QStringList entries;
    QList<QQuickItem *> pending { w.window()->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName().startsWith(QLatin1String("menuEntry_")) && isShown(item))
            entries.append(item->property("label").toString()
                + (item->property("isEnabled").toBool() ? QLatin1Char('+') : QLatin1Char('-')));
        pending.append(item->childItems());
    }
    return entries;
}

// The controls the mouse can use in `root`: the push buttons, the platform's buttons, switches and
// pickers, and the editable fields.
// A message row's own controls are left out: they are the key row's stops, walked row by row.
QList<QQuickItem *> mouseControlsIn(QQuickItem *root)
{
    QList<QQuickItem *> controls;
    QList<QQuickItem *> pending { root };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        const bool field = (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            && !item->property("readOnly").toBool() && item->isEnabled() && isShown(item);
        // The menu bar's items are the File menu's, reached by its mnemonic.
        const bool control = (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox"))
            && !item->inherits("QQuickMenuBarItem") && item->isEnabled() && isShown(item);
        if ((isUsableButton(item) || field || control) && !messageRowOf(item))
            controls.append(item);
        pending.append(item->childItems());
    }
    return controls;
}

// What the keys stand on: the row (card, tab) a list that keeps the keys marks as theirs
// (`KavloAccessible.keyCurrent`), else what holds them.
QQuickItem *keysStandOn(RealWindow &w)
{
    QQuickItem *focused = w.window()->activeFocusItem();
    QList<QQuickItem *> pending { focused };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (const KavloAccessible *attached = KavloAccessible::of(item); attached && attached->keyCurrent())
            return item;
        pending.append(item->childItems());
    }
    return focused;
}

// Whether `item` is one of a choice (it is read as selectable), and whether it is the chosen one.
bool isChoice(const QQuickItem *item)
{
    const KavloAccessible *attached = KavloAccessible::of(item);
    return attached && attached->isSelectable();
}
bool isChosen(const QQuickItem *item)
{
    const KavloAccessible *attached = KavloAccessible::of(item);
    return attached && attached->isSelectable() && attached->selected();
}

// The chosen one of the choices `landed` (where the keys stand in `stop`) belongs to, when it is
// another: looked for in the nearest ancestor that holds one (a view switch's tabs), on up to the area
// that scrolls the stop's choices (the sidebar's groups, a list's rows, the board's lanes) or the layer
// that holds them.
QQuickItem *otherChosen(QQuickItem *landed, const QQuickItem *stop)
{
    for (QQuickItem *holder = landed->parentItem(); holder; holder = holder->parentItem()) {
        QList<QQuickItem *> pending = holder->childItems();
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (!item->isVisible() || item == landed)
                continue;
            if (isChosen(item))
                return item;
            pending.append(item->childItems());
        }
        if ((holder->inherits("QQuickFlickable") && isWithin(stop, holder)) || holder->inherits("QQuickPopupItem"))
            return nullptr;
    }
    return nullptr;
}

// 1.3.1, 2.4.3: a Tab that brings the keys into a list of choices (the sidebar's rows, a task layout's
// rows and cards, a view switch's tabs) lands on the one the page shows as current, read as selected,
// where one is: not on a row the keys were last left on, which would name a page or a task other than
// the one shown. `before` is what the keys stood on before the Tab.
QString landingFault(RealWindow &w, QQuickItem *before)
{
    QQuickItem *landed = keysStandOn(w);
    if (!landed || !isChoice(landed) || isChosen(landed) || (before && isChoice(before)))
        return {};
    QQuickItem *chosen = otherChosen(landed, w.window()->activeFocusItem());
    return chosen ? QStringLiteral("Tab landed on %1, not on the current %2").arg(describe(landed), describe(chosen))
                  : QString();
}

// Where `item` is drawn in the window.
QRect drawnAt(const QQuickItem *item)
{
    return item ? item->mapRectToScene(item->boundingRect()).toAlignedRect() : QRect();
}

// How a Tab from `previous` to `reached` goes against the drawn order ("" when it follows it, or when
// it wraps round from the last stop of the window or the frontmost layer to its first).
QString tabOrderFault(RealWindow &w, QQuickItem *previous, QQuickItem *reached)
{
    QQuickItem *layer = KavloModal::frontmostLayerOf(w.window());
    if (reached == KavloModal::nextTabStopIn(layer ? layer : w.window()->contentItem(), nullptr, true))
        return {};
    const QString against = drawnOrderFault(drawnAt(previous), drawnAt(reached));
    return against.isEmpty()
        ? QString()
        : QStringLiteral("Tab went from %1 to %2, drawn %3 it").arg(describe(previous), describe(reached), against);
}

// Tab from wherever the keys are once round the window (or the frontmost layer) until the first
// stop comes back: the stops in order. Every stop without a ring on what holds the keys is added to
// `ringless`, a stop that Tab does not leave (the same one twice before the cycle closes) to
// `trapping`, and to `misordered` each step against the drawn order (a stop drawn above the one before
// it in one column, or to its left in one row: 1.3.2, 2.4.3) and each landing in a list of choices
// off its current one.
QList<QQuickItem *> tabRound(
    RealWindow &w, QStringList &ringless, QStringList &trapping, QStringList &misordered, int presses = 160)
{
    QList<QQuickItem *> stops;
    QQuickItem *stoodOn = keysStandOn(w);
    for (int press = 0; press < presses; ++press) {
        QQuickItem *previous = w.window()->activeFocusItem();
        if (!w.key(Qt::Key_Tab))
            break;
        QQuickItem *focused = w.window()->activeFocusItem();
        if (!stops.isEmpty() && focused == stops.constFirst())
            return stops;
        if (stops.contains(focused)) {
            trapping.append(describe(focused));
            return stops;
        }
        if (const QString fault = ringFault(w); !fault.isEmpty())
            ringless.append(fault);
        // (Each box read now: the Tab has scrolled what it reached into view.)
        if (!stops.isEmpty()) {
            const QString against = tabOrderFault(w, previous, focused);
            if (!against.isEmpty())
                misordered.append(against);
        }
        const QString landing = landingFault(w, stoodOn);
        if (!landing.isEmpty())
            misordered.append(landing);
        stoodOn = keysStandOn(w);
        stops.append(focused);
    }
    trapping.append(QStringLiteral("no way round after %1 stops").arg(stops.size()));
    return stops;
}

// Leaves the keys' row of each list of choices the screen shows (the sidebar's rows, the tasks layout's
// rows or cards) off its current one, as a person who arrows through a list without opening what the
// keys reach: each list takes the keys, and the first arrow that moves them off the current one does.
// The keys end in the last list. False when a list's keys cannot be moved.
bool leaveKeyRowsOffTheCurrentChoices(RealWindow &w)
{
    QList<QQuickItem *> lists;
    QList<QQuickItem *> pending { w.window()->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!isShown(item))
            continue;
        pending.append(item->childItems());
        const QString name = item->objectName();
        if (item->activeFocusOnTab()
            && (item->property("isTabStop").toBool() || name == QLatin1String("tasksListLayout")
                || name == QLatin1String("tasksBoardLayout") || name == QLatin1String("tasksCalendarLayout")))
            lists.append(item);
    }
    for (QQuickItem *list : std::as_const(lists)) {
        list->forceActiveFocus(Qt::TabFocusReason);
        if (!w.waitForFrame())
            return false;
        bool moved = false;
        for (const Qt::Key key : { Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left }) {
            QQuickItem *before = keysStandOn(w);
            if (!w.key(key))
                return false;
            QQuickItem *now = keysStandOn(w);
            if (now != before && !isChosen(now)) {
                moved = true;
                break;
            }
        }
        if (!moved) {
            qInfo().noquote() << "the keys could not leave the current row of" << describe(list);
            return false;
        }
    }
    return true;
}

// ---- The action walk: every control of a place worked from the keys, and where the keys are after.

// Works `control` from the keys as a person does: Return on a button, Space on a switch or a tick; a
// picker's list opened with Space, the next choice marked with Down and chosen with Return, `beforeKey`
// called just before that key (what the keys met in the open list was heard on the way to the choice).
bool workFromTheKeys(RealWindow &w, QQuickItem *control, const std::function<void()> &beforeKey = {})
{
    const auto press = [&](Qt::Key key) {
        if (beforeKey)
            beforeKey();
        return w.key(key);
    };
    if (control->inherits("QQuickComboBox")) {
        auto *list = control->property("popup").value<QObject *>();
        return w.key(Qt::Key_Space) && list && waitUntil([&] { return list->property("opened").toBool(); })
            && w.waitForFrame() && w.key(Qt::Key_Down) && press(Qt::Key_Return);
    }
    const bool checkable = control->inherits("QQuickAbstractButton") || control->property("isCheckable").toBool();
    return press(checkable ? Qt::Key_Space : Qt::Key_Return);
}

// Whether the keys rest inside a popup that is no part of `scope` (a list, a calendar, a menu a control
// opened over it).
bool keysInAPopupOver(RealWindow &w, QQuickItem *scope)
{
    for (QQuickItem *it = w.window()->activeFocusItem(); it; it = it->parentItem()) {
        if (it->inherits("QQuickPopupItem"))
            return !it->isAncestorOf(scope) && !isWithin(it, scope);
    }
    return false;
}

// What is wrong with where the keys rest: "" when on a control that shows, with its ring.
QString keysAdrift(RealWindow &w)
{
    QQuickItem *focused = w.window()->activeFocusItem();
    if (!focused || focused == w.window()->contentItem())
        return QStringLiteral("the keys rest on nothing");
    if (!isShown(focused))
        return QStringLiteral("the keys rest on a control that no longer shows: ") + describe(focused);
    // On a stop, or in one (a list's current row, which the list hands the keys).
    bool onAStop = false;
    for (const QQuickItem *it = focused; it && !onAStop; it = it->parentItem())
        onAStop = it->activeFocusOnTab();
    if (!onAStop)
        return QStringLiteral("the keys rest on no control: ") + describe(focused);
    if (const QString fault = ringFault(w); !fault.isEmpty())
        return QStringLiteral("no ring on ") + fault;
    return {};
}

// The name a reader hears for `item`.
QString accessibleName(QQuickItem *item)
{
    const QAccessibleInterface *element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return element ? element->text(QAccessible::Name) : QString();
}

// Whether `control` destroys or undoes something when it acts, as a person meets it: drawn as a
// destructive button, or named for what it takes away or undoes ("Remove Alex Rivera", "Delete subtask
// 1 of 2", "Archive #design", "Restore #design", "Leave workspace", "Clear due date", "Sign out").
bool destroys(QQuickItem *control)
{
    static const QRegularExpression takesAway(
        QStringLiteral("^(Remove|Delete|Archive|Restore|Undo|Leave|Clear|Discard|Sign out)\\b"));
    return control->property("variant").toString() == QLatin1String("destructive")
        || takesAway.match(accessibleName(control)).hasMatch();
}

// Whether `scope` shows that the service refused what was asked: an error line that announces itself
// as it appears (the administration's, the project editor's) stands shown with its message.
bool refusalShownIn(QQuickItem *scope)
{
    QList<QQuickItem *> pending { scope };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item || !isShown(item))
            continue;
        if (item->property("announces").toBool() && !item->property("text").toString().isEmpty())
            return true;
        pending.append(item->childItems());
    }
    return false;
}

// The control of `layer` that destroys, where the layer asks to confirm a removal (its Delete), else null.
QQuickItem *confirmingControlIn(QQuickItem *layer)
{
    QQuickItem *first = KavloModal::nextTabStopIn(layer, nullptr, true);
    QSet<QQuickItem *> seen;
    for (QQuickItem *stop = first; stop && !seen.contains(stop); stop = KavloModal::nextTabStopIn(layer, stop, true)) {
        seen.insert(stop);
        if (isWorkable(stop) && destroys(stop))
            return stop;
    }
    return nullptr;
}

// Every control the keys reach in a window while it lives, in order: what a reader hears them pass
// through on their way. Items that only hold controls (a sheet's dialog, a focus scope) are left out:
// the accessibility layer does not tell those.
class FocusTrail {
public:
    explicit FocusTrail(QQuickWindow *window)
        : m_window(window)
    {
        m_watch = QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [this] {
            QQuickItem *focused = m_window->activeFocusItem();
            if (focused && focused->activeFocusOnTab())
                m_reached.append(describe(focused) + QLatin1Char(' ') + accessibleNameOf(focused));
        });
    }
    ~FocusTrail() { QObject::disconnect(m_watch); }
    FocusTrail(const FocusTrail &) = delete;
    FocusTrail &operator=(const FocusTrail &) = delete;

    [[nodiscard]] const QStringList &reached() const { return m_reached; }
    void clear() { m_reached.clear(); }

private:
    static QString accessibleNameOf(QQuickItem *item)
    {
        const QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item);
        return element ? element->text(QAccessible::Name) : QString();
    }

    QQuickWindow *m_window;
    QMetaObject::Connection m_watch;
    QStringList m_reached;
};

// ---- A second press of the key that acted, as a slip makes it: what it changes, where the keys rest
// and what a reader is told meanwhile.

// Lets `by` of virtual time pass as the model's timers fall due, what each that woke posted run before
// the next, then draws frames until the keys stand still: whatever the model does later (a toast that
// goes, the reload a save starts, a service's answer) runs, and what it moves is laid out, with no wait
// a slow run could cross.
void letTimePass(RealWindow &w, std::chrono::milliseconds by)
{
    ManualClock &clock = *w.ready.harness.clock;
    const Timestamp end = clock.now() + by;
    for (int wake = 0; wake < 100 && clock.now() < end; ++wake) {
        runPendingTurns();
        const std::optional<Timestamp> next = clock.nextWakeTime();
        clock.advance(std::max(Timestamp::Duration(0), (next && *next < end ? *next : end) - clock.now()));
    }
    runPendingTurns();
    QPointer<QQuickItem> focused = w.window()->activeFocusItem();
    for (int still = 0, frame = 0; still < 2 && frame < 12; ++frame) {
        (void)w.waitForFrame();
        runPendingTurns();
        still = w.window()->activeFocusItem() == focused ? still + 1 : 0;
        focused = w.window()->activeFocusItem();
    }
}

// Whether `object` is where a reader hears the keys resting on `landed`: it, what it holds (a list's key
// row) or what its popup holds (a picker's rows).
bool standsFor(const QObject *object, const QQuickItem *landed)
{
    const auto *item = qobject_cast<const QQuickItem *>(object);
    return item && landed && (item == landed || landed->isAncestorOf(item) || KavloModal::holds(landed, item));
}
bool standsFor(const ToldEvent &event, const QQuickItem *landed)
{
    return landed && std::any_of(event.holders.cbegin(), event.holders.cend(), [&](const QPointer<QQuickItem> &holder) {
        return holder == landed;
    });
}

// 4.1.2: of the focus events a reader was told (`told`), each that went elsewhere than where the keys
// rest (`landed`): on the way to them, or to something since gone. Where any was told, the last one is
// on where they rest (a picker's list that closed hands its key row's place back to the picker).
QStringList heardElsewhere(const QList<ToldEvent> &told, const QQuickItem *landed, const QString &during)
{
    QStringList faults;
    QStringList elsewhere;
    const ToldEvent *last = nullptr;
    // The list the keys rest on, heard itself before the item in it that stands for them.
    const ToldEvent *onTheList = nullptr;
    for (const ToldEvent &event : told) {
        if (event.type != QAccessible::Focus)
            continue;
        if (onTheList && event.object && event.object != landed && standsFor(event, landed))
            faults.append(QStringLiteral("%1, a reader heard \"%2\" itself before its item \"%3\"")
                              .arg(during, onTheList->name, event.name));
        last = &event;
        if (landed && event.object == landed)
            onTheList = &event;
        if (!standsFor(event, landed))
            elsewhere.append(QStringLiteral("\"%1\" (%2)").arg(event.name, event.item));
    }
    if (!elsewhere.isEmpty())
        faults.append(QStringLiteral("%1, a reader heard the keys on %2, though they rest on %3")
                          .arg(during, elsewhere.join(QStringLiteral(", ")), describe(landed)));
    else if (last && last->object != landed && !(last->object && standsFor(last->object, landed)))
        faults.append(QStringLiteral("%1, the last focus a reader heard was not where the keys rest").arg(during));
    return faults;
}

// 4.1.2, 2.4.7: one element reports itself focused, and it stands for where the keys rest (`landed`);
// that is drawn, with its ring whole; and no element of the window is read as showing and focusable but
// not drawn (a pooled delegate, the card of a task gone).
QStringList keysAsReadFaults(RealWindow &w, QQuickItem *landed, const QString &during)
{
    QStringList faults;
    const KeysAsRead read = keysAsRead(w.window(), w.window()->contentItem());
    QStringList focused;
    for (const QPointer<QQuickItem> &item : read.focused)
        focused.append(describe(item) + QLatin1Char(' ') + accessibleName(item));
    if (read.focused.size() != 1 || !standsFor(read.focused.constFirst(), landed))
        faults.append(QStringLiteral("%1, the keys rest on %2, and %3 element(s) report focused: %4")
                          .arg(during, describe(landed))
                          .arg(read.focused.size())
                          .arg(focused.join(QStringLiteral(", "))));
    if (!isDrawn(landed))
        faults.append(QStringLiteral("%1, the keys rest on %2, which is not drawn").arg(during, describe(landed)));
    else if (const QString fault = ringFault(w); !fault.isEmpty())
        faults.append(QStringLiteral("%1, no ring on %2").arg(during, fault));
    for (const QString &undrawn : read.undrawn)
        faults.append(QStringLiteral("%1, read as showing and focusable but not drawn: %2").arg(during, undrawn));
    return faults;
}

// Whether a task editor, the sheet or the inspector's, is open in `w`.
bool aTaskEditorIsOpen(RealWindow &w)
{
    const TasksController *tasks = w.model().tasksController();
    return tasks->isTaskEditorSheetPresented() || tasks->isInspectorTaskEditorPresented();
}

// What the control that acted was before its action: the keys it held, and its name then.
struct ActedControl {
    QPointer<QQuickItem> control;
    QString name;
    //! A task editor was open before the action (one open after it is the action's own).
    bool editorWasOpen = false;
};

// After an action from the keys (`what`, just pressed), its key again 0.3 s later, as a slip presses it.
// Where the keys landed is heard there alone, one element reports it, drawn with its ring; the second
// press (Return) changes none of the model's data, whatever it opens (a picker's list, the editor an
// Edit opens) going again with Escape, but where the keys stayed on the control that acted (`acted`),
// which still stands and reads as it did: there it repeats the action, as a second click does; and a
// task editor the action opened saves on Return, its draft as it opened too. From where it leaves the
// keys they move no more while the model's later work runs, 8 s of it, heard, read and drawn there.
// Where the action opened a file dialog (`fileDialogOpened`) the second press goes to the dialog, a
// program of its own: it is not pressed.
QStringList pressAgain(
    RealWindow &w, ReaderInProcess &reader, const QString &what, bool fileDialogOpened, const ActedControl &acted = {})
{
    QStringList faults;
    letTimePass(w, 300ms);
    const QPointer<QQuickItem> landed = w.window()->activeFocusItem();
    const bool repeats = acted.control && landed == acted.control && isShown(acted.control)
        && accessibleName(acted.control) == acted.name;
    const bool editorOpened = !acted.editorWasOpen && aTaskEditorIsOpen(w);
    faults += heardElsewhere(reader.told(), landed, QStringLiteral("after ") + what);
    faults += keysAsReadFaults(w, landed, QStringLiteral("after ") + what);
    const QString landedOn = describe(landed) + QLatin1Char(' ') + accessibleName(landed);
    const ModelData once = ModelData::of(w);
    reader.clear();
    QString during = QStringLiteral("8 s after %1").arg(what);
    if (!fileDialogOpened) {
        QQuickItem *layer = KavloModal::frontmostLayerOf(w.window());
        const QList<QQuickItem *> openings = shownOpenings(w);
        if (!w.key(Qt::Key_Return))
            return faults << QStringLiteral("after %1, Return was not pressed").arg(what);
        w.settle();
        // What the second press opened over or in what the first left (a picker's list, the editor an Edit
        // opens) goes again with Escape.
        bool opened = false;
        for (int press = 0; press < 3; ++press) {
            QQuickItem *now = KavloModal::frontmostLayerOf(w.window());
            const QList<QQuickItem *> shown = shownOpenings(w);
            if ((!now || now == layer || isWithin(now, layer))
                && std::all_of(shown.cbegin(), shown.cend(), [&](QQuickItem *item) { return openings.contains(item); }))
                break;
            opened = true;
            (void)w.key(Qt::Key_Escape);
            w.settle();
        }
        during = QStringLiteral("8 s after a second Return on %1, where %2 left the keys").arg(landedOn, what);
        letTimePass(w, 1ms);
        if (!opened)
            faults += heardElsewhere(reader.told(), w.window()->activeFocusItem(),
                QStringLiteral("after a second Return on %1, where %2 left the keys").arg(landedOn, what));
    }
    const QPointer<QQuickItem> rests = w.window()->activeFocusItem();
    reader.clear();
    letTimePass(w, 7700ms);
    QStringList changed = once.changedIn(ModelData::of(w));
    // Saved by the editor's default action: what a save stores.
    if (editorOpened && !aTaskEditorIsOpen(w)) {
        for (const char *saved : { "the tasks", "the tasks' files", "the tasks' activity", "the task editor's draft" })
            changed.removeAll(QString::fromLatin1(saved));
    }
    if (!changed.isEmpty() && !repeats)
        faults.append(QStringLiteral("a second Return, on %1 after %2, changed %3")
                          .arg(landedOn, what, changed.join(QStringLiteral(", "))));
    QQuickItem *resting = w.window()->activeFocusItem();
    if (resting != rests.data())
        faults.append(
            QStringLiteral("%1, the keys moved from %2 to %3").arg(during, describe(rests), describe(resting)));
    faults += heardElsewhere(reader.told(), resting, during);
    faults += keysAsReadFaults(w, resting, during);
    return faults;
}

// ---- An action pressed twice from the keys: where they rest after the first press, and what the second does.

// The administration sheet's model, whose rows the sheet shows.
QObject *administrationView(RealWindow &w)
{
    QQuickItem *sheet = w.item(QStringLiteral("inviteManagementView"));
    return sheet ? sheet->property("view").value<QObject *>() : nullptr;
}

// The ids of the rows `property` of the administration sheet lists (its active or archived channels).
QStringList administrationRowIDs(RealWindow &w, const char *property)
{
    QStringList ids;
    if (QObject *view = administrationView(w)) {
        const QVariantList rows = view->property(property).toList();
        for (const QVariant &row : rows)
            ids.append(row.toMap().value(QStringLiteral("id")).toString());
    }
    return ids;
}

// The first shown control named `objectName` under `root` whose accessible name starts with `name`.
QQuickItem *shownControlNamed(QQuickItem *root, const QString &objectName, const QString &name)
{
    const QList<QQuickItem *> found = root ? findAllShown(root, objectName) : QList<QQuickItem *>();
    for (QQuickItem *item : found) {
        if (accessibleName(item).startsWith(name))
            return item;
    }
    return nullptr;
}

// The shown control under `root` a reader names `name` (a line's title field, a line's Delete).
QQuickItem *shownControlReadAs(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> pending { root };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!isShown(item))
            continue;
        if (item->activeFocusOnTab() && accessibleName(item) == name)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// Gives the task editor's draft subtask lines titled `titles` from the keys: Add, then the title typed
// into the line it made.
bool addSubtaskLines(RealWindow &w, const QStringList &titles)
{
    for (const QString &title : titles) {
        QQuickItem *add = w.item(QStringLiteral("addSubtask"));
        if (!isShown(add))
            return false;
        add->forceActiveFocus(Qt::TabFocusReason);
        const qsizetype lines = w.model().tasksController()->taskEditorDraft().subtasks.size();
        if (!w.key(Qt::Key_Return) || !waitUntil([&] {
                QQuickItem *focused = w.window()->activeFocusItem();
                return w.model().tasksController()->taskEditorDraft().subtasks.size() == lines + 1 && focused
                    && accessibleName(focused).startsWith(QLatin1String("Subtask title"));
            })
            || !w.type(title))
            return false;
    }
    w.settle();
    return w.waitForFrame();
}

// The titles of the task editor's draft subtask lines.
QString draftSubtaskTitles(RealWindow &w)
{
    QStringList titles;
    for (const TaskEditorSubtaskDraft &line : w.model().tasksController()->taskEditorDraft().subtasks)
        titles.append(line.title);
    return titles.join(QLatin1Char('|'));
}

// An action worked twice from the keys: the place opened (and made ready for it), the control that
// acts, what the action changes, and where the keys rest once it is done: the control that then stands
// in the place of what went (its object name, or what a reader names it), or the control itself after
// a refusal. `twice`: the second press is pressed too, and must change nothing more; not where the keys
// land in a field, whose own Return submits its form (a different action, the form's).
struct RepeatedAction {
    std::function<bool(RealWindow &)> open;
    std::function<QQuickItem *(RealWindow &)> control;
    std::function<QString(RealWindow &)> state;
    QString landsOn;
    bool twice = true;
    //! The action asks to confirm first: its confirmation is confirmed from the keys.
    bool confirms = false;
};

RepeatedAction repeatedAction(const QString &action)
{
    const auto administration
        = [](RealWindow &w) { return openPlace(w, actionPlace(QStringLiteral("administration"))); };
    const auto channels = [](RealWindow &w) {
        return administrationRowIDs(w, "activeChannelRows").join(QLatin1Char(',')) + QLatin1Char('/')
            + administrationRowIDs(w, "archivedChannelRows").join(QLatin1Char(','));
    };
    const auto newTaskWithLines = [](const QStringList &titles) {
        return [titles](RealWindow &w) {
            return open(w, openerFor(QStringLiteral("new task"))) && addSubtaskLines(w, titles);
        };
    };
    const auto inTheSheet = [](const QString &name) {
        return [name](RealWindow &w) { return shownControlReadAs(w.item(QStringLiteral("taskEditorSheet")), name); };
    };
    if (action == QLatin1String("projects: Delete of an empty project"))
        return { [](RealWindow &w) {
                    if (!open(w, openerFor(QStringLiteral("projects"))))
                        return false;
                    // A project of its own, which holds no task: its deletion is not refused.
                    TasksController *tasks = w.model().tasksController();
                    tasks->beginCreatingProject();
                    ProjectEditorDraft draft = tasks->projectEditorDraft();
                    draft.name = QStringLiteral("QA-C");
                    tasks->setProjectEditorDraft(draft);
                    tasks->saveProjectEditorChanges();
                    return waitUntil([&] {
                        w.settle();
                        return isShown(w.item(QStringLiteral("deleteProjectButton")))
                            && tasks->projectEditorDraft().name == QLatin1String("QA-C")
                            && !tasks->isSavingProjectEditor();
                    }) && w.waitForFrame();
                },
            [](RealWindow &w) { return w.item(QStringLiteral("deleteProjectButton")); },
            [](RealWindow &w) {
                QStringList names;
                for (const Project &project : w.model().tasksController()->projects())
                    names.append(project.name);
                return names.join(QLatin1Char('|'));
            },
            QStringLiteral("projectRow") };
    if (action == QLatin1String("administration: Archive of a channel"))
        return { administration,
            [](RealWindow &w) {
                return shownControlNamed(w.item(QStringLiteral("activeChannels")), QStringLiteral("lifecycleAction"),
                    QStringLiteral("Archive "));
            },
            channels, QStringLiteral("lifecycleRow") };
    if (action == QLatin1String("administration: Restore of a channel"))
        return { [administration](RealWindow &w) {
                    if (!administration(w))
                        return false;
                    const QStringList active = administrationRowIDs(w, "activeChannelRows");
                    if (active.isEmpty())
                        return false;
                    QMetaObject::invokeMethod(
                        administrationView(w), "archiveChannel", Q_ARG(QString, active.constFirst()));
                    return waitUntil([&] {
                        w.settle();
                        return administrationRowIDs(w, "archivedChannelRows").contains(active.constFirst())
                            && !w.model().workspaceAdministration()->isMutatingWorkspaceAdmin();
                    }) && w.waitForFrame();
                },
            [](RealWindow &w) {
                return shownControlNamed(w.item(QStringLiteral("archivedChannels")), QStringLiteral("lifecycleAction"),
                    QStringLiteral("Restore "));
            },
            channels, QStringLiteral("lifecycleRow") };
    if (action == QLatin1String("administration: a refused Leave"))
        // The preview's user is the workspace's only owner, whom the service does not let leave.
        return { administration, [](RealWindow &w) { return w.item(QStringLiteral("leaveWorkspaceButton")); },
            [](RealWindow &w) {
                QStringList ids;
                for (const Workspace &workspace : w.model().workspaces())
                    ids.append(workspace.id().toString());
                return ids.join(QLatin1Char(',')) + QLatin1Char('/')
                    + w.model().workspaceAdministration()->workspaceAdminErrorMessageText();
            },
            QStringLiteral("leaveWorkspaceButton") };
    if (action == QLatin1String("inspector: Delete in its editor, confirmed"))
        return { [](RealWindow &w) {
                    if (!onTasksWithASelectedTask(w))
                        return false;
                    QQuickItem *edit = w.item(QStringLiteral("inspectorEdit"));
                    if (!isShown(edit))
                        return false;
                    edit->forceActiveFocus(Qt::TabFocusReason);
                    return w.key(Qt::Key_Return)
                        && waitUntil([&] { return isShown(w.item(QStringLiteral("inspectorEditDelete"))); })
                        && w.waitForFrame();
                },
            [](RealWindow &w) { return w.item(QStringLiteral("inspectorEditDelete")); },
            [](RealWindow &w) {
                QStringList ids;
                for (const Task &task : w.model().tasksController()->tasks())
                    ids.append(task.id().toString());
                return ids.join(QLatin1Char(','));
            },
            QStringLiteral("inspectorEdit"), true, true };
    if (action == QLatin1String("new task: Delete of the first of two lines"))
        return { newTaskWithLines({ QStringLiteral("one"), QStringLiteral("two") }),
            inTheSheet(QStringLiteral("Delete subtask one, 1 of 2")), draftSubtaskTitles,
            QStringLiteral("Subtask title, 1 of 1"), false };
    if (action == QLatin1String("new task: Delete of the last line"))
        return { newTaskWithLines({ QStringLiteral("one"), QStringLiteral("two") }),
            inTheSheet(QStringLiteral("Delete subtask two, 2 of 2")), draftSubtaskTitles,
            QStringLiteral("Subtask title, 1 of 1"), false };
    if (action == QLatin1String("new task: Delete of the only line"))
        return { newTaskWithLines({ QStringLiteral("one") }), inTheSheet(QStringLiteral("Delete subtask one, 1 of 1")),
            draftSubtaskTitles, QStringLiteral("pickerPriority"), false };
    if (action == QLatin1String("edit task: Delete of the first line"))
        return { [](RealWindow &w) { return openPlace(w, actionPlace(QStringLiteral("task editor"))); },
            [](RealWindow &w) {
                QQuickItem *sheet = w.item(QStringLiteral("taskEditorSheet"));
                const QList<TaskEditorSubtaskDraft> &lines = w.model().tasksController()->taskEditorDraft().subtasks;
                if (lines.size() < 2)
                    return static_cast<QQuickItem *>(nullptr);
                return shownControlReadAs(sheet,
                    QStringLiteral("Delete subtask %1, 1 of %2")
                        .arg(lines.constFirst().title.trimmed())
                        .arg(lines.size()));
            },
            draftSubtaskTitles, QStringLiteral("Subtask title, 1 of "), false };
    return {};
}

// What Escape may not change beside what it closes: the page, the conversations, the projects and the
// workspace shown.
struct EscapeSnapshot {
    PageState page;
    QStringList conversations;
    QStringList projects;
    QString workspace;

    bool operator==(const EscapeSnapshot &) const = default;
};

EscapeSnapshot escapeSnapshot(RealWindow &w)
{
    EscapeSnapshot snapshot { pageState(w), {}, {}, {} };
    for (const Conversation &conversation : w.model().chat().conversations()->conversations())
        snapshot.conversations.append(conversation.name + QLatin1Char('|') + conversation.topic);
    for (const Project &project : w.model().tasksController()->projects())
        snapshot.projects.append(project.name + QLatin1Char('|') + project.summary);
    if (w.model().selectedWorkspaceID())
        snapshot.workspace = w.model().selectedWorkspaceID()->toString();
    return snapshot;
}

// The item a popup (a picker's list, a calendar, a menu) shows while it is open, else null.
QQuickItem *shownPopup(QObject *popup)
{
    if (!popup || !popup->property("visible").toBool())
        return nullptr;
    return popup->property("contentItem").value<QQuickItem *>();
}

// The popup named `name` that a control under `root` declares (a calendar, a file's menu), as shown.
QQuickItem *shownPopupIn(QQuickItem *root, const QString &name)
{
    return root ? shownPopup(root->findChild<QObject *>(name)) : nullptr;
}

// The open popup named `name` in `w`, as shown: its item, which Qt Quick lays on the window's overlay.
QQuickItem *shownPopupNamed(RealWindow &w, const QString &name)
{
    QList<QQuickItem *> shown;
    collectItems(
        w.window()->contentItem(),
        [&name](const QQuickItem *item) {
            return item->parent() && item->parent()->inherits("QQuickPopup") && item->parent()->objectName() == name
                && isShown(item);
        },
        shown);
    return shown.value(0);
}

// The first shown item named `name` under `root`.
QQuickItem *shownIn(QQuickItem *root, const QString &name)
{
    return root ? findAllShown(root, name).value(0) : nullptr;
}

// One thing the Escape walk opens and closes again with Escape: how the keys reach the control that
// opens it and open it, what holds the keys while it is open, and what is pressed inside it first.
struct EscapeStep {
    //! A step of `escapeWalkSteps()`.
    QString name;
    //! "closes" (a layer or a part shown in place), "closes its popup" or "cancels the edit".
    QString does;
    //! The control the keys open it from.
    std::function<QQuickItem *(RealWindow &)> opener;
    //! Opens it, with the keys on the opener: by a key, or by the model where no key of the opener does.
    std::function<bool(RealWindow &)> open;
    //! What holds the keys while it is open (null once it is closed); unset for a layer: the layer that
    //! opened in front.
    std::function<QQuickItem *(RealWindow &)> holder;
    //! Whether it is open, where its holder being shown does not tell (an edit of a page's field).
    std::function<bool(RealWindow &)> isOpen;
    //! Moves the keys where Escape is pressed (a field inside, typed into), after the inner steps.
    std::function<bool(RealWindow &)> keysInside;
    //! Steps opened and closed inside it, one after the other, before Escape closes it.
    std::vector<EscapeStep> inner;
};

// Keys that open, as a step's `open`.
std::function<bool(RealWindow &)> pressing(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    return [key, modifiers](RealWindow &w) { return w.key(key, modifiers); };
}

// The shown item named `name`, as a step's `opener`.
std::function<QQuickItem *(RealWindow &)> itemNamed(const QString &name)
{
    return [name](RealWindow &w) { return w.item(name); };
}

// The shown item named `name` in the frontmost layer.
std::function<QQuickItem *(RealWindow &)> inFront(const QString &name)
{
    return [name](RealWindow &w) { return shownIn(KavloModal::frontmostLayerOf(w.window()), name); };
}

// A picker's list, opened with Space on the picker `find` finds.
EscapeStep pickerStep(const QString &name, const std::function<QQuickItem *(RealWindow &)> &find)
{
    return { name, QStringLiteral("closes its popup"), find, pressing(Qt::Key_Space),
        [find](RealWindow &w) {
            QQuickItem *picker = find(w);
            return picker ? shownPopup(picker->property("popup").value<QObject *>()) : nullptr;
        },
        {}, {}, {} };
}

// A due-date field's calendar, opened with Space on its button, under what `root` finds.
EscapeStep calendarStep(const QString &name, const std::function<QQuickItem *(RealWindow &)> &root)
{
    return { name, QStringLiteral("closes its popup"),
        [root](RealWindow &w) {
            // A task without a date shows Set due date, which sets one and shows the date's button.
            QQuickItem *button = shownIn(root(w), QStringLiteral("dueDateButton"));
            if (QQuickItem *set = button ? nullptr : shownIn(root(w), QStringLiteral("setDueDate"))) {
                set->forceActiveFocus(Qt::TabFocusReason);
                (void)w.key(Qt::Key_Space);
            }
            return button;
        },
        pressing(Qt::Key_Space),
        [root](RealWindow &w) { return shownPopupIn(root(w), QStringLiteral("dueDateCalendar")); }, {}, {}, {} };
}

// Typing `text` into the field `find` finds, the keys moved there as Tab moves them.
std::function<bool(RealWindow &)> typingInto(const std::function<QQuickItem *(RealWindow &)> &find, const QString &text)
{
    return [find, text](RealWindow &w) {
        QQuickItem *field = find(w);
        if (QQuickItem *input = field ? findItem(field, QStringLiteral("fieldInput")) : nullptr)
            field = input;
        if (!field)
            return false;
        field->forceActiveFocus(Qt::TabFocusReason);
        return w.type(text);
    };
}

// Opens `step` from the keys, walks its inner steps, moves the keys inside it and presses Escape once;
// then checks that it alone closed (the layer in front is the one before it opened, and `around`, what
// it opened in, still shows), that the keys are back on its opener with the ring, and that nothing it
// opened over changed (an edit's text went back, the reply in a composer stayed). Appends each step
// taken to `walked` and each fault to `faults`; false when the walk cannot go on from where it stands.
bool walkEscape(RealWindow &w, const EscapeStep &step, QQuickItem *around, QStringList &walked, QStringList &faults)
{
    walked.append(step.name);
    const auto fail = [&](const QString &what) {
        faults.append(step.name + QStringLiteral(": ") + what);
        return false;
    };
    QQuickItem *control = nullptr;
    if (!waitUntil([&] { return isShown(control = step.opener(w)); }))
        return fail(QStringLiteral("no control opens it"));
    control->forceActiveFocus(Qt::TabFocusReason);
    const QPointer<QQuickItem> opener = w.window()->activeFocusItem();
    const QString openerName = describe(opener);
    const QPointer<QQuickItem> layerBefore = KavloModal::frontmostLayerOf(w.window());
    const EscapeSnapshot before = escapeSnapshot(w);
    if (!step.open(w))
        return fail(QStringLiteral("it does not open"));
    const auto holderNow = [&]() -> QQuickItem * {
        if (step.holder)
            return step.holder(w);
        QQuickItem *layer = KavloModal::frontmostLayerOf(w.window());
        return layer != layerBefore.data() ? layer : nullptr;
    };
    const auto isOpen = [&] { return step.isOpen ? step.isOpen(w) : isShown(holderNow()); };
    // A picker keeps the keys on itself while its list is down.
    const auto keysIn = [&](QQuickItem *in) {
        QQuickItem *focused = w.window()->activeFocusItem();
        return focused && in
            && (focused == in || in->isAncestorOf(focused) || KavloModal::holds(in, focused)
                || (step.does == QLatin1String("closes its popup") && focused == opener.data()));
    };
    QPointer<QQuickItem> holder;
    if (!waitUntil([&] {
            w.settle();
            holder = holderNow();
            return isOpen() && keysIn(holder);
        }))
        return fail(QStringLiteral("opened from %1, it does not hold the keys (they are on %2)")
                        .arg(openerName, describe(w.window()->activeFocusItem())));
    for (const EscapeStep &inner : step.inner) {
        if (!walkEscape(w, inner, holder, walked, faults))
            return false;
    }
    if (step.keysInside && !step.keysInside(w))
        return fail(QStringLiteral("the keys do not reach the field inside it"));
    w.settle();
    const QString pressedOn = describe(w.window()->activeFocusItem());
    if (!w.key(Qt::Key_Escape))
        return fail(QStringLiteral("Escape was not pressed"));
    w.settle();
    if (!waitUntil([&] { return !isOpen(); }))
        return fail(QStringLiteral("Escape on %1 leaves it open").arg(pressedOn));
    // One thing closed: the layer in front is the one before it opened, and what it was opened in (a
    // sheet, an inline editor) still shows.
    bool goesOn = true;
    if (KavloModal::frontmostLayerOf(w.window()) != layerBefore.data())
        goesOn = fail(QStringLiteral("Escape on %1 left %2 in front rather than %3")
                          .arg(pressedOn, describe(KavloModal::frontmostLayerOf(w.window())), describe(layerBefore)));
    if (around && !isShown(around))
        goesOn = fail(
            QStringLiteral("Escape on %1 closed %2, which it was opened in, too").arg(pressedOn, describe(around)));
    QString ringless;
    if (!waitUntil([&] { return opener && w.window()->activeFocusItem() == opener.data(); }))
        fail(QStringLiteral("Escape on %1 gave the keys to %2, not back to %3")
                 .arg(pressedOn, describe(w.window()->activeFocusItem()), openerName));
    else if (!w.waitForFrame() || !waitUntil([&] { return (ringless = ringFault(w)).isEmpty(); }))
        fail(QStringLiteral("the keys are back on %1 without the ring: %2").arg(openerName, ringless));
    if (!(escapeSnapshot(w) == before))
        fail(QStringLiteral("Escape on %1 changed what it was opened over (the page, a composer's draft, a "
                            "task, a name, a channel, a project or the workspace shown)")
                 .arg(pressedOn));
    return goesOn;
}

// The Escape walk's steps over the tasks screen with a task selected (which has a file): its inline
// editor and the popups that opens, the inspector's delete confirmation and its file's menu, the task
// editor for a new and a stored task with what they open, the projects sheet and the search.
std::vector<EscapeStep> escapeStepsOnTheTasks()
{
    const auto form = itemNamed(QStringLiteral("inspectorEditorForm"));
    const auto inForm = [](const QString &name) {
        return [name](RealWindow &w) { return shownIn(w.item(QStringLiteral("inspectorEditorForm")), name); };
    };
    const auto front = [](RealWindow &w) { return KavloModal::frontmostLayerOf(w.window()); };
    const auto edit = itemNamed(QStringLiteral("inspectorEdit"));
    return {
        { QStringLiteral("inspector editor"), QStringLiteral("cancels the edit"), edit, pressing(Qt::Key_Space), form,
            {}, typingInto(inForm(QStringLiteral("taskEditorTitle")), QStringLiteral(" v2")),
            { pickerStep(QStringLiteral("inspector picker"), inForm(QStringLiteral("pickerPriority"))),
                calendarStep(QStringLiteral("inspector due date"), form) } },
        { QStringLiteral("delete confirmation"), QStringLiteral("closes"), itemNamed(QStringLiteral("inspectorDelete")),
            pressing(Qt::Key_Space), {}, {}, {}, {} },
        { QStringLiteral("task file menu"), QStringLiteral("closes its popup"),
            itemNamed(QStringLiteral("taskAttachmentRow")), pressing(Qt::Key_Menu),
            [](RealWindow &w) { return shownPopupNamed(w, QStringLiteral("taskAttachmentMenu")); }, {}, {}, {} },
        { QStringLiteral("new task"), QStringLiteral("closes"), edit,
            pressing(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier), {}, {},
            typingInto(inFront(QStringLiteral("taskEditorTitle")), QStringLiteral("Draft")),
            { pickerStep(QStringLiteral("task picker"), inFront(QStringLiteral("pickerPriority"))),
                calendarStep(QStringLiteral("task due date"), front) } },
        // The stored task's editor, which the board's cards open; here the model opens it.
        { QStringLiteral("edit task"), QStringLiteral("closes"), edit,
            [](RealWindow &w) {
                TasksController *tasks = w.model().tasksController();
                if (!tasks->selectedTaskID())
                    return false;
                tasks->presentTaskEditorSheet(*tasks->selectedTaskID());
                return true;
            },
            {}, {}, typingInto(inFront(QStringLiteral("taskEditorTitle")), QStringLiteral(" v3")),
            { { QStringLiteral("editor delete confirmation"), QStringLiteral("closes"),
                inFront(QStringLiteral("taskEditorDelete")), pressing(Qt::Key_Space), {}, {}, {}, {} } } },
        { QStringLiteral("projects"), QStringLiteral("closes"), edit,
            [](RealWindow &w) {
                w.model().tasksController()->presentProjectManagementSheet();
                return true;
            },
            {}, {}, {}, {} },
        { QStringLiteral("search"), QStringLiteral("closes"), edit, pressing(Qt::Key_K, Qt::ControlModifier), {}, {},
            [](RealWindow &w) { return w.type(QStringLiteral("la")); }, {} },
    };
}

// The Escape walk's steps over a channel with the keys on a message with a file: the sheets of a new
// channel, a direct message and the channel's settings, the message's menu and its file's.
std::vector<EscapeStep> escapeStepsOnAChannel()
{
    const auto timeline = itemNamed(QStringLiteral("timelineKeys"));
    // The file button on the row with the keys: the one the keys reach.
    const auto fileOnTheKeyRow = [](RealWindow &w) -> QQuickItem * {
        for (QQuickItem *file : findAllShown(w.window()->contentItem(), QStringLiteral("attachmentButton"))) {
            if (file->activeFocusOnTab())
                return file;
        }
        return nullptr;
    };
    return {
        { QStringLiteral("new channel"), QStringLiteral("closes"), timeline,
            pressing(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier), {}, {},
            typingInto(inFront(QStringLiteral("channelNameField")), QStringLiteral("launch-room")), {} },
        { QStringLiteral("new direct message"), QStringLiteral("closes"), timeline,
            pressing(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier), {}, {}, {}, {} },
        { QStringLiteral("edit channel"), QStringLiteral("closes"),
            itemNamed(QStringLiteral("headerAction_editChannel")), pressing(Qt::Key_Space), {}, {},
            typingInto(inFront(QStringLiteral("channelNameField")), QStringLiteral("-x")), {} },
        { QStringLiteral("message menu"), QStringLiteral("closes"), timeline, pressing(Qt::Key_F10, Qt::ShiftModifier),
            {}, {}, {}, {} },
        { QStringLiteral("message file menu"), QStringLiteral("closes"), fileOnTheKeyRow,
            pressing(Qt::Key_F10, Qt::ShiftModifier), {}, {}, {}, {} },
        // Qt's own file dialog, which the composer's Attach opens (no fake answers it here).
        { QStringLiteral("file dialog"), QStringLiteral("closes"),
            itemNamed(QStringLiteral("headerAction_attachFiles")),
            [](RealWindow &w) {
                FilePickerSeam::setFake({});
                return w.key(Qt::Key_Space);
            },
            [](RealWindow &w) -> QQuickItem * {
                QList<QQuickItem *> dialogs;
                collectItems(
                    w.window()->contentItem(),
                    [](const QQuickItem *item) {
                        return item->parent() && item->parent()->inherits("QQuickFileDialogImpl") && isShown(item);
                    },
                    dialogs);
                return dialogs.value(0);
            },
            {}, {}, {} },
    };
}

// The Escape walk's steps from the sidebar and the settings page: the workspace picker's list, an edit
// of the page's name, the administration sheet with a member's role picker, the onboarding preview.
std::vector<EscapeStep> escapeStepsOnTheSettings()
{
    const auto fullName = [](RealWindow &w) {
        QQuickItem *field = w.item(QStringLiteral("settingsFullName"));
        return field ? findItem(field, QStringLiteral("fieldInput")) : nullptr;
    };
    return {
        pickerStep(QStringLiteral("workspace picker"), itemNamed(QStringLiteral("workspacePicker"))),
        { QStringLiteral("settings edit"), QStringLiteral("cancels the edit"), fullName,
            [](RealWindow &w) { return w.type(QStringLiteral(" Jr")); }, fullName,
            [](RealWindow &w) { return w.model().profileDraftForm()->hasUnsavedChanges(); }, {}, {} },
        { QStringLiteral("administration"), QStringLiteral("closes"), itemNamed(QStringLiteral("workspaceAdmin")),
            pressing(Qt::Key_Space), {}, {}, {},
            { pickerStep(QStringLiteral("member role picker"),
                [](RealWindow &w) -> QQuickItem * {
                    for (QQuickItem *picker :
                        findAllShown(KavloModal::frontmostLayerOf(w.window()), QStringLiteral("rolePicker"))) {
                        if (picker->property("isEnabled").toBool() && picker->activeFocusOnTab())
                            return picker;
                    }
                    return nullptr;
                }) } },
        // Its header button shows only where the preview's fallback applies: the page's model opens it.
        { QStringLiteral("onboarding preview"), QStringLiteral("closes"), itemNamed(QStringLiteral("workspaceAdmin")),
            [](RealWindow &w) {
                QQuickItem *view = w.item(QStringLiteral("settingsView"));
                QObject *screen = view ? view->property("screenModel").value<QObject *>() : nullptr;
                return screen && screen->setProperty("presentedSheet", QStringLiteral("onboardingPreview"));
            },
            {}, {}, {}, {} },
    };
}

} // namespace

// The keyboard inside the overlays and sheets of the real window (OpenGL on the render thread, real
// X keys): Tab and Shift+Tab cycle within the frontmost one and reach every field in it, Space and
// Return act on the focused control only, and nothing on the page beneath takes a key, a shortcut
// or the focus while it is up. A person creates a task, a channel and a direct message with the
// keys alone.
class WindowKeyboardTest final : public RealWindowTestCase {
    Q_OBJECT

public:
    // The action walk hears what the window tells a reader, as the platform's bridge receives it.
    WindowKeyboardTest() { recordWhatTheBridgeIsTold(); }

private slots:
    void tabCyclesInsideTheFrontmostOverlay_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("actsOnEachControl");
        QTest::newRow("new task") << QStringLiteral("new task") << true;
        QTest::newRow("search") << QStringLiteral("search") << true;
        QTest::newRow("notifications") << QStringLiteral("notifications") << true;
        QTest::newRow("projects") << QStringLiteral("projects") << true;
        QTest::newRow("new channel") << QStringLiteral("new channel") << true;
        QTest::newRow("edit channel") << QStringLiteral("edit channel") << true;
        QTest::newRow("new direct message") << QStringLiteral("new direct message") << true;
        QTest::newRow("administration") << QStringLiteral("administration") << false;
        QTest::newRow("onboarding preview") << QStringLiteral("onboarding preview") << true;
        // Its Delete deletes the task beneath, which is what it asks about.
        QTest::newRow("delete confirmation") << QStringLiteral("delete confirmation") << false;
    }

    void tabCyclesInsideTheFrontmostOverlay()
    {
        QFETCH(QString, overlay);
        QFETCH(bool, actsOnEachControl);
        const Opener opener = openerFor(overlay);
        QVERIFY(opener);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        OverlayEscapeWatch watch(w.window());
        QQuickItem *front = open(w, opener);
        QVERIFY2(front, qPrintable(overlay));
        const PageState page = pageState(w);

        // Forward: one full cycle, then two more stops.
        QList<QQuickItem *> stops;
        QStringList names;
        const auto press = [&](bool forward) {
            QVERIFY(w.key(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier));
            QQuickItem *focused = w.window()->activeFocusItem();
            QVERIFY2(focused && belongsTo(front, focused), qPrintable(describe(focused)));
            QCOMPARE(frontOverlay(w.window()), front);
        };
        int cycle = 0;
        QStringList ringless;
        // Each step against the drawn order: a stop drawn above the one before it in one column, or to
        // its left in one row (the sheets' Cancel drawn left of Create).
        QStringList misordered;
        while (cycle == 0) {
            QQuickItem *previous = w.window()->activeFocusItem();
            press(true);
            if (QTest::currentTestFailed())
                return;
            QQuickItem *focused = w.window()->activeFocusItem();
            if (!stops.isEmpty() && focused == stops.constFirst())
                cycle = int(stops.size());
            else if (stops.contains(focused))
                QFAIL(qPrintable(QStringLiteral("Tab came back to %1 before the first stop").arg(describe(focused))));
            else
                stops.append(focused);
            if (const QString fault = ringFault(w); !fault.isEmpty())
                ringless.append(fault);
            if (stops.size() >= 2 && cycle == 0) {
                const QString against = tabOrderFault(w, previous, focused);
                if (!against.isEmpty())
                    misordered.append(against);
            }
            names.append(describe(focused));
        }
        QVERIFY2(misordered.isEmpty(), qPrintable(misordered.join(QLatin1Char('\n'))));
        // Every control the mouse can use in it is a stop.
        QStringList unreached;
        for (QQuickItem *control : mouseControlsIn(front)) {
            if (!stops.contains(control))
                unreached.append(describe(control) + QLatin1Char(' ') + control->property("label").toString());
        }
        QVERIFY2(
            unreached.isEmpty(), qPrintable(QStringLiteral("never reached: ") + unreached.join(QStringLiteral(", "))));
        for (int extra = 0; extra < 2; ++extra) {
            press(true);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(w.window()->activeFocusItem(), stops.at((extra + 1) % cycle));
        }
        // The focus stands on stop 2 (counting from 0); Shift+Tab walks the same stops backwards, a
        // full cycle and two more.
        int at = 2 % cycle;
        for (int back = 0; back < cycle + 2; ++back) {
            press(false);
            if (QTest::currentTestFailed())
                return;
            at = (at + cycle - 1) % cycle;
            QVERIFY2(w.window()->activeFocusItem() == stops.at(at),
                qPrintable(describe(w.window()->activeFocusItem()) + QStringLiteral(" instead of ") + names.at(at)));
            if (const QString fault = ringFault(w); !fault.isEmpty())
                ringless.append(QStringLiteral("after Shift+Tab, ") + fault);
        }
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        // Every field is a stop.
        for (QQuickItem *field : textFieldsIn(front))
            QVERIFY2(stops.contains(field), qPrintable(describe(field) + QStringLiteral(" is never reached")));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        QVERIFY(pageState(w) == page);
        QVERIFY(w.waitForFrame());
        if (!actsOnEachControl)
            return;

        // Space, then Return, on each stop: the key goes to that control and nowhere else, and while
        // the overlay stays up the page beneath is as it was.
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
            for (int stop = 0; stop < cycle; ++stop) {
                QVERIFY(closeAll(w));
                front = open(w, opener);
                QVERIFY2(front, qPrintable(overlay));
                const PageState before = pageState(w);
                for (int step = 0; step <= stop; ++step)
                    QVERIFY(w.key(Qt::Key_Tab));
                // The stops may differ from the first walk's by now (a notification opened is no longer
                // listed): the key goes to whatever control this many Tabs reach.
                QQuickItem *focused = w.window()->activeFocusItem();
                QVERIFY(focused && belongsTo(front, focused));
                const QPointer<QQuickItem> shownOverlay = front;
                // Read now: the control may be gone once it has acted (Cancel closes its sheet).
                const bool isButton = focused->metaObject()->indexOfSignal("action()") >= 0
                    || focused->inherits("QQuickAbstractButton");
                watch.clear();
                const QByteArray where
                    = (overlay + QLatin1Char(' ') + describe(focused) + QStringLiteral(", key %1").arg(int(key)))
                          .toUtf8();
                QVERIFY2(w.key(key), where.constData());
                w.settle(1s);
                QVERIFY(w.waitForFrame());
                watch.checkFocus();
                QVERIFY2(watch.violations().isEmpty(),
                    qPrintable(
                        QString::fromUtf8(where) + QLatin1Char('\n') + watch.violations().join(QLatin1Char('\n'))));
                // The key goes to the focused control. Return on a field or a picker may instead run
                // the sheet's own Return (its default button); on a button it is that button's.
                const bool sheetDefault = key == Qt::Key_Return && !isButton && watch.lastShortcutWasInFront();
                QVERIFY2(watch.lastKeyReceiver() == focused || sheetDefault, where.constData());
                QQuickItem *now = frontOverlay(w.window());
                // Still up (or a sheet of its own over it): nothing beneath changed. Closed by its own
                // button: whatever it did is that button's.
                if (shownOverlay && now && (now == shownOverlay || KavloModal::isDrawnAbove(now, shownOverlay)))
                    QVERIFY2(pageState(w) == before, where.constData());
            }
        }
    }

    // One Space or Return on a sheet's button acts once. Whatever control of the page had the focus
    // when the sheet opened (a picker that opens its list on the key's release, a sidebar row or a
    // toolbar button that acts on its press, a text field that types it), the key reaches nothing
    // beyond the sheet once the button has closed it, the control does not act, and the focus is
    // back on it (from the popover, on the bell).
    void oneKeyOnASheetButtonActsOnce_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("control");
        const QStringList sheets { QStringLiteral("new channel"), QStringLiteral("new direct message"),
            QStringLiteral("new task"), QStringLiteral("projects"), QStringLiteral("search"),
            QStringLiteral("notifications") };
        const QStringList controls { QStringLiteral("workspace picker"), QStringLiteral("sidebar row"),
            QStringLiteral("toolbar button"), QStringLiteral("text field") };
        for (const QString &sheet : sheets) {
            for (const QString &control : controls)
                QTest::newRow(qPrintable(sheet + QStringLiteral(" over the ") + control)) << sheet << control;
        }
    }
    void oneKeyOnASheetButtonActsOnce()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, control);
        const Opener opener = sheetOverThePage(sheet);
        QVERIFY(opener);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        // The text field is the settings page's; a notification opened elsewhere leaves the page.
        const auto onThePage = [&] {
            if (control != QLatin1String("text field"))
                return true;
            w.model().navigateToSettings();
            w.settle(1s);
            return waitUntil([&] { return isShown(w.item(QStringLiteral("settingsFullName"))); }) && w.waitForFrame();
        };
        const auto openOver = [&](PageControl &page) -> QQuickItem * {
            if (!onThePage())
                return nullptr;
            page = pageControl(w, control);
            if (!page.focusTarget || !isShown(page.focusTarget))
                return nullptr;
            page.focusTarget->forceActiveFocus(Qt::TabFocusReason);
            return page.focusTarget->hasActiveFocus() ? open(w, opener) : nullptr;
        };

        // The sheet's stops, and which of them act like buttons.
        QList<int> buttonStops;
        {
            PageControl page;
            QQuickItem *front = openOver(page);
            QVERIFY2(front, qPrintable(sheet));
            QList<QQuickItem *> stops;
            for (int press = 0; press < 60; ++press) {
                QVERIFY(w.key(Qt::Key_Tab));
                QQuickItem *focused = w.window()->activeFocusItem();
                if (!stops.isEmpty() && focused == stops.constFirst())
                    break;
                if (actsLikeAButton(focused))
                    buttonStops.append(int(stops.size()));
                stops.append(focused);
            }
            QVERIFY(closeAll(w));
        }
        QVERIFY2(!buttonStops.isEmpty(), qPrintable(sheet));

        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
            for (const int stop : std::as_const(buttonStops)) {
                QVERIFY(closeAll(w));
                PageControl page;
                QQuickItem *front = openOver(page);
                QVERIFY2(front, qPrintable(sheet));
                for (int step = 0; step <= stop; ++step)
                    QVERIFY(w.key(Qt::Key_Tab));
                // The stops may differ from the first walk's by now (a notification opened is no
                // longer listed): the key goes to whatever button this many Tabs reach.
                QQuickItem *focused = w.window()->activeFocusItem();
                QVERIFY(focused && belongsTo(front, focused));
                if (!actsLikeAButton(focused))
                    continue;
                const QByteArray where = QStringLiteral("%1 over the %2: %3, key %4")
                                             .arg(sheet, control, describe(focused))
                                             .arg(int(key))
                                             .toUtf8();
                KeyBeyondTheSheet beyond(w.window(), key);
                QVERIFY2(w.key(key), where.constData());
                w.settle(1s);
                QVERIFY(w.waitForFrame());
                QVERIFY2(beyond.deliveries().isEmpty(),
                    (where + '\n' + beyond.deliveries().join(QLatin1Char('\n')).toUtf8()).constData());
                QVERIFY2(!page.acted(), where.constData());
                // The focus is back where it was, or (the popover) on the bell that opens it; a
                // notification or a direct message opened from the keys gives them to the screen it
                // shows.
                const bool notifications = sheet == QLatin1String("notifications");
                const bool navigates = notifications || sheet == QLatin1String("new direct message");
                QQuickItem *returnsTo
                    = notifications ? w.item(QStringLiteral("toolbar-toggleNotifications")) : page.focusTarget.data();
                if (!frontOverlay(w.window()) && isShown(returnsTo))
                    QTRY_VERIFY2(returnsTo->hasActiveFocus()
                            || (navigates
                                && isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("currentScreen")))),
                        (where + " - the focus is on " + describe(w.window()->activeFocusItem()).toUtf8()).constData());
            }
        }
    }

    // A confirmation dialog's Cancel, by Space or Return, acts once: the dialog closes, the key does
    // not reach the Delete button the focus goes back to (which would open the dialog again), and the
    // task is still there.
    void cancellingADeleteConfirmationWithTheKeysActsOnce_data() { keysThatAct(); }
    void cancellingADeleteConfirmationWithTheKeysActsOnce()
    {
        QFETCH(int, key);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(onTasksWithASelectedTask(w));
        const qsizetype tasks = w.model().tasksController()->tasks().size();
        QQuickItem *deleteButton = nullptr;
        QTRY_VERIFY(isShown(deleteButton = w.item(QStringLiteral("inspectorDelete"))));
        deleteButton->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_Space));
        QQuickItem *front = nullptr;
        QTRY_VERIFY((front = frontOverlay(w.window())) && belongsTo(front, w.window()->activeFocusItem()));
        QQuickItem *cancel = w.item(QStringLiteral("cancelDelete"));
        QVERIFY(cancel && belongsTo(front, cancel));
        for (int press = 0; press < 8 && !cancel->hasActiveFocus(); ++press)
            QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY2(cancel->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());

        KeyBeyondTheSheet beyond(w.window(), key);
        QVERIFY(w.key(Qt::Key(key)));
        w.settle(1s);
        QTRY_VERIFY(!frontOverlay(w.window()));
        QVERIFY(w.waitForFrame());
        QVERIFY2(beyond.deliveries().isEmpty(), qPrintable(beyond.deliveries().join(QLatin1Char('\n'))));
        QTRY_VERIFY2(deleteButton->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(!frontOverlay(w.window()));
        QCOMPARE(w.model().tasksController()->tasks().size(), tasks);
    }

    // From launch, with the keys alone: Tab reaches the sidebar's selected row, Down walks to a
    // channel with the focus ring on each row, Space opens it; back on the sidebar, Shift+Tab from
    // the page returns to that row.
    void aChannelOpensFromTheSidebarWithTheKeys()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        const QString channel
            = QStringLiteral("conversationRow-") + firstChannel(w.model()).id().toString(QUuid::WithoutBraces);
        const auto focusedName = [&] { return WindowKeyboardSuite::focusedName(w); };
        for (int press = 0; press < 20 && focusedName() != QLatin1String("dashboardRow"); ++press)
            QVERIFY(w.key(Qt::Key_Tab));
        QCOMPARE(focusedName(), QStringLiteral("dashboardRow"));
        for (int press = 0; press < 20 && focusedName() != channel; ++press) {
            QVERIFY(w.key(Qt::Key_Down));
            QVERIFY2(isShown(findItem(w.window()->activeFocusItem(), QStringLiteral("focusRing"))),
                qPrintable(focusedName()));
        }
        QCOMPARE(focusedName(), channel);
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-sidebar-channel-focused"));
        QVERIFY(w.key(Qt::Key_Space));
        w.settle(1s);
        QTRY_COMPARE(w.model().selection(), SidebarSelection::conversation(firstChannel(w.model()).id()));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QVERIFY(w.waitForFrame());
    }

    // From launch, with the keys alone and the ring on every stop: a channel opened from the sidebar,
    // a message written and sent, its thread opened and answered, the tasks in Board and then in
    // Calendar with a task opened from each, and a notification opened from the bell's popover.
    void theMainScreensWithTheKeysAlone_data() { addWindowSizeRows(); }
    void theMainScreensWithTheKeysAlone()
    {
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        OverlayEscapeWatch watch(w.window());
        KavloAppModel &model = w.model();
        const auto focusedName = [&] { return WindowKeyboardSuite::focusedName(w); };
        // Tab (or Shift+Tab) until `reached`, the ring on every stop on the way.
        QStringList ringless;
        const auto tabUntil = [&](const std::function<bool()> &reached, bool forward = true) {
            return WindowKeyboardSuite::tabUntil(w, reached, ringless, forward);
        };
        const auto named = [&](const QString &name) { return [&, name] { return focusedName() == name; }; };
        const auto within = [&](const QString &name) {
            return [&, name] { return isWithin(w.window()->activeFocusItem(), w.item(name)); };
        };

        // The sidebar: its rows are one stop, the arrows walk them.
        const Conversation channel = firstChannel(model);
        const QString channelRow = QStringLiteral("conversationRow-") + channel.id().toString(QUuid::WithoutBraces);
        QVERIFY(tabUntil(named(QStringLiteral("dashboardRow"))));
        for (int press = 0; press < 20 && focusedName() != channelRow; ++press) {
            QVERIFY(w.key(Qt::Key_Down));
            QVERIFY2(ringOnFocus(w), qPrintable(focusedName()));
        }
        QCOMPARE(focusedName(), channelRow);
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_COMPARE(model.selection(), SidebarSelection::conversation(channel.id()));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));

        // The composer is a stop like any field; Ctrl+Return sends, and the message shows once.
        auto *rows = model.timelineRows();
        QVERIFY(rows);
        QVERIFY(tabUntil(named(QStringLiteral("composerField"))));
        const QString body = QStringLiteral("Written with the keys");
        QVERIFY(w.type(body));
        QVERIFY(w.key(Qt::Key_Return, Qt::ControlModifier));
        QTRY_COMPARE(rowText(rows, 0, "bodyText"), body);
        QCOMPARE(rowsWithText(rows, "bodyText", body), 1);
        QTRY_VERIFY(model.chatComposer()->composerText().isEmpty());
        w.shoot(QStringLiteral("keyboard-main-message-sent"));

        // Back to the timeline, one stop; Return on its key row opens that message's thread, and the
        // composer beside it answers there, not in the timeline.
        QVERIFY(tabUntil(named(QStringLiteral("timelineKeys")), false));
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("threadList"))));
        auto *replies = model.threadRows();
        QVERIFY(replies);
        QVERIFY(tabUntil(named(QStringLiteral("composerField"))));
        const QString reply = QStringLiteral("Answered with the keys");
        QVERIFY(w.type(reply));
        QVERIFY(w.key(Qt::Key_Return, Qt::ControlModifier));
        QTRY_COMPARE(rowsWithText(replies, "bodyText", reply), 1);
        QCOMPARE(rowsWithText(rows, "bodyText", reply), 0);
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-main-thread-reply"));

        // The tasks: the view switch is a stop, the arrows pick a view and Return chooses it; the
        // layout is a stop, and Return opens the task the ring is on.
        QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("tasksView"))));
        for (const auto &[view, moves, layout, card] :
            { std::tuple {
                  QStringLiteral("Board"), 1, QStringLiteral("tasksBoardLayout"), QStringLiteral("taskBoardCard") },
                std::tuple { QStringLiteral("Calendar"), 2, QStringLiteral("tasksCalendarLayout"),
                    QStringLiteral("taskCalendarRow") } }) {
            const QByteArray where = view.toUtf8();
            QVERIFY2(tabUntil(within(QStringLiteral("taskViewModePicker"))), where.constData());
            // Whichever view is shown: Home goes to the first (List), the arrows on from there.
            QVERIFY(w.key(Qt::Key_Home));
            for (int step = 0; step < moves; ++step)
                QVERIFY(w.key(Qt::Key_Right));
            QVERIFY(ringOnFocus(w));
            QVERIFY(w.key(Qt::Key_Return));
            QTRY_VERIFY2(isShown(w.item(layout)), where.constData());
            QVERIFY2(tabUntil(within(layout)), where.constData());
            QString keyTask;
            QTRY_VERIFY2(!(keyTask = taskUnderRing(w.item(layout), card)).isEmpty(), where.constData());
            QVERIFY(w.waitForFrame());
            w.shoot(QStringLiteral("keyboard-main-tasks-%1").arg(view.toLower()));
            QVERIFY(w.key(Qt::Key_Return));
            QTRY_COMPARE(model.tasksController()->selectedTaskID(), QUuid::fromString(keyTask));
        }

        // The bell, its popover, a notification: Return on its row closes the popover and opens
        // where the notification points.
        QVERIFY(tabUntil(named(QStringLiteral("toolbar-toggleNotifications"))));
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("notificationsPopover"))));
        QVERIFY(tabUntil(named(QStringLiteral("notificationRow"))));
        const QString notificationID = w.window()->activeFocusItem()->property("notificationID").toString();
        QVERIFY(!notificationID.isEmpty());
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-main-notification-focused"));
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_VERIFY(!model.isNotificationsPresented());
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("notificationsPopover"))));
        const QList<NotificationItem> &notifications = model.workspaceNotifications()->list()->values();
        const auto notification = std::find_if(notifications.cbegin(), notifications.cend(),
            [&](const NotificationItem &item) { return item.id() == QUuid::fromString(notificationID); });
        QVERIFY(notification != notifications.cend());
        const SearchResultDestination destination = notification->destination;
        if (const std::optional<QUuid> conversation = destination.conversationID()) {
            QTRY_COMPARE(model.selection(), SidebarSelection::conversation(*conversation));
        } else if (const std::optional<QUuid> task = destination.taskID()) {
            QTRY_COMPARE(model.selection(), SidebarSelection::tasks());
            QTRY_COMPARE(model.tasksController()->selectedTaskID(), task);
        } else {
            QTRY_COMPARE(model.selection(),
                destination.kind() == SearchResultDestination::Kind::settings ? SidebarSelection::settings()
                                                                              : SidebarSelection::dashboard());
        }
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        QVERIFY(w.waitForFrame());
    }

    // A toast that stays until dismissed is the page's last tab stop: Tab reaches it with the ring
    // on it, Space dismisses it as a click does, and the focus steps back to the stop before. A long
    // detail wraps inside the window.
    void aToastIsReachedAndDismissedWithTheKeys()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        w.model().toasts()->setToast(ToastState::persistent(QStringLiteral("Notification update failed"),
            QStringLiteral("The server did not answer in time. Your notifications are unchanged; try marking them "
                           "read again once the connection is back, or reload the workspace from the menu."),
            QStringLiteral("exclamationmark.triangle")));
        w.settle();
        QQuickItem *toast = nullptr;
        QTRY_VERIFY(isShown(toast = w.item(QStringLiteral("toast"))));
        QVERIFY(toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height())).left() >= 0);
        for (int press = 0; press < 60 && w.window()->activeFocusItem() != toast; ++press)
            QVERIFY(w.key(Qt::Key_Tab));
        QCOMPARE(w.window()->activeFocusItem(), toast);
        QVERIFY(w.waitForFrame());
        QVERIFY(isShown(findItem(toast, QStringLiteral("focusRing"))));
        w.shoot(QStringLiteral("keyboard-toast-focused"));
        QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
        QQuickItem *before = w.window()->activeFocusItem();
        QVERIFY(before && before != toast);
        QVERIFY(w.key(Qt::Key_Tab));
        QCOMPARE(w.window()->activeFocusItem(), toast);
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(!w.model().toasts()->toast());
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("toast"))));
        QCOMPARE(w.window()->activeFocusItem(), before);
    }

    // Closing the notifications popover gives the focus back to the bell, by a key (where the ring
    // shows) or by a click beside it; the focus does not land on another control of the page.
    void closingThePopoverGivesTheFocusBackToTheBell_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Escape") << true;
        QTest::newRow("a click beside it") << false;
    }
    void closingThePopoverGivesTheFocusBackToTheBell()
    {
        QFETCH(bool, byKey);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QQuickItem *bell = w.item(QStringLiteral("toolbar-toggleNotifications"));
        QVERIFY(bell);
        bell->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_Space));
        QQuickItem *front = nullptr;
        QTRY_VERIFY((front = frontOverlay(w.window())) && isShown(w.item(QStringLiteral("notificationsPopover")))
            && belongsTo(front, w.window()->activeFocusItem()));
        QVERIFY(w.waitForFrame());
        if (byKey) {
            QVERIFY(w.key(Qt::Key_Escape));
        } else {
            // Low on the page, far from the popover under the bell.
            QVERIFY(w.input->click(QPointF(w.window()->width() / 2.0, w.window()->height() - 40)));
            w.settle();
        }
        QTRY_VERIFY(!frontOverlay(w.window()));
        QTRY_VERIFY2(bell->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.model().isNotificationsPresented() == false);
        QVERIFY(w.waitForFrame());
        QCOMPARE(isShown(findItem(bell, QStringLiteral("focusRing"))), byKey);
        if (byKey)
            w.shoot(QStringLiteral("keyboard-bell-after-popover"));
    }

    // Under a sheet the menu's keys wait with the menu: the File menu's Alt+F and the commands'
    // chords neither type into the sheet's field nor edit what it holds, and the sheet stays up.
    void menuKeysTypeNothingIntoASheetField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = int(Qt::ControlModifier);
        QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << ctrl;
        QTest::newRow("Ctrl+Shift+D") << int(Qt::Key_D) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl;
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << ctrl;
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl;
    }
    void menuKeysTypeNothingIntoASheetField()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QQuickItem *front = nullptr;
        QTRY_VERIFY((front = frontOverlay(w.window())) && isShown(w.item(QStringLiteral("channelSheet"))));
        QQuickItem *field = w.window()->activeFocusItem();
        QVERIFY(field && field->inherits("QQuickTextInput"));
        QVERIFY(w.type(QStringLiteral("ab")));
        QVERIFY(w.key(Qt::Key_Left));
        QVERIFY(w.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        w.settle(400ms);
        QVERIFY(w.waitForFrame());
        QCOMPARE(field->property("text").toString(), QStringLiteral("ab"));
        QCOMPARE(frontOverlay(w.window()), front);
        QVERIFY(field->hasActiveFocus());
        auto *fileMenu = w.window()->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QVERIFY(!fileMenu->property("visible").toBool());
    }

    // With no sheet up, a menu key typed in a page's field acts as the menu's and types nothing: the
    // settings page's name keeps what it held, and Escape (closing what the key opened) gives the
    // focus back to the field.
    void menuKeysTypeNothingIntoAPageField_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << int(Qt::ControlModifier);
    }
    void menuKeysTypeNothingIntoAPageField()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        w.model().navigateToSettings();
        w.settle(1s);
        QQuickItem *name = nullptr;
        QTRY_VERIFY(isShown(name = w.item(QStringLiteral("settingsFullName"))));
        QQuickItem *field = findItem(name, QStringLiteral("fieldInput"));
        QVERIFY(field);
        field->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.waitForFrame());
        const QString before = field->property("text").toString();
        QVERIFY(w.key(Qt::Key_End));
        QVERIFY(w.key(Qt::Key_Left));
        QVERIFY(w.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        auto *fileMenu = w.window()->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QTRY_VERIFY(fileMenu->property("visible").toBool() || frontOverlay(w.window()));
        QVERIFY(w.waitForFrame());
        QCOMPARE(field->property("text").toString(), before);
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(!fileMenu->property("visible").toBool() && !frontOverlay(w.window()));
        QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QCOMPARE(field->property("text").toString(), before);
    }

    // The pointer used last, F10 opens the File menu and its first command draws the ring: the keys
    // are shown where they went, as after a Tab. The menu bar takes F10 as a shortcut, so the key press
    // itself never reaches the window.
    void f10AfterThePointerDrawsTheRingOnTheFirstCommand()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        auto *fileMenu = w.window()->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QVERIFY(w.input->click(QPointF(w.window()->width() / 2.0, w.window()->height() / 2.0)));
        w.settle();
        QVERIFY(w.key(Qt::Key_F10));
        QTRY_VERIFY(fileMenu->property("opened").toBool());
        QQuickItem *first = nullptr;
        QTRY_VERIFY((first = w.window()->activeFocusItem()) && first->objectName().startsWith(QLatin1String("menu-")));
        QQuickItem *ring = findItem(first, QStringLiteral("focusRing"));
        QVERIFY2(ring, "the command the keys are on has no focus ring");
        QTRY_VERIFY(ring->isVisible());
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(!fileMenu->property("visible").toBool());
    }

    // A menu command chosen with the keys acts once: with the focus on the workspace picker, Alt+F
    // opens the File menu, Down reaches New Channel, and Space or Return opens its sheet; the key
    // neither types into the sheet's name field nor reaches the picker beneath. Closed, the sheet gives the focus back
    // to the picker, which had it before the menu opened.
    void aMenuCommandChosenWithTheKeysActsOnce_data() { keysThatAct(); }
    void aMenuCommandChosenWithTheKeysActsOnce()
    {
        QFETCH(int, key);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        const PageControl page = pageControl(w, QStringLiteral("workspace picker"));
        QVERIFY(page.focusTarget && isShown(page.focusTarget));
        page.focusTarget->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_F, Qt::AltModifier));
        QQuickItem *newChannel = nullptr;
        QTRY_VERIFY(isShown(newChannel = w.item(QStringLiteral("menu-newChannel"))));
        for (int press = 0; press < 12 && !newChannel->property("highlighted").toBool(); ++press)
            QVERIFY(w.key(Qt::Key_Down));
        QVERIFY(newChannel->property("highlighted").toBool());
        QVERIFY(w.waitForFrame());

        QVERIFY(w.key(Qt::Key(key)));
        w.settle(1s);
        QQuickItem *front = nullptr;
        QTRY_VERIFY((front = frontOverlay(w.window())) && isShown(w.item(QStringLiteral("channelSheet")))
            && belongsTo(front, w.window()->activeFocusItem()));
        QVERIFY(w.waitForFrame());
        QQuickItem *field = w.window()->activeFocusItem();
        QVERIFY2(field->inherits("QQuickTextInput"), qPrintable(describe(field)));
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(frontOverlay(w.window()), front);
        QVERIFY(!page.acted());

        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(!frontOverlay(w.window()));
        QTRY_VERIFY2(page.focusTarget->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY(!page.acted());
    }

    // New Task, a title, Tab to Save, Space: the task is there. New channel, a name, Tab to Create,
    // Space: the channel is there. New direct message, Tab into the teammates, Down, Space, Tab to
    // Open, Space: the conversation is open.
    void createsATaskAChannelAndADirectMessageWithTheKeysAlone()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        OverlayEscapeWatch watch(w.window());
        KavloAppModel &model = w.model();
        const auto tabTo = [&](const QString &name) {
            for (int press = 0; press < 40; ++press) {
                for (QQuickItem *it = w.window()->activeFocusItem(); it; it = it->parentItem()) {
                    if (it->objectName() == name)
                        return true;
                }
                if (!w.key(Qt::Key_Tab))
                    return false;
            }
            return false;
        };

        QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("taskEditorSheet"))));
        QVERIFY(w.type(QStringLiteral("Keyboard task")));
        QVERIFY(tabTo(QStringLiteral("taskEditorSave")));
        QVERIFY(w.key(Qt::Key_Space));
        w.settle(1s);
        QTRY_VERIFY(!model.tasksController()->isTaskEditorSheetPresented());
        const QList<Task> &tasks = model.tasksController()->tasks();
        QVERIFY(std::any_of(tasks.cbegin(), tasks.cend(),
            [](const Task &task) { return task.title == QStringLiteral("Keyboard task"); }));

        const qsizetype conversations = model.chat().conversations()->conversations().size();
        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("channelSheet"))));
        QVERIFY(w.type(QStringLiteral("keyboard-room")));
        QVERIFY(tabTo(QStringLiteral("submitButton")));
        QVERIFY(w.key(Qt::Key_Space));
        w.settle(1s);
        QTRY_VERIFY(!w.item(QStringLiteral("channelSheet")));
        QTRY_COMPARE(model.chat().conversations()->conversations().size(), conversations + 1);
        const QList<Conversation> &all = model.chat().conversations()->conversations();
        QVERIFY(std::any_of(all.cbegin(), all.cend(),
            [](const Conversation &c) { return c.name.contains(QStringLiteral("keyboard-room")); }));

        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("newDirectMessageSheet"))));
        // The teammate list grows to its rows over the frames after it opens; the keys walk it once
        // it stands, or a row they leave may scroll out of a list still short and be made anew.
        QVERIFY(w.waitStill(w.item(QStringLiteral("teammateList"))));
        QVERIFY(tabTo(QStringLiteral("teammateRow")));
        const QPointer<QQuickItem> first = w.window()->activeFocusItem();
        QVERIFY(w.key(Qt::Key_Down));
        QVERIFY(w.window()->activeFocusItem() != first);
        QCOMPARE(w.window()->activeFocusItem()->objectName(), QStringLiteral("teammateRow"));
        QVERIFY(w.key(Qt::Key_Up));
        QVERIFY(first);
        QCOMPARE(w.window()->activeFocusItem(), first.data());
        // The focused teammate carries its mark, in light and dark.
        QVERIFY(isShown(findItem(first, QStringLiteral("rowFocusMark"))));
        w.shoot(QStringLiteral("keyboard-teammate-focused"));
        QVERIFY(w.key(Qt::Key_Space));
        QObject *sheet = w.window()->findChild<QObject *>(QStringLiteral("chatComposerSheetModel"));
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->property("directMessageParticipantID").toString().isEmpty());
        QVERIFY(sheet->property("canOpenDirectMessage").toBool());
        const QUuid teammate = QUuid::fromString(sheet->property("directMessageParticipantID").toString());
        QVERIFY(tabTo(QStringLiteral("openButton")));
        QVERIFY(w.key(Qt::Key_Space));
        w.settle(1s);
        QTRY_VERIFY(!w.item(QStringLiteral("newDirectMessageSheet")));
        // The direct message with the chosen teammate (a new one, or the one there was) is open.
        const auto openDirectMessage = [&] {
            const std::optional<QUuid> open = model.selection().conversationID();
            const QList<Conversation> &now = model.chat().conversations()->conversations();
            return open && std::any_of(now.cbegin(), now.cend(), [&](const Conversation &c) {
                return c.id() == *open && c.kind == ConversationKind::directMessage
                    && c.participantIDs.contains(teammate);
            });
        };
        QTRY_VERIFY(openDirectMessage());
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        QVERIFY(w.waitForFrame());
    }

    // A click or a double click beside the direct-message sheet, on the settings page's name field
    // beneath it, reaches nothing beneath: the sheet stays up and keeps the focus.
    void clicksBesideAModalSheetReachNothingBeneath_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("click") << 1;
        QTest::newRow("double click") << 2;
    }
    void clicksBesideAModalSheetReachNothingBeneath()
    {
        QFETCH(int, count);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(w.key(Qt::Key_Comma, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("settingsFullName"))));
        QQuickItem *field = w.item(QStringLiteral("settingsFullName"));
        QVERIFY(w.waitStill(field));
        OverlayEscapeWatch watch(w.window());
        QVERIFY(w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier));
        QQuickItem *front = nullptr;
        QTRY_VERIFY((front = frontOverlay(w.window())) && isShown(w.item(QStringLiteral("newDirectMessageSheet"))));
        QVERIFY(w.waitForFrame());
        // The field's left end, which lies beside the sheet at this size.
        const QPointF beside = field->mapToScene(QPointF(8, field->height() / 2));
        QVERIFY(!front->mapRectToScene(QRectF(0, 0, front->width(), front->height())).contains(beside));
        QVERIFY(w.input->click(beside, count));
        w.settle(400ms);
        QVERIFY(w.waitForFrame());
        watch.checkFocus();
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        QCOMPARE(frontOverlay(w.window()), front);
        QVERIFY(!field->hasActiveFocus());
    }

    // A click beside the task editor while one of its pickers shows its list: the window's popup
    // layer takes the press first, for the list it closes, and passes it on to the editor's scrim;
    // nothing beneath takes it and the page is unchanged.
    void aClickBesideAnOverlayWithItsPickerOpenReachesNothingBeneath()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        OverlayEscapeWatch watch(w.window());
        QQuickItem *front = open(w, openerFor(QStringLiteral("new task")));
        QVERIFY(front);
        const PageState page = pageState(w);
        QQuickItem *picker = w.item(QStringLiteral("pickerPriority"));
        QVERIFY(picker);
        QVERIFY(w.click(picker));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("pickerRows"))));
        QVERIFY(w.waitForFrame());
        const QPointF beside = front->mapToScene(QPointF(front->width() - 20, front->height() - 20));
        QQuickItem *panel = w.item(QStringLiteral("panelHolder"));
        QVERIFY(panel);
        QVERIFY(!panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).contains(beside));
        QVERIFY(w.input->click(beside));
        w.settle(400ms);
        QVERIFY(w.waitForFrame());
        QTRY_VERIFY(!w.item(QStringLiteral("pickerRows")));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        QVERIFY(pageState(w) == page);
    }

    // A tap on a search result lying over the settings page's Handle field opens the result and
    // reaches nothing beneath: the list's row takes the press without holding the point, and neither
    // the field's tap nor its text input beneath may take it or the focus.
    void aTapOnASearchResultReachesNothingBeneath()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(w.key(Qt::Key_Comma, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("settingsHandle"))));
        QQuickItem *handle = w.item(QStringLiteral("settingsHandle"));
        QVERIFY(w.waitStill(handle));
        // The focus waits in the name field, where it goes back when the search closes.
        QVERIFY(w.click(w.item(QStringLiteral("settingsFullName"))));
        auto *handleInput = qobject_cast<QQuickItem *>(findItem(handle, QStringLiteral("fieldInput")));
        QVERIFY(handleInput);
        int handleFocused = 0;
        connect(handleInput, &QQuickItem::activeFocusChanged, this, [&] { ++handleFocused; });
        OverlayEscapeWatch watch(w.window());

        QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("searchPanel"))));
        QVERIFY(w.type(QStringLiteral("re")));
        w.settle(1s);
        const QRectF field = handleInput->mapRectToScene(QRectF(0, 0, handleInput->width(), handleInput->height()));
        QQuickItem *list = w.item(QStringLiteral("searchResultsList"));
        QPointF on;
        QTRY_VERIFY(list && [&] {
            const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            for (QQuickItem *row : findAllShown(list, QStringLiteral("searchResultRow"))) {
                const QRectF over = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()))
                                        .intersected(field)
                                        .intersected(shown);
                if (over.height() > 16)
                    on = QPointF(over.center().x(), over.top() + 8);
            }
            return !on.isNull();
        }());
        QVERIFY(w.waitStill(list));
        QVERIFY(w.waitForFrame());
        QVERIFY(w.input->click(on));
        w.settle(400ms);
        QTRY_VERIFY(!w.model().workspaceSearch()->isSearchPresented());
        QVERIFY(w.waitForFrame());
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        QCOMPARE(handleFocused, 0);
    }

    // The menu's commands wait while a sheet is up: none switches the page beneath or stacks another
    // sheet on it, and the draft in it stays.
    void menuCommandsWaitWhileASheetIsUp_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("dashboard") << int(Qt::Key_1) << ctrl;
        QTest::newRow("tasks") << int(Qt::Key_2) << ctrl;
        QTest::newRow("settings") << int(Qt::Key_Comma) << ctrl;
        QTest::newRow("search") << int(Qt::Key_K) << ctrl;
        QTest::newRow("new channel") << int(Qt::Key_N) << ctrlShift;
        QTest::newRow("new direct message") << int(Qt::Key_D) << ctrlShift;
        QTest::newRow("new task") << int(Qt::Key_T) << ctrlShift;
        QTest::newRow("mark notifications read") << int(Qt::Key_0) << ctrl;
    }
    void menuCommandsWaitWhileASheetIsUp()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        OverlayEscapeWatch watch(w.window());
        QQuickItem *front = open(w, openerFor(QStringLiteral("new task")));
        QVERIFY(front);
        const PageState page = pageState(w);
        const int unread = w.model().workspaceNotifications()->list()->unreadCount();
        QVERIFY(w.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        w.settle(1s);
        QVERIFY(w.waitForFrame());
        QCOMPARE(frontOverlay(w.window()), front);
        QVERIFY(pageState(w) == page);
        QCOMPARE(w.model().workspaceNotifications()->list()->unreadCount(), unread);
        QCOMPARE(w.model().tasksController()->taskEditorDraft().title, QStringLiteral("Draft"));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
        // Once the sheet is closed, the same key reaches its menu command.
        QVERIFY(closeAll(w));
        watch.clear();
        QVERIFY(w.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)));
        // The command's action belongs to the menu bar, and to its item once the menu has opened.
        const QString owner = watch.lastShortcutOwner();
        QVERIFY2(owner == QStringLiteral("menuBar") || owner.startsWith(QStringLiteral("menu-")), qPrintable(owner));
    }
    // A thread opened from the keys (Return on a message's key row, Space on its thread button) takes
    // them: the ring stands inside the thread panel, and the next key works there. Closed from the
    // keys (Space on its Close, or Escape from its Close, its messages or its composer), it gives them
    // back to what opened it, with the ring: the timeline's key row after Return on it, the row's
    // thread button after Space on it; a reply being written stays in the composer. The next Tab goes
    // on from there, in the conversation, not from the toolbar.
    void aThreadOpenedAndClosedFromTheKeysTakesThemAndGivesThemBack_data()
    {
        QTest::addColumn<bool>("byButton");
        // The stop the closing key is pressed on, and the key.
        QTest::addColumn<QString>("closedFrom");
        QTest::addColumn<int>("closingKey");
        QTest::newRow("Return on the key row, Space on Close")
            << false << QStringLiteral("closeThread") << int(Qt::Key_Space);
        QTest::newRow("Space on the thread button, Space on Close")
            << true << QStringLiteral("closeThread") << int(Qt::Key_Space);
        QTest::newRow("Return on the key row, Escape on Close")
            << false << QStringLiteral("closeThread") << int(Qt::Key_Escape);
        QTest::newRow("Return on the key row, Escape on its messages")
            << false << QStringLiteral("threadKeys") << int(Qt::Key_Escape);
        QTest::newRow("Space on the thread button, Escape in its composer")
            << true << QStringLiteral("composerField") << int(Qt::Key_Escape);
    }
    void aThreadOpenedAndClosedFromTheKeysTakesThemAndGivesThemBack()
    {
        QFETCH(bool, byButton);
        QFETCH(QString, closedFrom);
        QFETCH(int, closingKey);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        OverlayEscapeWatch watch(w.window());
        KavloAppModel &model = w.model();
        model.selectConversation(firstChannel(model).id());
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QAbstractItemModel *rows = model.timelineRows();
        QTRY_VERIFY(rows && rows->rowCount() > 0);
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
        const char *role = byButton ? "canShowThreadAction" : "canThreadReply";
        QVERIFY(keyRowTo(
            w, rows, [&](int row) { return rows->data(rows->index(row, 0), rows->roleNames().key(role)).toBool(); }));
        const QString root = keyMessageID(w);
        QString opener = QStringLiteral("timelineKeys");
        if (byButton) {
            opener = QStringLiteral("openThreadButton");
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == opener; }, ringless, true, 6));
            QVERIFY(w.key(Qt::Key_Space));
        } else {
            QVERIFY(w.key(Qt::Key_Return));
        }

        // Opened: the keys are in the thread, with the ring.
        QTRY_VERIFY(model.chat().activeThreadRootMessageID());
        QTRY_VERIFY(isShown(w.item(QStringLiteral("threadList"))));
        QTRY_VERIFY2(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("threadPanel"))),
            qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QTRY_VERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        w.shoot(QStringLiteral("keyboard-thread-opened"));
        // The keys work on in the thread: Tab stays in the conversation, not on the toolbar.
        QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY2(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("chatView"))),
            qPrintable(describe(w.window()->activeFocusItem())));

        // Closed: the keys go back to the opener.
        QVERIFY(tabUntil(
            w,
            [&] {
                return focusedName(w) == closedFrom
                    && isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("threadPanel")));
            },
            ringless));
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-thread-close-focused"));
        // A reply begun in the thread's composer is kept as it closes.
        const QString draft = QStringLiteral("half a reply");
        if (closedFrom == QLatin1String("composerField")) {
            QVERIFY(w.type(draft));
            QTRY_COMPARE(model.chatComposer()->composerText(), draft);
        }
        QVERIFY(w.key(Qt::Key(closingKey)));
        QTRY_VERIFY(!model.chat().activeThreadRootMessageID());
        if (closedFrom == QLatin1String("composerField"))
            QCOMPARE(model.chatComposer()->composerText(), draft);
        QTRY_VERIFY(!w.item(QStringLiteral("threadList")));
        QTRY_COMPARE(focusedName(w), opener);
        QVERIFY(w.waitForFrame());
        QVERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        if (!byButton)
            QCOMPARE(QUuid::fromString(keyMessageID(w)), QUuid::fromString(root));
        w.shoot(QStringLiteral("keyboard-thread-closed"));
        QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY2(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("conversationColumn"))),
            qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(ringOnFocus(w));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
    }

    // Every navigation that shows another screen puts the keys on it, with the ring: the item it opened,
    // or the screen's first control. Return on a dashboard row; Create workspace; Retry after a failed
    // start; Escape from New Task opened over a conversation (the window moved to the tasks); a search
    // result opened from the keys (the keys go to what it opened, not back to the search button).
    void aScreenShownInPlaceOfAnotherTakesTheKeys_data()
    {
        QTest::addColumn<QString>("navigation");
        for (const char *navigation :
            { "dashboard row", "create workspace", "retry after a failure", "escape from new task", "search result" })
            QTest::newRow(navigation) << QString::fromLatin1(navigation);
    }
    void aScreenShownInPlaceOfAnotherTakesTheKeys()
    {
        QFETCH(QString, navigation);
        RealWindow w;
        QStringList ringless;
        if (navigation == QLatin1String("create workspace") || navigation == QLatin1String("retry after a failure")) {
            const bool setup = navigation == QLatin1String("create workspace");
            QVERIFY(w.loadWith(
                [&](ModelHarness &harness) -> KavloAppModel & {
                    if (setup)
                        harness.workspaces->answerNoWorkspaces = true;
                    else
                        harness.auth->holds.held.insert(QStringLiteral("restoreSession"));
                    return harness.make();
                },
                QSize(1400, 900)));
            if (setup) {
                QTRY_VERIFY(isShown(w.item(QStringLiteral("workspaceSetupGate"))));
                QVERIFY(tabUntil(
                    w,
                    [&] {
                        return isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("workspaceNameField")));
                    },
                    ringless));
                QVERIFY(w.type(QStringLiteral("Harbor")));
                w.ready.harness.workspaces->answerNoWorkspaces = false;
                QVERIFY(tabUntil(
                    w, [&] { return focusedName(w) == QLatin1String("createWorkspaceButton"); }, ringless));
            } else {
                auto held = w.ready.harness.auth->holds.next(QStringLiteral("restoreSession"));
                QVERIFY(held);
                held->fail(KavloError(QStringLiteral("The saved session could not be read.")));
                w.settle();
                QTRY_VERIFY(isShown(w.item(QStringLiteral("failureGate"))));
                w.ready.harness.auth->holds.held.remove(QStringLiteral("restoreSession"));
                QVERIFY(tabUntil(
                    w, [&] { return focusedName(w) == QLatin1String("retryButton"); }, ringless));
            }
            QVERIFY(w.key(Qt::Key_Space));
        } else {
            QVERIFY(w.load(QSize(1400, 900)));
            KavloAppModel &model = w.model();
            if (navigation == QLatin1String("dashboard row")) {
                QTRY_VERIFY(isShown(w.item(QStringLiteral("queuedTasks"))));
                QVERIFY(tabUntil(
                    w, [&] { return isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("queuedTasks"))); },
                    ringless));
                QVERIFY(w.key(Qt::Key_Return));
            } else if (navigation == QLatin1String("escape from new task")) {
                model.selectConversation(firstChannel(model).id());
                w.settle(1s);
                QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
                QVERIFY(tabUntil(
                    w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
                QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
                QTRY_VERIFY(isShown(w.item(QStringLiteral("taskEditorSheet"))));
                QTRY_VERIFY(frontOverlay(w.window()));
                QVERIFY(w.key(Qt::Key_Escape));
                QTRY_VERIFY(!frontOverlay(w.window()));
            } else {
                QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
                QTRY_VERIFY(
                    w.item(QStringLiteral("searchInput")) && w.item(QStringLiteral("searchInput"))->hasActiveFocus());
                QVERIFY(w.type(QStringLiteral("e")));
                w.settle(1s);
                QTRY_VERIFY(!findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow")).isEmpty());
                QVERIFY(w.key(Qt::Key_Down));
                QVERIFY(w.key(Qt::Key_Return));
                w.settle(1s);
                QTRY_VERIFY(!frontOverlay(w.window()));
            }
        }
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("currentScreen"))));
        QTRY_VERIFY2(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("currentScreen"))),
            qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        w.shoot(
            QStringLiteral("keyboard-navigated-") + QString(navigation).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Tab goes on from there, inside the screen or to what follows it, never from the toolbar's start
        // (but from the window's last stop, a conversation's composer a search result opened, it wraps
        // there as every last stop does: Shift+Tab from there comes back).
        QQuickItem *before = w.window()->activeFocusItem();
        QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY(w.window()->activeFocusItem() != before);
        if (isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("toolbar-presentSearch")))) {
            QVERIFY2(before->objectName() == QLatin1String("composerField"),
                qPrintable(QStringLiteral("Tab from %1 started over at %2")
                               .arg(describe(before), describe(w.window()->activeFocusItem()))));
            QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
            QCOMPARE(w.window()->activeFocusItem(), before);
        }
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // Every navigation that opens a task or a message puts the keys on that very item, with the ring,
    // scrolled into view, in each layout of the tasks screen and at both sizes: Return on a dashboard
    // row (onto the board), a notification opened from the bell's popover over the tasks screen (the
    // calendar), a search result (the list), a push route while the keys rest on the tasks screen, a
    // conversation's related task (the board again) and a task's source message (the timeline). Done
    // tasks due before the others fill the list and the calendar, so the rows opened lie below their
    // fold; at either size the board's lanes run past its right edge.
    void theKeysLandOnWhatANavigationOpened_data() { addWindowSizeRows(); }
    void theKeysLandOnWhatANavigationOpened()
    {
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.loadWith(
            [](ModelHarness &harness) -> KavloAppModel & {
                for (int day = 3; day <= 14; ++day)
                    harness.store->createTask(TaskDraft(Seed::kavloWorkspaceID, Seed::launchProjectID,
                        QStringLiteral("Archived step %1").arg(day), QString(), std::nullopt,
                        harness.clock->now() - std::chrono::hours(24 * day), TaskPriority::low, TaskStatus::done, {},
                        std::nullopt, std::nullopt));
                return harness.make();
            },
            size));
        OverlayEscapeWatch watch(w.window());
        KavloAppModel &model = w.model();
        TasksController *tasks = model.tasksController();
        const auto taskNamed = [&](const QString &title) {
            for (const Task &task : tasks->tasks()) {
                if (task.title == title)
                    return task.id();
            }
            return QUuid();
        };
        QStringList ringless;

        // The dashboard's priority queue, from the keys: Return on the row of "Polish task inspector"
        // shows the tasks screen's board with the keys on that task's card.
        const QUuid polish = taskNamed(QStringLiteral("Polish task inspector"));
        QVERIFY(!polish.isNull());
        QQuickItem *queue = nullptr;
        QTRY_VERIFY(isShown(queue = w.item(QStringLiteral("queuedTasks"))));
        QVERIFY(tabUntil(
            w, [&] { return isWithin(w.window()->activeFocusItem(), queue); }, ringless));
        const auto markedQueueRow = [&] {
            const QVariantList rows = queue->property("rows").toList();
            return rows.value(queue->property("currentIndex").toInt()).toMap().value(QStringLiteral("id")).toString();
        };
        for (int press = 0; press < 8 && QUuid::fromString(markedQueueRow()) != polish; ++press)
            QVERIFY(w.key(Qt::Key_Down));
        QCOMPARE(QUuid::fromString(markedQueueRow()), polish);
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_COMPARE(tasks->selectedTaskID(), polish);
        QString wrong = keysLandOnTask(w, QStringLiteral("board"), polish);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("a dashboard row: ") + wrong));
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-opened-from-the-dashboard"));

        // Over the tasks screen, now in its calendar: "Task assigned" opened from the bell's popover.
        tasks->setTaskViewModeRawValue(QStringLiteral("calendar"));
        w.settle();
        QQuickItem *bell = w.item(QStringLiteral("toolbar-toggleNotifications"));
        QVERIFY(bell);
        bell->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_Space));
        QQuickItem *popover = nullptr;
        QTRY_VERIFY((popover = w.item(QStringLiteral("notificationsPopover")))
            && isWithin(w.window()->activeFocusItem(), popover));
        const auto onAssigned = [&] {
            const QQuickItem *focused = w.window()->activeFocusItem();
            return focused && focused->objectName() == QLatin1String("notificationRow")
                && focused->property("title").toString() == QLatin1String("Task assigned");
        };
        QVERIFY(tabUntil(w, onAssigned, ringless));
        const QList<NotificationItem> &notifications = model.workspaceNotifications()->list()->values();
        const auto assigned = std::find_if(notifications.cbegin(), notifications.cend(),
            [](const NotificationItem &item) { return item.title == QLatin1String("Task assigned"); });
        QVERIFY(assigned != notifications.cend() && assigned->destination.taskID());
        const QUuid assignedTask = *assigned->destination.taskID();
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("notificationsPopover"))));
        QTRY_COMPARE(tasks->selectedTaskID(), assignedTask);
        wrong = keysLandOnTask(w, QStringLiteral("calendar"), assignedTask);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("a notification: ") + wrong));
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-opened-from-a-notification"));

        // From the dashboard, with the tasks in their list: a task found by the search.
        model.navigateToDashboard();
        tasks->setTaskViewModeRawValue(QStringLiteral("list"));
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("dashboardPage"))));
        const QUuid invite = taskNamed(QStringLiteral("Invite the first five pilot teams"));
        QVERIFY(!invite.isNull());
        QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
        QTRY_VERIFY(w.item(QStringLiteral("searchInput")) && w.item(QStringLiteral("searchInput"))->hasActiveFocus());
        QVERIFY(w.type(QStringLiteral("Invite the first")));
        w.settle(1s);
        QAbstractItemModel *results = model.workspaceSearch()->searchResults();
        int resultRow = -1;
        QTRY_VERIFY([&] {
            for (int row = 0; row < results->rowCount(); ++row) {
                if (QUuid::fromString(rowText(results, row, "destinationID")) == invite)
                    resultRow = row;
            }
            return resultRow >= 0
                && findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow")).size()
                == results->rowCount();
        }());
        QVERIFY(w.waitStill(w.item(QStringLiteral("searchResultsList"))));
        for (int press = 0; press <= resultRow; ++press)
            QVERIFY(w.key(Qt::Key_Down));
        QCOMPARE(w.item(QStringLiteral("searchResultsList"))->property("markedRow").toInt(), resultRow);
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_VERIFY(!frontOverlay(w.window()));
        QTRY_COMPARE(tasks->selectedTaskID(), invite);
        wrong = keysLandOnTask(w, QStringLiteral("list"), invite);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("a search result: ") + wrong));

        // A push route to another task while the keys rest on the list: they follow to its row.
        // (With motion off every animation the route starts lasts no time at all, and Qt's animation
        // timer may then stop, once, a driver it has already stopped, and say so, depending on which
        // animations ran before; with the program's own durations it never does.)
        const ToleratedQtWarning driverStopped(
            QStringLiteral("QUnifiedTimer::stopAnimationDriver: driver is not running"));
        model.notificationRouting().handleIncomingRemoteNotificationPayload({ { QStringLiteral("kavlo"),
            QVariantMap { { QStringLiteral("workspace_id"), lowercaseUUIDString(Seed::kavloWorkspaceID) },
                { QStringLiteral("kind"), QStringLiteral("task") },
                { QStringLiteral("task_id"), lowercaseUUIDString(polish) } } } });
        w.settle();
        QTRY_COMPARE(tasks->selectedTaskID(), polish);
        wrong = keysLandOnTask(w, QStringLiteral("list"), polish);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("a push route: ") + wrong));

        // A conversation's related task, from its header's button, onto the board.
        tasks->setTaskViewModeRawValue(QStringLiteral("board"));
        model.selectConversation(Seed::designConversationID);
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QQuickItem *related = nullptr;
        QTRY_VERIFY(isShown(related = w.item(QStringLiteral("headerAction_openRelatedTask"))));
        auto *chatModel = w.item(QStringLiteral("chatView"))->property("chatModel").value<QObject *>();
        QVERIFY(chatModel);
        const QUuid relatedTask = QUuid::fromString(chatModel->property("relatedTaskID").toString());
        QVERIFY(!relatedTask.isNull());
        related->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_COMPARE(tasks->selectedTaskID(), relatedTask);
        wrong = keysLandOnTask(w, QStringLiteral("board"), relatedTask);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("a related task: ") + wrong));

        // That task's source message, from the inspector: the timeline's key row is that message.
        const std::optional<Task> withSource = tasks->task(relatedTask);
        QVERIFY(withSource && withSource->sourceMessageID);
        QQuickItem *source = nullptr;
        QTRY_VERIFY(isShown(source = w.item(QStringLiteral("openSourceThread"))));
        source->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QTRY_VERIFY2(focusedName(w) == QLatin1String("timelineKeys")
                && QUuid::fromString(keyMessageID(w)) == *withSource->sourceMessageID,
            qPrintable(describe(w.window()->activeFocusItem()) + QStringLiteral(" on ") + keyMessageID(w)));
        QVERIFY(w.waitForFrame());
        QVERIFY(ringOnFocus(w));
        QQuickItem *keyRow = nullptr;
        for (QQuickItem *bubble :
            findAllShown(w.item(QStringLiteral("timelineList")), QStringLiteral("messageBubble"))) {
            if (QQuickItem *row = messageRowOf(bubble); row && row->property("isKeyRow").toBool())
                keyRow = row;
        }
        QVERIFY(keyRow);
        QTRY_VERIFY(wholeInView(keyRow));

        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
    }

    // An action from the keys that leads to another place lands them there, heard there alone, drawn with
    // the ring, and they stay there while the model's later work runs: a task made with Ctrl+Shift+T
    // from the settings or the dashboard, on the new task's card of the board; a conversation's related
    // task opened from the keys while the tasks show as a calendar (chosen from the view tabs), on its
    // row, never then on New Task (also reached by the keys alone, through the sidebar); the workspace
    // archived from its administration, on the Workspace picker, heard on nothing before it (the
    // settings' Choose photo); a conversation marked among the search's results, drawn with the one
    // ring, on its composer, where a second Return opens no thread. A second Return 0.3 s later changes
    // no data. At both sizes.
    void anActionThatLeadsElsewhereLandsTheKeysThere_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QSize>("size");
        for (const char *action : { "new task from the settings", "new task from the dashboard",
                 "related task in the calendar", "related task in the calendar, by the keys alone",
                 "workspace archived", "a conversation from the search" }) {
            for (const QSize size : { QSize(1400, 900), QSize(1180, 760) })
                QTest::addRow("%s, %dx%d", action, size.width(), size.height()) << QString::fromLatin1(action) << size;
        }
    }
    void anActionThatLeadsElsewhereLandsTheKeysThere()
    {
        QFETCH(QString, action);
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        ReaderInProcess reader;
        QVERIFY(reader.isListening());
        KavloAppModel &model = w.model();
        TasksController *tasks = model.tasksController();
        QStringList ringless;
        // Where the keys are to land: "" when they are there, else what is wrong.
        std::function<QString()> landing;
        if (action.startsWith(QLatin1String("new task"))) {
            const bool fromSettings = action.endsWith(QLatin1String("settings"));
            tasks->setTaskViewModeRawValue(QStringLiteral("board"));
            if (fromSettings)
                model.navigateToSettings();
            else
                model.navigateToDashboard();
            w.settle(1s);
            QTRY_VERIFY(
                isShown(w.item(fromSettings ? QStringLiteral("settingsView") : QStringLiteral("dashboardScreen"))));
            QTRY_VERIFY(w.window()->activeFocusItem() && isShown(w.window()->activeFocusItem()));
            QVERIFY(w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
            QTRY_VERIFY(isShown(w.item(QStringLiteral("taskEditorSheet"))));
            QTRY_VERIFY(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("taskEditorSheet"))));
            QVERIFY(w.type(QStringLiteral("Made from elsewhere")));
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == QLatin1String("taskEditorSave"); }, ringless));
            landing = [&] {
                const QList<Task> &all = tasks->tasks();
                const auto made = std::find_if(all.cbegin(), all.cend(),
                    [](const Task &task) { return task.title == QLatin1String("Made from elsewhere"); });
                return made == all.cend() ? QStringLiteral("no task made")
                                          : keysLandOnTask(w, QStringLiteral("board"), made->id());
            };
        } else if (action == QLatin1String("related task in the calendar")) {
            model.navigateToTasks();
            w.settle(1s);
            QQuickItem *modes = nullptr;
            QTRY_VERIFY(isShown(modes = w.item(QStringLiteral("taskViewModePicker"))));
            QVERIFY(tabUntil(
                w, [&] { return isWithin(w.window()->activeFocusItem(), modes); }, ringless));
            for (int press = 0; press < 3 && tasks->taskViewModeRawValue() != QLatin1String("calendar"); ++press) {
                QVERIFY(w.key(Qt::Key_Right));
                QVERIFY(w.key(Qt::Key_Space));
                w.settle();
            }
            QTRY_COMPARE(tasks->taskViewModeRawValue(), QStringLiteral("calendar"));
            QQuickItem *row = nullptr;
            QTRY_VERIFY(isShown(row = w.item(QStringLiteral("conversationRow-")
                                    + Seed::designConversationID.toString(QUuid::WithoutBraces))));
            row->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(w.key(Qt::Key_Return));
            QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
            w.settle(1s);
            QQuickItem *related = nullptr;
            QTRY_VERIFY(isShown(related = w.item(QStringLiteral("headerAction_openRelatedTask"))));
            QVERIFY(tabUntil(
                w, [&] { return w.window()->activeFocusItem() == related; }, ringless));
            auto *chatModel = w.item(QStringLiteral("chatView"))->property("chatModel").value<QObject *>();
            QVERIFY(chatModel);
            const QUuid relatedTask = QUuid::fromString(chatModel->property("relatedTaskID").toString());
            QVERIFY(!relatedTask.isNull());
            landing = [&w, relatedTask] { return keysLandOnTask(w, QStringLiteral("calendar"), relatedTask); };
        } else if (action == QLatin1String("related task in the calendar, by the keys alone")) {
            // As a person goes there: Tasks, the view's tabs, Calendar with Space, Shift+Tab back into the
            // sidebar, Down to design-review, Return, Tab to the conversation's "Open related task".
            model.navigateToTasks();
            w.settle(1s);
            QQuickItem *modes = nullptr;
            QTRY_VERIFY(isShown(modes = w.item(QStringLiteral("taskViewModePicker"))));
            QVERIFY(tabUntil(
                w, [&] { return isWithin(w.window()->activeFocusItem(), modes); }, ringless));
            for (int press = 0; press < 3 && tasks->taskViewModeRawValue() != QLatin1String("calendar"); ++press) {
                QVERIFY(w.key(Qt::Key_Right));
                QVERIFY(w.key(Qt::Key_Space));
                w.settle();
            }
            QTRY_COMPARE(tasks->taskViewModeRawValue(), QStringLiteral("calendar"));
            QVERIFY(tabUntil(
                w, [&] { return isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("sidebar"))); }, ringless,
                false));
            const QString design
                = QStringLiteral("conversationRow-") + Seed::designConversationID.toString(QUuid::WithoutBraces);
            for (int press = 0; press < 40 && focusedName(w) != design; ++press)
                QVERIFY(w.key(Qt::Key_Down));
            QCOMPARE(focusedName(w), design);
            QVERIFY(w.key(Qt::Key_Return));
            QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
            w.settle(1s);
            QQuickItem *related = nullptr;
            QTRY_VERIFY(isShown(related = w.item(QStringLiteral("headerAction_openRelatedTask"))));
            QVERIFY(tabUntil(
                w, [&] { return w.window()->activeFocusItem() == related; }, ringless));
            auto *chatModel = w.item(QStringLiteral("chatView"))->property("chatModel").value<QObject *>();
            QVERIFY(chatModel);
            const QUuid relatedTask = QUuid::fromString(chatModel->property("relatedTaskID").toString());
            QVERIFY(!relatedTask.isNull());
            landing = [&w, relatedTask] { return keysLandOnTask(w, QStringLiteral("calendar"), relatedTask); };
        } else if (action == QLatin1String("a conversation from the search")) {
            // Marked with the arrows among the results, as a person picks it: the search field keeps the
            // keys, and the marked row, which stands for it, draws the one ring. Opened, the conversation
            // takes the keys on its composer, where a second Return sends nothing (its last message's row
            // would open a thread no one asked for).
            model.navigateToDashboard();
            w.settle(1s);
            QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
            QTRY_VERIFY(
                w.item(QStringLiteral("searchInput")) && w.item(QStringLiteral("searchInput"))->hasActiveFocus());
            QVERIFY(w.type(QStringLiteral("shell")));
            w.settle(1s);
            QAbstractItemModel *results = model.workspaceSearch()->searchResults();
            int resultRow = -1;
            QTRY_VERIFY([&] {
                for (int row = 0; row < results->rowCount() && resultRow < 0; ++row) {
                    if (rowText(results, row, "kind") == QLatin1String("conversation")
                        && QUuid::fromString(rowText(results, row, "destinationID")) == Seed::designConversationID)
                        resultRow = row;
                }
                return resultRow >= 0
                    && findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow")).size()
                    == results->rowCount();
            }());
            QVERIFY(w.waitStill(w.item(QStringLiteral("searchResultsList"))));
            for (int press = 0; press <= resultRow; ++press)
                QVERIFY(w.key(Qt::Key_Down));
            QCOMPARE(w.item(QStringLiteral("searchResultsList"))->property("markedRow").toInt(), resultRow);
            QVERIFY(w.waitForFrame());
            const QList<QQuickItem *> rings = ringsShownIn(w.window()->contentItem());
            QStringList drawn;
            for (QQuickItem *ring : rings)
                drawn.append(describe(ring->parentItem()));
            QQuickItem *marked = nullptr;
            for (QQuickItem *row : findAllShown(w.window()->contentItem(), QStringLiteral("searchResultRow"))) {
                if (isShown(findItem(row, QStringLiteral("searchResultMark"))))
                    marked = row;
            }
            QVERIFY2(rings.size() == 1 && isWithin(rings.constFirst(), marked),
                qPrintable(QStringLiteral("a marked result, rings drawn on: ") + drawn.join(QStringLiteral(", "))));
            QVERIFY2(ringOnFocus(w), qPrintable(ringFault(w)));
            landing = [&] {
                QString wrong;
                waitUntil([&] {
                    wrong = focusedName(w) == QLatin1String("composerField")
                            && model.selection() == SidebarSelection::conversation(Seed::designConversationID)
                        ? QString()
                        : QStringLiteral("the keys rest on ") + describe(w.window()->activeFocusItem());
                    return wrong.isEmpty();
                });
                if (wrong.isEmpty() && model.chat().activeThreadRootMessageID())
                    wrong = QStringLiteral("a thread is open");
                return wrong;
            };
        } else {
            QVERIFY(openPlace(w, actionPlace(QStringLiteral("administration"))));
            QQuickItem *archive = w.item(QStringLiteral("archiveWorkspaceButton"));
            QVERIFY(isShown(archive));
            archive->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(w.waitForFrame());
            landing = [&] {
                QString wrong;
                waitUntil([&] {
                    wrong = focusedName(w) == QLatin1String("workspacePicker")
                        ? QString()
                        : QStringLiteral("the keys rest on ") + describe(w.window()->activeFocusItem());
                    return wrong.isEmpty();
                });
                return wrong;
            };
        }
        reader.clear();
        QVERIFY(w.key(Qt::Key_Return));
        letTimePass(w, 300ms);
        const QString wrong = landing();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QStringList faults = pressAgain(w, reader, action, false);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        const QString still = landing();
        QVERIFY2(still.isEmpty(), qPrintable(QStringLiteral("8 s later: ") + still));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // Keys handed to the calendar in the turn the control that held them goes, as the Calendar's related
    // task hands them when the conversation its "Open related task" stood in is torn down in the same
    // frame as the tasks screen takes them: the calendar passes them on to its current day, which is no
    // stop of its own, and they stay on the calendar, on the selected task's row, heard there alone; the
    // rule must not take them for lost and move them on to the stop nearest the control that went.
    void keysHandedToTheCalendarAsTheirControlGoesStayThere_data() { addWindowSizeRows(); }
    void keysHandedToTheCalendarAsTheirControlGoesStayThere()
    {
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        ReaderInProcess reader;
        QVERIFY(reader.isListening());
        QVERIFY(onTasksWithASelectedTask(w));
        TasksController *tasks = w.model().tasksController();
        tasks->setTaskViewModeRawValue(QStringLiteral("calendar"));
        w.settle(1s);
        const QUuid selected = tasks->selectedTaskID().value_or(QUuid());
        QVERIFY(!selected.isNull());
        QQuickItem *calendar = nullptr;
        QTRY_VERIFY(isShown(calendar = w.item(QStringLiteral("tasksCalendarLayout"))));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("taskCalendarRow"))));
        QPointer<QQuickItem> control;
        QTRY_VERIFY(isShown(control = w.item(QStringLiteral("inspectorEditInSheet"))));
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return w.window()->activeFocusItem() == control; }, ringless));
        QVERIFY(w.waitForFrame());
        reader.clear();
        // As a screen a navigation showed takes them: by code, the ring following how the user works.
        control->setVisible(false);
        calendar->forceActiveFocus(Qt::OtherFocusReason);
        KavloFocusVisibility::instance()->followLastPress();
        // Frames enough for the rule to have moved keys it took for lost (it waits two for what hands
        // them on by itself).
        letTimePass(w, 300ms);
        for (int frame = 0; frame < 4; ++frame)
            QVERIFY(w.waitForFrame());
        const QString wrong
            = keysAwayFromTask(w, QStringLiteral("tasksCalendarLayout"), QStringLiteral("taskCalendarRow"), selected);
        const QStringList heard = heardElsewhere(reader.told(), calendar, QStringLiteral("handed to the calendar"));
        if (control)
            control->setVisible(true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY2(heard.isEmpty(), qPrintable(heard.join(QLatin1Char('\n'))));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // What a message's menu opened from the keys (the task editor, seeded from the message) gives the
    // keys back, as it closes by Escape or Cancel, to the message the menu was opened on, with its
    // ring, heard there alone, and they stay there; a search opened and closed after that gives them
    // back there too. (The menu itself closed on the way, leaving them to wait unheard for the editor.)
    void whatAMessageMenuOpenedGivesTheKeysBackToTheMessage_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel") << false;
    }
    void whatAMessageMenuOpenedGivesTheKeysBackToTheMessage()
    {
        QFETCH(bool, byEscape);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        ReaderInProcess reader;
        QVERIFY(reader.isListening());
        KavloAppModel &model = w.model();
        model.selectConversation(Seed::designConversationID);
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QTRY_VERIFY(keysOnAMessageWhere(w, "canThreadReply"));
        const QString message = keyMessageID(w);
        QVERIFY(!message.isEmpty());
        QVERIFY(w.key(Qt::Key_F10, Qt::ShiftModifier));
        const QString entry = QStringLiteral("menuEntry_Create task from message");
        QTRY_VERIFY(isShown(w.item(entry)));
        for (int press = 0; press < 4 && focusedName(w) != entry; ++press)
            QVERIFY(w.key(Qt::Key_Down));
        QCOMPARE(focusedName(w), entry);
        QVERIFY(w.key(Qt::Key_Return));
        QQuickItem *sheet = nullptr;
        QTRY_VERIFY(isShown(sheet = w.item(QStringLiteral("taskEditorSheet"))));
        QTRY_VERIFY(isWithin(w.window()->activeFocusItem(), sheet));
        QStringList ringless;
        if (!byEscape) {
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == QLatin1String("taskEditorCancel"); }, ringless));
        }
        const auto onTheMessage = [&] {
            return focusedName(w) == QLatin1String("timelineKeys") && keyMessageID(w) == message
                && !KavloModal::frontmostLayerOf(w.window());
        };
        reader.clear();
        QVERIFY(w.key(byEscape ? Qt::Key_Escape : Qt::Key_Return));
        QVERIFY2(waitUntil([&] {
            w.settle();
            return onTheMessage();
        }),
            qPrintable(QStringLiteral("the keys rest on ") + describe(w.window()->activeFocusItem())));
        QVERIFY(!model.tasksController()->isTaskEditorSheetPresented());
        QVERIFY(w.waitForFrame());
        QVERIFY2(ringOnFocus(w), qPrintable(ringFault(w)));
        letTimePass(w, 8s);
        QStringList faults = heardElsewhere(reader.told(), w.window()->activeFocusItem(), QStringLiteral("closed"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(onTheMessage(),
            qPrintable(QStringLiteral("8 s later the keys rest on ") + describe(w.window()->activeFocusItem())));
        // The search, opened and closed, gives them back where it found them.
        QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
        QTRY_VERIFY(w.item(QStringLiteral("searchInput")) && w.item(QStringLiteral("searchInput"))->hasActiveFocus());
        QVERIFY(w.key(Qt::Key_Escape));
        QVERIFY2(waitUntil([&] {
            w.settle();
            return onTheMessage();
        }),
            qPrintable(QStringLiteral("after the search the keys rest on ") + describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY2(ringOnFocus(w), qPrintable(ringFault(w)));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // A control that adds a line to fill hands the keys to the line's field, with the ring: Add in the
    // task editor (the sheet's, then the inspector's inline one) to the new subtask's title, New
    // Project to the new project's name. What is typed next goes there, a Space among it: it adds no
    // second subtask.
    void addingALineGivesTheKeysToItsField()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        TasksController *tasks = w.model().tasksController();
        QStringList ringless;
        for (const QString &editor : { QStringLiteral("sheet"), QStringLiteral("inline") }) {
            const QByteArray where = editor.toUtf8();
            if (editor == QLatin1String("sheet")) {
                QVERIFY(open(w, openerFor(QStringLiteral("new task"))));
            } else {
                QVERIFY(closeAll(w));
                QQuickItem *edit = nullptr;
                QTRY_VERIFY(isShown(edit = w.item(QStringLiteral("inspectorEdit"))));
                edit->forceActiveFocus(Qt::TabFocusReason);
                QVERIFY(w.key(Qt::Key_Space));
                QTRY_VERIFY(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("inspectorEditorForm"))));
            }
            QVERIFY2(tabUntil(
                         w, [&] { return focusedName(w) == QLatin1String("addSubtask"); }, ringless),
                where.constData());
            const qsizetype lines = tasks->taskEditorDraft().subtasks.size();
            QVERIFY(w.key(Qt::Key_Space));
            QTRY_COMPARE(tasks->taskEditorDraft().subtasks.size(), lines + 1);
            const QString added = uppercaseUUIDString(tasks->taskEditorDraft().subtasks.constLast().id);
            const auto inAddedLine = [&] {
                for (QQuickItem *it = w.window()->activeFocusItem(); it; it = it->parentItem()) {
                    if (it->objectName() == QLatin1String("taskEditorSubtask"))
                        return it->property("subtaskID").toString() == added;
                }
                return false;
            };
            QTRY_VERIFY2(inAddedLine() && w.window()->activeFocusItem()->inherits("QQuickTextInput"),
                qPrintable(editor + QStringLiteral(": the keys are on ") + describe(w.window()->activeFocusItem())));
            QVERIFY(w.waitForFrame());
            QVERIFY2(ringOnFocus(w), where.constData());
            if (editor == QLatin1String("sheet"))
                w.shoot(QStringLiteral("keyboard-subtask-added"));
            QVERIFY(w.type(QStringLiteral("Check the ring")));
            QTRY_COMPARE(tasks->taskEditorDraft().subtasks.constLast().title, QStringLiteral("Check the ring"));
            QCOMPARE(tasks->taskEditorDraft().subtasks.size(), lines + 1);
        }

        QVERIFY(closeAll(w));
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("inspectorEditorForm"))));
        QVERIFY(open(w, openerFor(QStringLiteral("projects"))));
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("newProjectButton"); }, ringless));
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY2(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("projectNameField"))),
            qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY(ringOnFocus(w));
        QVERIFY(w.type(QStringLiteral("Pilot launch")));
        QTRY_COMPARE(tasks->projectEditorDraft().name, QStringLiteral("Pilot launch"));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }

    // A layer with nothing that acts still shows where the keys are and keeps them: the menu of a file
    // still syncing (its two entries disabled) opened with Shift+F10, and the empty notifications
    // popover opened from the bell. The keys stand on something inside the layer, with the ring; the
    // arrows and Tab keep them there, and no key reaches the page behind.
    void aLayerWithNothingToActOnShowsWhereTheKeysAre_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::newRow("menu with disabled entries") << QStringLiteral("menu with disabled entries");
        QTest::newRow("empty popover") << QStringLiteral("empty popover");
    }
    void aLayerWithNothingToActOnShowsWhereTheKeysAre()
    {
        QFETCH(QString, layer);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QStringList ringless;
        QQuickItem *front = nullptr;
        if (layer == QLatin1String("empty popover")) {
            w.model().workspaceNotifications()->install({});
            w.settle();
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == QLatin1String("toolbar-toggleNotifications"); }, ringless));
            QVERIFY(w.key(Qt::Key_Space));
            QTRY_VERIFY(front = w.item(QStringLiteral("notificationsPopover")));
        } else {
            QVERIFY(openAChannelWithAFile(w));
            QAbstractItemModel *rows = w.model().timelineRows();
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
            QVERIFY(keyRowTo(w, rows, [&](int row) {
                return !rows->data(rows->index(row, 0), rows->roleNames().key("attachments")).toList().isEmpty();
            }));
            QVERIFY(w.key(Qt::Key_Tab));
            QCOMPARE(focusedName(w), QStringLiteral("attachmentButton"));
            QVERIFY(!w.window()->activeFocusItem()->property("canOpen").toBool());
            QVERIFY(w.key(Qt::Key_F10, Qt::ShiftModifier));
            QTRY_COMPARE(menuEntriesShown(w), QStringList({ QStringLiteral("Open-"), QStringLiteral("Download-") }));
            front = w.item(QStringLiteral("menuEntry_Open"))->parentItem();
        }
        QVERIFY(front);
        QTRY_VERIFY2(
            isWithin(w.window()->activeFocusItem(), front), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        w.shoot(
            QStringLiteral("keyboard-nothing-to-act-") + QString(layer).replace(QLatin1Char(' '), QLatin1Char('-')));
        for (const Qt::Key key : { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Space }) {
            KeyOutside outside(w.window(), front, key);
            QVERIFY(w.key(key));
            // A barrier: the frame after the key.
            QVERIFY(w.waitForFrame());
            QVERIFY2(outside.deliveries().isEmpty(), qPrintable(outside.deliveries().join(QLatin1Char('\n'))));
            QVERIFY2(
                isWithin(w.window()->activeFocusItem(), front), qPrintable(describe(w.window()->activeFocusItem())));
            QVERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        }
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(!isShown(front));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }
    // A layer opened from the keys gives its first control the keys, with the ring, the first time it
    // opens (a popover or sheet whose document and rows are built as it shows) and every time after,
    // whatever control had them when it last closed.
    void aLayerOpensWithTheRingOnItsFirstControl_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::newRow("notifications") << QStringLiteral("notifications");
        QTest::newRow("new direct message") << QStringLiteral("new direct message");
        QTest::newRow("new channel") << QStringLiteral("new channel");
        QTest::newRow("search") << QStringLiteral("search");
        QTest::newRow("delete confirmation") << QStringLiteral("delete confirmation");
        QTest::newRow("projects") << QStringLiteral("projects");
    }
    void aLayerOpensWithTheRingOnItsFirstControl()
    {
        QFETCH(QString, layer);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        const bool overTasks = layer == QLatin1String("delete confirmation") || layer == QLatin1String("projects");
        if (overTasks)
            QVERIFY(onTasksWithASelectedTask(w));
        // Brought up from the keys: the control that opens it holds them, and a key acts on it.
        const auto openFromTheKeys = [&] {
            if (layer == QLatin1String("notifications") || overTasks) {
                const QString opener = layer == QLatin1String("notifications")
                    ? QStringLiteral("toolbar-toggleNotifications")
                    : layer == QLatin1String("projects") ? QStringLiteral("projectsAction")
                                                         : QStringLiteral("inspectorDelete");
                QQuickItem *control = nullptr;
                if (!waitUntil([&] { return isShown(control = w.item(opener)); }))
                    return false;
                control->forceActiveFocus(Qt::TabFocusReason);
                return w.key(Qt::Key_Space);
            }
            if (layer == QLatin1String("new direct message"))
                return w.key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            if (layer == QLatin1String("new channel"))
                return w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            return w.key(Qt::Key_K, Qt::ControlModifier);
        };
        for (int opening = 0; opening < 2; ++opening) {
            const QByteArray where = (layer + QStringLiteral(", opening %1").arg(opening + 1)).toUtf8();
            QVERIFY2(openFromTheKeys(), where.constData());
            QQuickItem *front = nullptr;
            QQuickItem *first = nullptr;
            QTRY_VERIFY2((front = frontOverlay(w.window())) && (first = KavloModal::nextTabStopIn(front, nullptr, true))
                    && w.window()->activeFocusItem() == first,
                (where + " - the focus is on " + describe(w.window()->activeFocusItem()).toUtf8()).constData());
            QVERIFY(w.waitForFrame());
            QVERIFY2(ringOnFocus(w), where.constData());
            if (opening == 0)
                w.shoot(QStringLiteral("keyboard-first-control-%1")
                            .arg(QString(layer).replace(QLatin1Char(' '), QLatin1Char('-'))));
            // Another control has the keys as it closes.
            QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
            QVERIFY2(w.window()->activeFocusItem() != first, where.constData());
            QVERIFY(closeAll(w));
        }
    }

    // A message's file is the key row's tab stop after the list, with the ring. Space and Return do
    // what a click does (nothing, for a file still syncing, as the preview's are); the Menu key and
    // Shift+F10 open the file's own menu, Open and Download, as a right click on it does, and the
    // keys come back to the file when it closes.
    void aMessageFileIsReachedAndWorkedFromTheKeys_data()
    {
        QTest::addColumn<int>("menuKey");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void aMessageFileIsReachedAndWorkedFromTheKeys()
    {
        QFETCH(int, menuKey);
        QFETCH(int, modifiers);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        OverlayEscapeWatch watch(w.window());
        QVERIFY(openAChannelWithAFile(w));
        QAbstractItemModel *rows = w.model().timelineRows();
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
        QVERIFY(keyRowTo(w, rows, [&](int row) {
            return !rows->data(rows->index(row, 0), rows->roleNames().key("attachments")).toList().isEmpty();
        }));
        const QString message = keyMessageID(w);
        QVERIFY(w.key(Qt::Key_Tab));
        QCOMPARE(focusedName(w), QStringLiteral("attachmentButton"));
        QQuickItem *file = w.window()->activeFocusItem();
        QVERIFY(ringOnFocus(w));
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-message-file-focused"));
        const bool stored = file->property("canOpen").toBool();

        // A click's work: a stored file downloads (its toast says so); one still syncing does nothing.
        for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
            QVERIFY(w.key(key));
            w.settle(1s);
            QVERIFY(w.waitForFrame());
            QCOMPARE(w.window()->activeFocusItem(), file);
            QVERIFY(menuEntriesShown(w).isEmpty());
            QCOMPARE(bool(w.model().toasts()->toast()), stored);
            QVERIFY(!w.model().chat().activeThreadRootMessageID());
        }

        const QStringList fileMenu { stored ? QStringLiteral("Open+") : QStringLiteral("Open-"),
            stored ? QStringLiteral("Download+") : QStringLiteral("Download-") };
        QVERIFY(w.key(Qt::Key(menuKey), Qt::KeyboardModifiers(modifiers)));
        QTRY_COMPARE(menuEntriesShown(w), fileMenu);
        QVERIFY(w.waitForFrame());
        w.shoot(QStringLiteral("keyboard-message-file-menu"));
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(menuEntriesShown(w).isEmpty());
        QTRY_COMPARE(w.window()->activeFocusItem(), file);
        QVERIFY(ringOnFocus(w));
        QCOMPARE(QUuid::fromString(keyMessageID(w)), QUuid::fromString(message));

        // The mouse opens the same menu on the file, and the message's own beside it.
        QVERIFY(w.click(file, 1, Qt::RightButton));
        QTRY_COMPARE(menuEntriesShown(w), fileMenu);
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(menuEntriesShown(w).isEmpty());
        QQuickItem *bubble = nullptr;
        for (QQuickItem *it = file; it && !bubble; it = it->parentItem())
            bubble = it->objectName() == QLatin1String("attachmentRow")
                ? findItem(it->parentItem(), QStringLiteral("messageBubble"))
                : nullptr;
        QVERIFY(bubble);
        QVERIFY(w.click(bubble, 1, Qt::RightButton));
        QTRY_VERIFY(!menuEntriesShown(w).isEmpty());
        QVERIFY(menuEntriesShown(w) != fileMenu);
        QVERIFY(w.key(Qt::Key_Escape));
        QTRY_VERIFY(menuEntriesShown(w).isEmpty());
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
    }

    // Tab leaves the search field for the panel's close button, with the ring, and comes back; Space
    // on the button closes the search.
    void tabLeavesTheSearchField()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.key(Qt::Key_K, Qt::ControlModifier));
        QQuickItem *input = nullptr;
        QTRY_VERIFY((input = w.item(QStringLiteral("searchInput"))) && input->hasActiveFocus());
        QVERIFY(w.type(QStringLiteral("re")));
        w.settle(1s);
        QVERIFY(w.waitForFrame());
        QVERIFY(w.key(Qt::Key_Tab));
        QCOMPARE(focusedName(w), QStringLiteral("searchCloseButton"));
        QVERIFY(w.waitForFrame());
        QVERIFY(ringOnFocus(w));
        w.shoot(QStringLiteral("keyboard-search-close-focused"));
        QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY(input->hasActiveFocus());
        QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(focusedName(w), QStringLiteral("searchCloseButton"));
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(!w.model().workspaceSearch()->isSearchPresented());
        QTRY_VERIFY(!frontOverlay(w.window()));
        QCOMPARE(w.model().workspaceSearch()->searchQuery(), QString());
    }
    // The class of the faults above, walked: on every screen Tab goes once round the window, each stop
    // shows its ring, none holds the keys, and every button the mouse can use is a stop. In a
    // conversation, each message's own controls (its files, its thread button) follow the list when
    // the message is the key row, and Tab leaves them for the next stop.
    void everyScreenIsWalkedRoundWithTheKeys_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        for (const char *screen :
            { "dashboard", "chat", "chat with a thread", "tasks list", "tasks board", "tasks calendar", "settings" }) {
            QTest::addRow("%s", screen) << QString::fromLatin1(screen) << QSize(1400, 900);
        }
        QTest::newRow("chat with a thread at 1180x760") << QStringLiteral("chat with a thread") << QSize(1180, 760);
        QTest::newRow("tasks board at 1180x760") << QStringLiteral("tasks board") << QSize(1180, 760);
    }
    void everyScreenIsWalkedRoundWithTheKeys()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        OverlayEscapeWatch watch(w.window());
        KavloAppModel &model = w.model();
        QString shownItem = QStringLiteral("dashboardPage");
        if (screen.startsWith(QLatin1String("chat"))) {
            QVERIFY(openAChannelWithAFile(w));
            shownItem = QStringLiteral("chatView");
            if (screen.endsWith(QLatin1String("thread")) || screen.contains(QLatin1String("thread "))) {
                QAbstractItemModel *rows = model.timelineRows();
                for (int row = 0; row < rows->rowCount() && !model.chat().activeThreadRootMessageID(); ++row) {
                    if (rows->data(rows->index(row, 0), rows->roleNames().key("canShowThreadAction")).toBool())
                        model.chat().openThread(
                            rows->data(rows->index(row, 0), rows->roleNames().key("messageID")).toUuid());
                }
                w.settle(1s);
                QTRY_VERIFY(isShown(w.item(QStringLiteral("threadList"))));
            }
        } else if (screen.startsWith(QLatin1String("tasks"))) {
            QVERIFY(onTasksWithASelectedTask(w));
            model.tasksController()->setTaskViewModeRawValue(screen.section(QLatin1Char(' '), 1));
            shownItem = QStringLiteral("tasksView");
        } else if (screen == QLatin1String("settings")) {
            model.navigateToSettings();
            shownItem = QStringLiteral("settingsView");
        }
        w.settle(1s);
        QTRY_VERIFY2(isShown(w.item(shownItem)), qPrintable(shownItem));
        QVERIFY(w.waitForFrame());
        // As a person who arrows through a list without opening what they reach, and goes on: the keys'
        // row of each list of choices left off the current one.
        QVERIFY(leaveKeyRowsOffTheCurrentChoices(w));

        QStringList ringless;
        QStringList trapping;
        QStringList misordered;
        const QList<QQuickItem *> stops = tabRound(w, ringless, trapping, misordered);
        QVERIFY2(trapping.isEmpty(), qPrintable(QStringLiteral("Tab stays on ") + trapping.join(QStringLiteral(", "))));
        QVERIFY2(misordered.isEmpty(), qPrintable(misordered.join(QLatin1Char('\n'))));
        QStringList unreached;
        for (QQuickItem *control : mouseControlsIn(w.window()->contentItem())) {
            if (!stops.contains(control))
                unreached.append(describe(control) + QLatin1Char(' ') + control->property("label").toString()
                    + control->property("accessibilityLabel").toString());
        }
        QVERIFY2(
            unreached.isEmpty(), qPrintable(QStringLiteral("never reached: ") + unreached.join(QStringLiteral(", "))));
        // Backwards the same way round: Shift+Tab from the first stop lands on the last.
        QVERIFY(w.window()->activeFocusItem() == stops.constFirst());
        QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(w.window()->activeFocusItem(), stops.constLast());

        // Each message's own controls, from its list: the files and the thread button of the key row
        // are the stops after the list, and Tab goes on past them.
        for (const QString &keys : { QStringLiteral("timelineKeys"), QStringLiteral("threadKeys") }) {
            if (!screen.startsWith(QLatin1String("chat"))
                || !stops.contains(findAllItems(w.window()->contentItem(), keys).value(0)))
                continue;
            QAbstractItemModel *rows
                = keys == QLatin1String("timelineKeys") ? model.timelineRows() : model.threadRows();
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == keys; }, ringless));
            QVERIFY(w.key(Qt::Key_End));
            QStringList walked;
            for (QString id = keyMessageID(w, keys); !walked.contains(id); id = keyMessageID(w, keys)) {
                walked.append(id);
                QVERIFY(walked.size() <= rows->rowCount() + 1);
                QQuickItem *row = nullptr;
                for (QQuickItem *bubble : findAllShown(w.window()->contentItem(), QStringLiteral("messageBubble"))) {
                    QQuickItem *holder = messageRowOf(bubble);
                    if (holder && holder->property("isKeyRow").toBool()
                        && isWithin(holder,
                            w.item(keys == QLatin1String("timelineKeys") ? QStringLiteral("timelineList")
                                                                         : QStringLiteral("threadList"))))
                        row = holder;
                }
                QVERIFY2(row, qPrintable(id));
                QList<QQuickItem *> expected;
                QList<QQuickItem *> pending { row };
                while (!pending.isEmpty()) {
                    QQuickItem *item = pending.takeFirst();
                    if (isUsableButton(item)
                        || (item->objectName() == QLatin1String("attachmentButton") && isShown(item)))
                        expected.append(item);
                    pending.append(item->childItems());
                }
                QList<QQuickItem *> reached;
                for (int press = 0; press <= expected.size(); ++press) {
                    QVERIFY(w.key(Qt::Key_Tab));
                    QQuickItem *focused = w.window()->activeFocusItem();
                    if (!isWithin(focused, row))
                        break;
                    if (!ringOnFocus(w))
                        ringless.append(describe(focused));
                    reached.append(focused);
                }
                QVERIFY2(
                    !isWithin(w.window()->activeFocusItem(), row), qPrintable(QStringLiteral("Tab stays in ") + id));
                for (QQuickItem *control : expected) {
                    if (!reached.contains(control))
                        unreached.append(describe(control) + QStringLiteral(" of ") + id);
                }
                // Back to the list, and on to the next older message (the same one at the oldest).
                QVERIFY(tabUntil(
                    w, [&] { return focusedName(w) == keys; }, ringless, false, int(expected.size()) + 2));
                QCOMPARE(keyMessageID(w, keys), id);
                QVERIFY(w.key(Qt::Key_Up));
            }
        }
        QVERIFY2(
            unreached.isEmpty(), qPrintable(QStringLiteral("never reached: ") + unreached.join(QStringLiteral(", "))));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        QVERIFY2(watch.violations().isEmpty(), qPrintable(watch.violations().join(QLatin1Char('\n'))));
    }
    // The gates before the workspace, with the keys alone: the first control has the keys, and the
    // arrows moving them there show its ring; Tab goes once round each, every stop shows its ring drawn
    // whole, none holds the keys, and every control the mouse can use is a stop.
    void everyGateIsWalkedRoundWithTheKeys_data()
    {
        QTest::addColumn<QString>("gate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sign in") << QStringLiteral("sign in") << QStringLiteral("authenticationGate");
        QTest::newRow("sign up") << QStringLiteral("sign up") << QStringLiteral("authenticationGate");
        QTest::newRow("profile completion")
            << QStringLiteral("profile completion") << QStringLiteral("profileCompletionGate");
        QTest::newRow("workspace setup") << QStringLiteral("workspace setup") << QStringLiteral("workspaceSetupGate");
        QTest::newRow("failure") << QStringLiteral("failure") << QStringLiteral("failureGate");
    }
    void everyGateIsWalkedRoundWithTheKeys()
    {
        QFETCH(QString, gate);
        QFETCH(QString, shown);
        RealWindow w;
        QVERIFY(loadAtTheGate(w, gate));
        QTRY_VERIFY2(isShown(w.item(shown)), qPrintable(shown));
        QVERIFY(w.waitForFrame());
        // Shown, the gate has given its first control the keys: nothing waits for a first Tab.
        const auto firstControlHasTheKeys = [&] {
            QQuickItem *first = KavloModal::nextTabStopIn(w.item(shown), nullptr, true);
            return first && w.window()->activeFocusItem() == first;
        };
        QTRY_VERIFY2(firstControlHasTheKeys(), qPrintable(describe(w.window()->activeFocusItem())));

        // As at start, before any key is pressed: the first control holds the keys without its ring, the
        // pointer's press the last input. A move of the keys within it (Right from Sign In to Sign Up
        // and back, along a field's text) shows the ring where they are.
        QQuickItem *first = w.window()->activeFocusItem();
        QVERIFY(w.input->click(QPointF(4, w.window()->height() - 4)));
        first->forceActiveFocus(Qt::OtherFocusReason);
        KavloFocusVisibility::instance()->followLastPress();
        QVERIFY(w.waitForFrame());
        QVERIFY2(first->hasActiveFocus() && !ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        QStringList ringless;
        for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
            QVERIFY(w.key(key));
            QVERIFY(w.waitForFrame());
            if (const QString fault = ringFault(w); !fault.isEmpty())
                ringless.append(fault + QStringLiteral(" after an arrow"));
        }
        QStringList trapping;
        QStringList misordered;
        const QList<QQuickItem *> stops = tabRound(w, ringless, trapping, misordered);
        QVERIFY2(trapping.isEmpty(), qPrintable(QStringLiteral("Tab stays on ") + trapping.join(QStringLiteral(", "))));
        QVERIFY2(misordered.isEmpty(), qPrintable(misordered.join(QLatin1Char('\n'))));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
        QStringList unreached;
        for (QQuickItem *control : mouseControlsIn(w.window()->contentItem())) {
            if (!stops.contains(control))
                unreached.append(describe(control) + QLatin1Char(' ') + control->property("label").toString());
        }
        QVERIFY2(
            unreached.isEmpty(), qPrintable(QStringLiteral("never reached: ") + unreached.join(QStringLiteral(", "))));
        QVERIFY(w.key(Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(w.window()->activeFocusItem(), stops.constLast());
        if (gate != QLatin1String("failure"))
            return;

        // Retry from the keys, and the start fails again: the failure screen is built anew, and its
        // first control (Retry) has the keys, with the ring; Space on it retries once more.
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("retryButton"); }, ringless));
        HeldCalls<> &holds = w.ready.harness.auth->holds;
        const int attempts = holds.count(QStringLiteral("restoreSession"));
        const QPointer<QQuickItem> firstScreen = w.item(shown);
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_COMPARE(holds.count(QStringLiteral("restoreSession")), attempts + 1);
        auto again = holds.next(QStringLiteral("restoreSession"));
        QVERIFY(again);
        again->fail(KavloError(QStringLiteral("The saved session could not be read.")));
        w.settle();
        QTRY_VERIFY(!firstScreen && isShown(w.item(shown)));
        QTRY_VERIFY2(
            focusedName(w) == QLatin1String("retryButton"), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_COMPARE(holds.count(QStringLiteral("restoreSession")), attempts + 2);
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }
    // The inspector's inline editor left from the keys (Cancel or Save by Space, Escape in the title)
    // gives them back to its Edit button, with the ring, rather than leaving them on the hidden form;
    // the next Tab goes on from there.
    void leavingTheInlineEditorFromTheKeysGivesTheFocusToEdit_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Space on Cancel") << QStringLiteral("inspectorCancel");
        QTest::newRow("Space on Save") << QStringLiteral("inspectorSave");
        QTest::newRow("Escape in the title") << QString();
    }
    void leavingTheInlineEditorFromTheKeysGivesTheFocusToEdit()
    {
        QFETCH(QString, leave);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(onTasksWithASelectedTask(w));
        QQuickItem *edit = nullptr;
        QTRY_VERIFY(isShown(edit = w.item(QStringLiteral("inspectorEdit"))));
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return edit->hasActiveFocus(); }, ringless));
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("inspectorEditorForm"))));
        QTRY_VERIFY(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("inspectorEditorForm"))));
        if (leave.isEmpty()) {
            QVERIFY(w.key(Qt::Key_Escape));
        } else {
            // A changed title, so Save acts.
            QVERIFY(w.type(QStringLiteral(" v2")));
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == leave; }, ringless));
            QVERIFY(w.key(Qt::Key_Space));
        }
        w.settle(1s);
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("inspectorEditorForm"))));
        QTRY_VERIFY2(edit->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY(ringOnFocus(w));
        QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY2(isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("taskInspector"))),
            qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(ringOnFocus(w));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }
    // The projects card's editor opened and closed from the keys (Cancel by Space, Escape in the name)
    // gives them back to what opened it: New Project, or the project's row, which keeps them while the
    // editor is open too.
    void closingTheProjectEditorFromTheKeysGivesTheFocusToItsOpener_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("leave");
        QTest::newRow("New Project, Cancel")
            << QStringLiteral("newProjectButton") << QStringLiteral("cancelProjectButton");
        QTest::newRow("New Project, Escape") << QStringLiteral("newProjectButton") << QString();
        QTest::newRow("a project, Cancel") << QStringLiteral("projectRow") << QStringLiteral("cancelProjectButton");
    }
    void closingTheProjectEditorFromTheKeysGivesTheFocusToItsOpener()
    {
        QFETCH(QString, opener);
        QFETCH(QString, leave);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QQuickItem *front = open(w, openerFor(QStringLiteral("projects")));
        QVERIFY(front);
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == opener; }, ringless));
        QPointer<QQuickItem> openedBy = w.window()->activeFocusItem();
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("projectEditor"))));
        // The row chosen keeps the keys: the list marks it in place.
        if (opener == QLatin1String("projectRow")) {
            QTRY_COMPARE(focusedName(w), opener);
            QCOMPARE(w.window()->activeFocusItem(), openedBy.data());
            QVERIFY(ringOnFocus(w));
        }
        QVERIFY(tabUntil(
            w, [&] { return isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("projectNameField"))); },
            ringless));
        if (leave.isEmpty()) {
            QVERIFY(w.key(Qt::Key_Escape));
        } else {
            QVERIFY(w.type(QStringLiteral("x")));
            QVERIFY(tabUntil(
                w, [&] { return focusedName(w) == leave; }, ringless));
            QVERIFY(w.key(Qt::Key_Space));
        }
        w.settle(1s);
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("projectEditor"))));
        QCOMPARE(frontOverlay(w.window()), front);
        QTRY_VERIFY2(
            w.window()->activeFocusItem() && isShown(w.window()->activeFocusItem()) && focusedName(w) == opener,
            qPrintable(describe(w.window()->activeFocusItem())));
        QCOMPARE(w.window()->activeFocusItem(), openedBy.data());
        QVERIFY(w.waitForFrame());
        QVERIFY(ringOnFocus(w));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }
    // Settings' Remove photo, pressed from the keys, hides itself: the keys go on to Choose photo,
    // with the ring, and the next Tab goes on from there.
    void removingThePhotoFromTheKeysGivesTheFocusToChoosePhoto()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("me.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(220, 90, 60));
        QVERIFY(image.save(picture));
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            return FilePickAnswer { { QUrl::fromLocalFile(picture) }, std::nullopt };
        });
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(w.key(Qt::Key_Comma, Qt::ControlModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("settingsView"))));
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("choosePhoto"); }, ringless));
        QQuickItem *choose = w.window()->activeFocusItem();
        QVERIFY(w.key(Qt::Key_Space));
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("removePhoto"))));
        QTRY_VERIFY(choose->hasActiveFocus());
        QVERIFY(w.key(Qt::Key_Tab));
        QCOMPARE(focusedName(w), QStringLiteral("removePhoto"));
        QVERIFY(w.key(Qt::Key_Space));
        w.settle(1s);
        QTRY_VERIFY(!w.model().profileDraftForm()->profileAvatarImageData().has_value());
        QTRY_VERIFY(!isShown(w.item(QStringLiteral("removePhoto"))));
        QTRY_VERIFY2(choose->hasActiveFocus(), qPrintable(describe(w.window()->activeFocusItem())));
        QVERIFY(w.waitForFrame());
        QVERIFY(ringOnFocus(w));
        QVERIFY(w.key(Qt::Key_Tab));
        QVERIFY(isShown(w.window()->activeFocusItem()));
        QVERIFY(ringOnFocus(w));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))));
    }
    // As Tab reaches each stop, and as Down moves through a list that is one stop, what the keys reach
    // comes wholly into view, in the smallest window: on the dashboard, whose team panel lies below the
    // fold, and on the settings page.
    void everyStopComesIntoViewAsTheKeysReachIt_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("dashboard") << QStringLiteral("dashboard");
        QTest::newRow("settings") << QStringLiteral("settings");
    }
    void everyStopComesIntoViewAsTheKeysReachIt()
    {
        QFETCH(QString, screen);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        const QString shown
            = screen == QLatin1String("dashboard") ? QStringLiteral("dashboardPage") : QStringLiteral("settingsView");
        if (screen == QLatin1String("settings"))
            w.model().navigateToSettings();
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(shown)));
        QVERIFY(w.waitForFrame());
        // What the ring on the keys marks: the control, or the row a list marks.
        const auto marked = [&]() -> QQuickItem * {
            QQuickItem *focused = w.window()->activeFocusItem();
            for (QQuickItem *ring : ringsShownIn(w.window()->contentItem())) {
                const auto *target = ring->property("target").value<QQuickItem *>();
                if (target && focused && (isWithin(focused, target) || isWithin(target, focused)))
                    return ring->parentItem();
            }
            return nullptr;
        };
        QStringList outOfView;
        const auto check = [&] {
            QQuickItem *item = nullptr;
            // The ring scrolls its control into view on the turn after it shows.
            if (!waitUntil([&] { return (item = marked()) && wholeInView(item); }))
                outOfView.append(
                    describe(w.window()->activeFocusItem()) + QStringLiteral(" marking ") + describe(item));
        };
        QList<QQuickItem *> stops;
        QList<QQuickItem *> lists;
        for (int press = 0; press < 160; ++press) {
            QVERIFY(w.key(Qt::Key_Tab));
            QQuickItem *focused = w.window()->activeFocusItem();
            if (!focused || stops.contains(focused))
                break;
            stops.append(focused);
            QVERIFY(w.waitForFrame());
            check();
            const QAccessibleInterface *element = QAccessible::queryAccessibleInterface(focused);
            if (!element || element->role() != QAccessible::List)
                continue;
            lists.append(focused);
            // Down through its rows until the mark stays.
            for (QQuickItem *before = marked(); before;) {
                QVERIFY(w.key(Qt::Key_Down));
                QVERIFY(w.waitForFrame());
                QQuickItem *now = marked();
                if (now == before)
                    break;
                check();
                before = now;
            }
        }
        QVERIFY2(stops.size() > 3, qPrintable(screen));
        QVERIFY2(screen != QLatin1String("dashboard") || lists.size() >= 4,
            "the dashboard's panels are lists the keys reach");
        QVERIFY2(outOfView.isEmpty(),
            qPrintable(QStringLiteral("not wholly in view: ") + outOfView.join(QStringLiteral(", "))));
    }

    // An action that takes something away, worked from the keys, leaves them where a second press of the
    // same key changes nothing more: on the row that now stands in the place of what went (the project the
    // editor turned to, the next channel of the list), on the field of the line that now stands where a
    // deleted line stood (the only line gone, on the due date's button, or with no date set on the stop
    // before it, a picker whose press only opens its list: Add would add a line again), or, after a
    // refusal, on the control that tried, beside its error; never on a control that destroys, restores or
    // leaves, and never on the sheet itself with no control and no ring. Pressed again, the key changes
    // nothing more.
    void aSecondPressOfTheKeyThatActedChangesNothingMore_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action : { "projects: Delete of an empty project", "administration: Archive of a channel",
                 "administration: Restore of a channel", "administration: a refused Leave",
                 "inspector: Delete in its editor, confirmed", "new task: Delete of the first of two lines",
                 "new task: Delete of the last line", "new task: Delete of the only line",
                 "edit task: Delete of the first line" })
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void aSecondPressOfTheKeyThatActedChangesNothingMore()
    {
        QFETCH(QString, action);
        const RepeatedAction repeated = repeatedAction(action);
        QVERIFY(repeated.open);
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY2(repeated.open(w), qPrintable(action));
        QQuickItem *control = repeated.control(w);
        QVERIFY2(isShown(control), qPrintable(action));
        control->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.waitForFrame());
        const QString before = repeated.state(w);
        const bool refused = repeated.landsOn == control->objectName();

        QVERIFY(w.key(Qt::Key_Return));
        if (repeated.confirms) {
            QQuickItem *confirm = nullptr;
            QTRY_VERIFY(isShown(confirm = w.item(QStringLiteral("confirmDelete"))));
            confirm->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(w.waitForFrame());
            QVERIFY(w.key(Qt::Key_Return));
        }
        // Done: what it changes changed (or, refused, its error shows), and the keys rest on a control.
        const auto settled = [&] {
            w.settle();
            return (repeated.state(w) != before) && keysAdrift(w).isEmpty()
                && !w.model().workspaceAdministration()->isMutatingWorkspaceAdmin()
                && !w.model().tasksController()->isDeletingProject();
        };
        QVERIFY2(waitUntil(settled),
            qPrintable(QStringLiteral("%1: %2; the keys: %3").arg(action, repeated.state(w), keysAdrift(w))));
        QVERIFY(w.waitForFrame());
        QQuickItem *focused = w.window()->activeFocusItem();
        const QString landed = describe(focused) + QLatin1Char(' ') + accessibleName(focused);
        QVERIFY2(focused->objectName() == repeated.landsOn || accessibleName(focused).startsWith(repeated.landsOn),
            qPrintable(QStringLiteral("%1: the keys rest on %2").arg(action, landed)));
        QVERIFY2(
            refused || !destroys(focused), qPrintable(QStringLiteral("%1: the keys rest on %2").arg(action, landed)));
        QVERIFY2(ringFault(w).isEmpty(), qPrintable(ringFault(w)));
        if (!repeated.twice)
            return;
        const QString after = repeated.state(w);
        QVERIFY(w.key(Qt::Key_Return));
        w.settle(1s);
        QVERIFY(waitUntil([&] {
            w.settle();
            return !w.model().workspaceAdministration()->isMutatingWorkspaceAdmin()
                && !w.model().tasksController()->isDeletingProject();
        }));
        QVERIFY(w.waitForFrame());
        QCOMPARE(repeated.state(w), after);
    }

    // A channel created from the keys opens with the keys in its composer, with the ring: it has no
    // message yet to stand on. They go there straight from the closing sheet, through no other control
    // (not back to the message list the sheet was opened from, which now shows the new, empty channel
    // and is no stop).
    void aChannelCreatedFromTheKeysGivesThemToItsComposer()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        KavloAppModel &model = w.model();
        model.selectConversation(firstChannel(model).id());
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QAbstractItemModel *rows = model.timelineRows();
        QTRY_VERIFY(rows && rows->rowCount() > 0);
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
        QVERIFY(w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("channelSheet"))));
        QVERIFY(w.type(QStringLiteral("keys-land-here")));
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("submitButton"); }, ringless));
        QVERIFY(w.waitForFrame());
        FocusTrail trail(w.window());
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_VERIFY(!w.item(QStringLiteral("channelSheet")));
        const auto shown = [&] {
            const std::optional<QUuid> open = model.selection().conversationID();
            const Conversation *conversation = open ? model.chat().conversations()->find(*open) : nullptr;
            return conversation && conversation->name.contains(QStringLiteral("keys-land-here"));
        };
        QTRY_VERIFY(shown());
        QTRY_VERIFY2(focusedName(w) == QLatin1String("composerField"),
            qPrintable(QStringLiteral("the keys went: ") + trail.reached().join(QStringLiteral(" -> "))));
        w.settle();
        QVERIFY(w.waitForFrame());
        QCOMPARE(focusedName(w), QStringLiteral("composerField"));
        QVERIFY2(ringOnFocus(w), qPrintable(describe(w.window()->activeFocusItem())));
        QCOMPARE(trail.reached().size(), 1);
        QVERIFY2(trail.reached().constFirst().contains(QLatin1String(":composerField<")),
            qPrintable(trail.reached().join(QStringLiteral(" -> "))));
    }

    // Every action a control performs from the keys, in every place the keys work (the administration
    // sheet, the task editor, the projects sheet, the notifications popover, a conversation's composer
    // with files staged, the task inspector and the settings page), in the smallest window: each control reached shows
    // its ring drawn whole; once it is done, and the place still shows, the keys rest on a control that shows, with its
    // ring. What the action opened over the place (a picker's list, a calendar, a confirmation, a sheet) shows the ring
    // where the keys are in it, inside the window, and is closed with Escape, but for the confirmation
    // of a removal, which is confirmed from the keys; a place the action left (it closed the sheet,
    // navigated away, ended the session) is opened again. After a removal (a member's, a channel's
    // archive, a line's, a staged file's, a task's once confirmed) the keys rest on no control that destroys; after a
    // choice in a picker, on that picker, however its list sorted again. One control of each kind acts
    // (the Remove of one member, the Archive of one channel, one subtask's toggle), each in the order of
    // the tab stops.
    void everyActionFromTheKeysLeavesThemOnAControlWithItsRing_data()
    {
        QTest::addColumn<QStringList>("places");
        for (const auto &[row, places] : actionWalkRows())
            QTest::newRow(qPrintable(row)) << places;
    }
    void everyActionFromTheKeysLeavesThemOnAControlWithItsRing()
    {
        QFETCH(QStringList, places);
        // A file picker a control opens is answered with a cancel, as a person closing it does; each one
        // opened is counted.
        int filePickers = 0;
        FilePickerSeam::setFake([&filePickers](const FilePickRequest &) {
            ++filePickers;
            return FilePickAnswer::cancelled();
        });
        const auto noPicker = qScopeGuard([] { FilePickerSeam::setFake({}); });
        ReaderInProcess reader;
        auto w = std::make_unique<RealWindow>();
        QVERIFY(w->load(QSize(1180, 760)));
        QVERIFY2(reader.isListening(), "the action walk hears no accessibility event the window sends");
        // What a person meets each worked control as, in each place: its object name, its label, its
        // accessible name.
        QHash<QString, QStringList> worked;
        QStringList faults;
        int windows = 1;
        for (const QString &place : std::as_const(places)) {
            const ActionPlace where = actionPlace(place);
            QVERIFY2(where.open, qPrintable(place));
            if (!where.gate.isEmpty()) {
                w = std::make_unique<RealWindow>();
                QVERIFY2(loadAtTheGate(*w, where.gate), qPrintable(place));
            }
            // What the place before left open goes first.
            QVERIFY(closeAll(*w));
            for (int press = 0; press < 4 && !shownOpenings(*w).isEmpty(); ++press)
                QVERIFY(w->key(Qt::Key_Escape));
            QVERIFY2(openPlace(*w, where), qPrintable(place));
            QSet<QString> done;
            const auto noteWorked = [&](QQuickItem *control) {
                worked[place] << control->objectName() << control->property("label").toString()
                              << accessibleName(control);
            };
            for (int action = 0; action < 100; ++action) {
                QQuickItem *scope = placeScope(*w, where);
                if (!scope) {
                    // The last action left the place: opened again, in a new window where the session it
                    // ended cannot open it.
                    if (!openPlace(*w, where)) {
                        QVERIFY2(++windows <= 8, qPrintable(place));
                        w = std::make_unique<RealWindow>();
                        QVERIFY(where.gate.isEmpty() ? w->load(QSize(1180, 760)) : loadAtTheGate(*w, where.gate));
                        QVERIFY2(openPlace(*w, where), qPrintable(place));
                    }
                    continue;
                }
                QQuickItem *control = nextUnworkedControl(scope, done, where.byTree);
                if (!control)
                    break;
                // Quit ends the program the walk runs in.
                if (control->objectName() == QLatin1String("menu-quit")) {
                    done.insert(actionOf(control));
                    continue;
                }
                done.insert(actionOf(control));
                // Reached as Tab reaches it: with the ring drawn whole, scrolled into view. One that holds
                // the keys already (given them as its place opened) is left and reached again.
                if (control->hasActiveFocus()) {
                    QVERIFY(w->key(Qt::Key_Tab, Qt::ShiftModifier));
                    QVERIFY(w->key(Qt::Key_Tab));
                }
                control->forceActiveFocus(Qt::TabFocusReason);
                QVERIFY(w->waitForFrame());
                // A stop that hands the keys on as they reach it (a list to its current row) is no control
                // of its own: what took them is worked.
                if (QQuickItem *holder = w->window()->activeFocusItem();
                    holder && holder != control && control->isAncestorOf(holder)) {
                    control = holder;
                    done.insert(actionOf(control));
                }
                noteWorked(control);
                const QString what
                    = place + QStringLiteral(": ") + describe(control) + QLatin1Char(' ') + accessibleName(control);
                const bool removes = destroys(control);
                const bool picker = control->inherits("QQuickComboBox");
                const QString name = accessibleName(control);
                QString ringless;
                if (!waitUntil([&] { return (ringless = ringFault(*w)).isEmpty(); }))
                    faults.append(QStringLiteral("reaching %1: no ring on %2").arg(what, ringless));
                QQuickItem *layerBefore = KavloModal::frontmostLayerOf(w->window());
                const int pickersBefore = filePickers;
                const ActedControl acted { control, name, aTaskEditorIsOpen(*w) };
                // The stops shown before the action: a stop the keys reach after it that is none of them
                // is what the action opened or made.
                QList<QQuickItem *> shownStops;
                collectItems(
                    w->window()->contentItem(),
                    [](const QQuickItem *item) { return item->activeFocusOnTab() && isShown(item); }, shownStops);
                const QSet<QQuickItem *> stopsBefore(shownStops.cbegin(), shownStops.cend());
                QVERIFY2(workFromTheKeys(*w, control, [&] { reader.clear(); }), qPrintable(what));
                // A removal that asks first is confirmed from the keys: that press is the action's.
                bool confirmed = false;
                if (removes) {
                    w->settle();
                    QVERIFY(w->waitForFrame());
                    QQuickItem *layer = KavloModal::frontmostLayerOf(w->window());
                    const bool newLayer = layer && layer != layerBefore && !isWithin(layer, layerBefore);
                    if (QQuickItem *confirm = newLayer ? confirmingControlIn(layer) : nullptr) {
                        confirm->forceActiveFocus(Qt::TabFocusReason);
                        noteWorked(confirm);
                        QVERIFY(w->waitForFrame());
                        QVERIFY2(workFromTheKeys(*w, confirm, [&] { reader.clear(); }), qPrintable(what));
                        confirmed = true;
                    }
                }
                // The same key again 0.3 s later, as a slip presses it, acts on what the keys rest on then.
                faults += pressAgain(*w, reader, what, filePickers > pickersBefore, acted);
                // What it opened over the place (a calendar, a list, a sheet) shows where the keys are in it,
                // inside the window, and goes again with Escape, which gives the keys back.
                bool opened = false;
                for (int press = 0; press < 3; ++press) {
                    QQuickItem *layer = KavloModal::frontmostLayerOf(w->window());
                    const bool newLayer = layer && layer != layerBefore && !isWithin(layer, layerBefore);
                    if (!newLayer && !keysInAPopupOver(*w, scope))
                        break;
                    if (!opened && !waitUntil([&] { return (ringless = ringFault(*w)).isEmpty(); }))
                        faults.append(QStringLiteral("in what %1 opened: no ring on %2").arg(what, ringless));
                    opened = true;
                    QVERIFY(w->key(Qt::Key_Escape));
                    w->settle();
                    QVERIFY(w->waitForFrame());
                }
                if (!placeScope(*w, where))
                    continue;
                QString adrift;
                if (!waitUntil([&] {
                        adrift = keysAdrift(*w);
                        return adrift.isEmpty();
                    })) {
                    faults.append(QStringLiteral("after %1: %2").arg(what, adrift));
                    continue;
                }
                // A removal done (at once or once confirmed) leaves the keys on nothing that destroys: a
                // second press of its key must not remove the next member, line or channel.
                QQuickItem *focused = w->window()->activeFocusItem();
                if (removes && (!opened || confirmed) && destroys(focused)
                    && !(focused == control && refusalShownIn(placeScope(*w, where))))
                    faults.append(QStringLiteral("after %1, which removes, the keys rest on %2 %3, which destroys too")
                                      .arg(what, describe(focused), accessibleName(focused)));
                // Nor does any other action hand them to one: whatever moved them, they go to a control whose
                // press changes nothing (a row, a field, Edit, Open), never to a Restore, a Leave or a Delete.
                else if (!removes && focused != control && destroys(focused))
                    faults.append(QStringLiteral("after %1, the keys were handed to %2 %3, which destroys")
                                      .arg(what, describe(focused), accessibleName(focused)));
                // A control that still stands and reads as it did keeps the keys, so a second press repeats its
                // action as a second click would (Advance status, a stepper), unless the action opened, made or
                // led to something, which took them (a stop not shown before it).
                else if (!removes && focused != control && acted.control && isShown(acted.control)
                    && accessibleName(acted.control) == name && !opened && stopsBefore.contains(focused)
                    && KavloModal::isFrontmost(acted.control))
                    faults.append(QStringLiteral("after %1, which still stands, the keys were moved to %2 %3")
                                      .arg(what, describe(focused), accessibleName(focused)));
                // A choice keeps the keys on its picker, the one of the same item however its list sorts again.
                if (picker && accessibleName(focused) != name)
                    faults.append(QStringLiteral("after choosing in %1, the keys moved to %2 %3")
                                      .arg(what, describe(focused), accessibleName(focused)));
            }
            // What was worked, for the log.
            QStringList actions(done.cbegin(), done.cend());
            actions.sort();
            qInfo().noquote() << place << "worked" << actions.join(QStringLiteral("; "));
            if (done.isEmpty())
                faults.append(QStringLiteral("%1: no action worked").arg(place));
        }
        // Every control that takes something away the inventory gives one of these places was worked there.
        QString error;
        const QList<ActionEntry> inventory = actionInventory(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const ActionEntry &entry : inventory) {
            const QString name = entry.name();
            for (const QString &place : std::as_const(places)) {
                const QStringList &met = worked.value(place);
                if (entry.walk.contains(place) && std::none_of(met.cbegin(), met.cend(), [&](const QString &each) {
                        return !each.isEmpty() && (each == name || each.startsWith(name + QLatin1Char(' ')));
                    }))
                    faults.append(QStringLiteral("%1 is not worked in %2, though the action inventory says so")
                                      .arg(entry.key, place));
            }
        }
        // Each on a line of its own: a failure's message is cut short.
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "fault:" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Escape does one thing a press, from the inside out: the job of the control with the keys first
    // (a picker's list, a calendar or a menu closes, its layer staying up; an inline edit is cancelled,
    // its text going back), else it closes the innermost layer or part shown in place that holds the
    // keys; and the keys go back to the control that opened what closed, with the ring, nothing it was
    // opened over changed. Walked in one window through every step of the Escape inventory: each opened
    // from the keys (or the model, where no key opens it) inside what the step before left open, a
    // field inside typed into where it has one.
    void escapeDoesTheInnermostJobFirstAndGivesTheKeysBack()
    {
        // A file of the selected task, so the inspector shows a file's row with a menu.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("brief.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("brief") == 5);
        file.close();
        FilePickerSeam::setFake([path](const FilePickRequest &) {
            return FilePickAnswer { { QUrl::fromLocalFile(path) }, std::nullopt };
        });
        const auto noPicker = qScopeGuard([] { FilePickerSeam::setFake({}); });
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(onTasksWithASelectedTask(w));
        QVERIFY(w.click(QStringLiteral("inspectorAddFile")));
        w.settle(1s);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("taskAttachmentRow"))));
        FilePickerSeam::setFake({});

        QStringList walked;
        QStringList faults;
        const auto walk = [&](const std::vector<EscapeStep> &steps) {
            return std::all_of(steps.cbegin(), steps.cend(),
                [&](const EscapeStep &step) { return walkEscape(w, step, nullptr, walked, faults); });
        };
        bool goesOn = walk(escapeStepsOnTheTasks());
        // The keys on a message with a file.
        QAbstractItemModel *rows = nullptr;
        QQuickItem *timeline = nullptr;
        goesOn = goesOn && openAChannelWithAFile(w) && (rows = w.model().timelineRows())
            && (timeline = w.item(QStringLiteral("timelineKeys")));
        if (goesOn) {
            timeline->forceActiveFocus(Qt::TabFocusReason);
            goesOn = keyRowTo(w, rows, [&](int row) {
                return !rows->data(rows->index(row, 0), rows->roleNames().key("attachments")).toList().isEmpty();
            }) && walk(escapeStepsOnAChannel());
        }
        if (goesOn) {
            w.model().navigateToSettings();
            w.settle(1s);
            goesOn = waitUntil([&] { return isShown(w.item(QStringLiteral("settingsView"))); })
                && walk(escapeStepsOnTheSettings());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(goesOn, qPrintable(QStringLiteral("the walk stopped after ") + walked.join(QStringLiteral(", "))));
        // Every step of the inventory was taken, and every step the inventory names.
        QStringList untaken;
        for (const QString &step : escapeWalkSteps()) {
            if (!walked.contains(step))
                untaken.append(step);
        }
        QVERIFY2(untaken.isEmpty(), qPrintable(QStringLiteral("not walked: ") + untaken.join(QStringLiteral(", "))));
        QString error;
        for (const EscapeEntry &entry : escapeInventory(error)) {
            for (const QString &step : entry.walk)
                QVERIFY2(walked.contains(step), qPrintable(entry.key + QStringLiteral(": ") + step));
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Two actions from the keys in one window at 1180x760. Advance status adds an activity entry above
    // the buttons of a task whose inspector scrolls: Advance, revealed at the panel's lower edge as the
    // keys reached it, is pushed down, and the keys, which stay on it (a second press advances the task
    // again, as a second click does), keep their ring drawn whole inside the panel without another key. Archiving the
    // workspace reloads it and closes the sheet with it: the keys go back to the sidebar's Workspace picker with its
    // ring, where the same key again changes nothing, and the toast that tells of the archive lies over no control they
    // can reach (the Settings page's fields run down to the window's lower edge, under its corner).
    void advancingATaskAndArchivingTheWorkspaceFromTheKeys()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        KavloAppModel &model = w.model();
        model.navigateToTasks();
        w.settle();
        QTRY_VERIFY(isShown(w.item(QStringLiteral("tasksView"))));
        QQuickItem *inspector = w.item(QStringLiteral("inspectorScroll"));
        QVERIFY(inspector);
        // A task that moves on twice, and whose inspector runs past the panel, Advance below its fold.
        const auto pastTheFold = [&](const Task &task) {
            if (task.status == TaskStatus::done || task.status == TaskStatus::review)
                return false;
            model.tasksController()->selectTask(task.id());
            w.settle();
            QQuickItem *advance = w.item(QStringLiteral("inspectorAdvance"));
            return w.waitForFrame() && advance
                && advance->mapRectToItem(inspector, QRectF(0, 0, advance->width(), advance->height())).bottom()
                > inspector->height();
        };
        const QList<Task> tasks = model.tasksController()->tasks();
        QVERIFY(std::find_if(tasks.cbegin(), tasks.cend(), pastTheFold) != tasks.cend());
        w.item(QStringLiteral("inspectorEdit"))->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.waitForFrame());
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("inspectorAdvance"); }, ringless));
        QVERIFY2(ringless.isEmpty(), qPrintable(ringless.join(QStringLiteral(", "))));
        QVERIFY(w.waitStill(w.window()->activeFocusItem()));
        QVERIFY2(ringFault(w).isEmpty(), qPrintable(ringFault(w)));
        const qreal contentHeight = inspector->property("contentHeight").toReal();

        const QUuid advanced = *model.tasksController()->selectedTaskID();
        const auto status = [&] { return model.tasksController()->task(advanced)->status; };
        const TaskStatus first = status();
        QVERIFY(w.key(Qt::Key_Space));
        QTRY_VERIFY(inspector->property("contentHeight").toReal() > contentHeight);
        QTRY_VERIFY(status() != first);
        QVERIFY(w.waitStill(w.window()->activeFocusItem()));
        // The keys stay on Advance, which still stands: a second press advances the task again, as a
        // second click does.
        QCOMPARE(focusedName(w), QStringLiteral("inspectorAdvance"));
        QVERIFY2(ringFault(w).isEmpty(), qPrintable(ringFault(w)));
        const TaskStatus second = status();
        QVERIFY(w.key(Qt::Key_Return));
        QTRY_VERIFY(status() != second && status() != first);
        QVERIFY(w.waitStill(w.window()->activeFocusItem()));
        QCOMPARE(focusedName(w), QStringLiteral("inspectorAdvance"));
        QVERIFY2(ringFault(w).isEmpty(), qPrintable(ringFault(w)));

        QVERIFY(openPlace(w, actionPlace(QStringLiteral("administration"))));
        QQuickItem *archive = w.item(QStringLiteral("archiveWorkspaceButton"));
        QVERIFY(isShown(archive));
        archive->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(w.waitForFrame());
        const auto workspaces = [&] {
            QStringList ids;
            for (const Workspace &workspace : model.workspaces())
                ids.append(workspace.id().toString());
            return ids.join(QLatin1Char(',')) + QLatin1Char('/')
                + model.selectedWorkspaceID().value_or(QUuid()).toString();
        };
        const QString before = workspaces();

        QVERIFY(w.key(Qt::Key_Return));
        QQuickItem *toast = nullptr;
        QVERIFY2(waitUntil([&] {
            w.settle();
            return workspaces() != before && keysAdrift(w).isEmpty() && !KavloModal::frontmostLayerOf(w.window())
                && !model.workspaceAdministration()->isMutatingWorkspaceAdmin()
                && isShown(toast = w.item(QStringLiteral("toast")));
        }),
            qPrintable(QStringLiteral("%1; the keys: %2").arg(workspaces(), keysAdrift(w))));
        QVERIFY(w.waitStill(toast));
        QQuickItem *focused = w.window()->activeFocusItem();
        QCOMPARE(focusedName(w), QStringLiteral("workspacePicker"));
        QVERIFY(!destroys(focused));
        QVERIFY2(ringFault(w).isEmpty(), qPrintable(ringFault(w)));

        QStringList covered;
        QList<QQuickItem *> pending { w.window()->contentItem() };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (item == toast || !item->isVisible() || item->opacity() <= 0)
                continue;
            pending.append(item->childItems());
            const QRectF under = drawnPart(item).intersected(drawnPart(toast));
            if (item->activeFocusOnTab() && item->isEnabled() && under.width() >= 1 && under.height() >= 1)
                covered.append(describe(item));
        }
        QVERIFY2(
            covered.isEmpty(), qPrintable(QStringLiteral("under the toast: ") + covered.join(QStringLiteral(", "))));

        const QString after = workspaces();
        QVERIFY(w.key(Qt::Key_Return));
        w.settle();
        QVERIFY(w.waitForFrame());
        QCOMPARE(workspaces(), after);
    }

    // Ctrl+2 into the tasks screen with Board shown puts the keys on the selected task's card and
    // scrolls the board no further than showing that card and its ring needs: from its start, the
    // lanes before the card's kept in view as far as they fit. Each lane's card in turn, one window
    // for each size.
    void theBoardShownByANavigationScrollsNoFurtherThanItsCardNeeds_data() { addWindowSizeRows(); }
    void theBoardShownByANavigationScrollsNoFurtherThanItsCardNeeds()
    {
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        KavloAppModel &model = w.model();
        TasksController *tasks = model.tasksController();
        tasks->setTaskViewModeRawValue(QStringLiteral("board"));
        // The room a revealed control keeps from the edge of what is seen.
        constexpr qreal roomBeside = 8;
        QSet<TaskStatus> lanes;
        const QList<Task> all = tasks->tasks();
        for (const Task &task : all) {
            if (lanes.contains(task.status))
                continue;
            lanes.insert(task.status);
            const QByteArray where = task.title.toUtf8();
            tasks->selectTask(task.id());
            model.navigateToDashboard();
            w.settle();
            QTRY_VERIFY(isShown(w.item(QStringLiteral("dashboardScreen"))));
            QStringList ringless;
            QVERIFY(tabUntil(
                w, [&] { return isWithin(w.window()->activeFocusItem(), w.item(QStringLiteral("dashboardScreen"))); },
                ringless));
            QVERIFY(w.key(Qt::Key_2, Qt::ControlModifier));
            QQuickItem *board = nullptr;
            QTRY_VERIFY2(isShown(board = w.item(QStringLiteral("tasksBoardLayout")))
                    && isWithin(w.window()->activeFocusItem(), board),
                where.constData());
            w.settle();
            QQuickItem *card = taskItem(board, QStringLiteral("taskBoardCard"), task.id());
            QVERIFY2(card, where.constData());
            QVERIFY(w.waitStill(card));
            QVERIFY2(ringFault(w).isEmpty(), qPrintable(ringFault(w)));
            const auto *content = board->property("contentItem").value<QQuickItem *>();
            const QRectF placed = card->mapRectToItem(content, QRectF(0, 0, card->width(), card->height()));
            const qreal scrolled = board->property("contentX").toReal();
            const qreal needed = std::max(0.0, placed.right() + roomBeside - board->width());
            QVERIFY2(scrolled <= needed + 0.5,
                qPrintable(
                    QStringLiteral("%1: scrolled %2, its card needs %3").arg(task.title).arg(scrolled).arg(needed)));
        }
        QCOMPARE(lanes.size(), 4);
    }
};

KAVLO_WINDOW_TEST(WindowKeyboardTest)

} // namespace WindowKeyboardSuite
#include "WindowKeyboardTest.moc"
