#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Account/Model/AuthenticationForm.h"
#include "tests/KavloApp/Support/ActionInventory.h"
#include "tests/KavloApp/Support/ActionPlaces.h"
#include "tests/KavloApp/Support/DrawnFrames.h"
#include "tests/KavloApp/Support/KeyWalk.h"
#include "tests/KavloApp/Support/LayerInventory.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/support/KavloTest.h"

#include <QAccessible>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace WindowPointerSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// The places the pointer's walk works, row by row: the action walk's, and beside the new-channel sheet
// the same sheet with the name of a channel the workspace has typed in, where Create is refused. The
// workspace's rows share one window: the administration's comes last of them, as its Leave and Archive
// change the workspace the others show.
QList<std::pair<QString, QStringList>> pointerWalkRows()
{
    QList<std::pair<QString, QStringList>> rows = actionWalkRows();
    for (auto &[row, places] : rows) {
        const qsizetype sheet = places.indexOf(QStringLiteral("new channel"));
        if (sheet >= 0)
            places.insert(sheet + 1, QStringLiteral("new channel, a name taken"));
    }
    const auto administration = std::find_if(
        rows.begin(), rows.end(), [](const auto &row) { return row.first == QLatin1String("administration"); });
    const auto gates
        = std::find_if(rows.begin(), rows.end(), [](const auto &row) { return row.first == QLatin1String("gates"); });
    if (administration != rows.end() && gates != rows.end() && administration < gates)
        std::rotate(administration, administration + 1, gates);
    return rows;
}

// Whether a reader meets `item` offering an action (a button, a row that presses or toggles).
bool offersAnAction(const QQuickItem *item)
{
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(const_cast<QQuickItem *>(item));
    if (!element)
        return false;
    if (element->role() == QAccessible::Button)
        return true;
    const QAccessibleActionInterface *actions = element->actionInterface();
    const QStringList names = actions ? actions->actionNames() : QStringList();
    return names.contains(QAccessibleActionInterface::pressAction())
        || names.contains(QAccessibleActionInterface::toggleAction());
}

// Whether the whole of `item` lies inside the window and inside every area that clips it.
bool wholeInView(const QQuickItem *item)
{
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem *area = item->parentItem(); area; area = area->parentItem()) {
        if (area->clip() && !area->mapRectToScene(QRectF(0, 0, area->width(), area->height())).contains(rect))
            return false;
    }
    return QRectF(QPointF(0, 0), QSizeF(item->window()->size())).contains(rect);
}

// What the pointer clicks to work `control`: the control itself, or, for a list the keys work as one
// stop (the sidebar's rows, a board, a calendar, the messages), its first row in view that acts.
QQuickItem *pointerTarget(QQuickItem *control)
{
    if (offersAnAction(control) || !control->activeFocusOnTab() || control->inherits("QQuickComboBox")
        || QByteArray(control->metaObject()->className()).startsWith("KavloButton"))
        return control;
    QList<QQuickItem *> rows;
    collectItems(
        control, [&](const QQuickItem *item) { return item != control && isShown(item) && offersAnAction(item); },
        rows);
    for (QQuickItem *row : std::as_const(rows)) {
        if (wholeInView(row))
            return row;
    }
    return rows.value(0, control);
}

// The innermost item shown under `point` (in the window) inside `root`, the last drawn first, or null.
QQuickItem *shownItemAt(QQuickItem *root, QPointF point)
{
    if (!isShown(root) || !root->contains(root->mapFromScene(point)))
        return nullptr;
    QList<QQuickItem *> children = root->childItems();
    std::stable_sort(
        children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem *found = shownItemAt(*it, point))
            return found;
    }
    return root;
}

// The name a reader hears for `item`.
QString accessibleName(QQuickItem *item)
{
    const QAccessibleInterface *element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return element ? element->text(QAccessible::Name) : QString();
}

} // namespace

// Nothing moves under the pointer: a click keeps the control it clicked where it was, whatever holds
// it, so a second click at the same place works the same control again.
class WindowPointerTest final : public RealWindowTestCase {
    Q_OBJECT

private slots:
    void cleanupTestCase() { m_window.reset(); }

    // Every control of every place the window tests work (the action walk's places, and the channel
    // sheet refusing a taken name), clicked as a person clicks it, the pointer resting on it first: in
    // every frame drawn from the click until the change it made is laid out, a control that still
    // stands (shown, reading as before: the same name, label and symbol) is drawn where it was, under
    // the pointer. What the click opened is closed with Escape; a place the click left is opened again.
    // One control of each kind acts, as in the action walk; the rows share one window where they can.
    void everyClickLeavesTheControlWhereItWas_data()
    {
        QTest::addColumn<QStringList>("places");
        for (const auto &[row, places] : pointerWalkRows())
            QTest::newRow(qPrintable(row)) << places;
    }
    void everyClickLeavesTheControlWhereItWas()
    {
        QFETCH(QStringList, places);
        // The least window, where every layout stands tightest.
        const QSize size(1180, 760);
        // A row that failed may leave anything open: the next starts in a window of its own.
        const auto dropAFailedWindow = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                m_window.reset();
        });
        // A file picker a control opens is answered with a cancel, as a person closing it does.
        FilePickerSeam::setFake([](const FilePickRequest &) { return FilePickAnswer::cancelled(); });
        const auto noPicker = qScopeGuard([] { FilePickerSeam::setFake({}); });
        QStringList faults;
        int windows = 0;
        // A window loaded at a gate, or over the workspace (an empty gate).
        const auto newWindow = [&](const QString &gate) {
            ++windows;
            m_window = std::make_unique<RealWindow>();
            m_gate = gate;
            return gate.isEmpty() ? m_window->load(size) : loadAtTheGate(*m_window, gate);
        };
        for (const QString &place : std::as_const(places)) {
            const ActionPlace where = actionPlace(place);
            QVERIFY2(where.open, qPrintable(place));
            // The workspace's places share one window, left by the row before; each gate has one of its
            // own, but for signing up, which the sign-in gate shows in its other mode.
            if (where.gate == QLatin1String("sign up") && m_window && m_gate == QLatin1String("sign in")) {
                m_window->model().authenticationForm()->setAuthenticationMode(AuthenticationMode::signUp);
                m_gate = where.gate;
                m_window->settle();
            } else if (!m_window || m_gate != where.gate || !where.gate.isEmpty()) {
                QVERIFY2(newWindow(where.gate), qPrintable(place));
            }
            // The pointer away from what the place before left (what it held in place goes back), and
            // what that place left open closed.
            QVERIFY(
                m_window->input->moveTo(QPointF(m_window->window()->width() - 2, m_window->window()->height() - 2)));
            QVERIFY(closeAll(*m_window));
            for (int press = 0; press < 4 && !shownOpenings(*m_window).isEmpty(); ++press)
                QVERIFY(m_window->key(Qt::Key_Escape));
            (void)openPlace(*m_window, where);
            QVERIFY2(placeScope(*m_window, where), qPrintable(place));
            QSet<QString> done;
            for (int action = 0; action < 100; ++action) {
                RealWindow *w = m_window.get();
                QQuickItem *scope = placeScope(*w, where);
                // A layer the last click opened that showed only after it was looked for (a sheet loaded
                // by address) goes first.
                for (int press = 0; press < 3 && !scope && KavloModal::frontmostLayerOf(w->window()); ++press) {
                    QVERIFY(w->key(Qt::Key_Escape));
                    w->settle();
                    scope = placeScope(*w, where);
                }
                if (!scope) {
                    // The last click left the place: opened again, in a new window where the session it
                    // ended cannot open it.
                    if (!openPlace(*w, where)) {
                        QVERIFY2(windows < 12, qPrintable(place));
                        QVERIFY2(newWindow(where.gate), qPrintable(place));
                        QVERIFY2(openPlace(*m_window, where), qPrintable(place));
                    }
                    continue;
                }
                QQuickItem *control = nextUnworkedControl(scope, done, where.byTree);
                if (!control)
                    break;
                done.insert(actionOf(control));
                // Quit ends the program the walk runs in.
                if (control->objectName() == QLatin1String("menu-quit"))
                    continue;
                QQuickItem *target = pointerTarget(control);
                const QString what
                    = place + QStringLiteral(": ") + describe(target) + QLatin1Char(' ') + accessibleName(target);
                QQuickItem *layerBefore = KavloModal::frontmostLayerOf(w->window());
                faults += clickHolds(*w, target, what);
                // What the click opened over the place (a list, a calendar, a menu, a sheet) goes again,
                // as it shows: a sheet loaded by address comes a few turns after the click.
                for (int press = 0; press < 3; ++press) {
                    QQuickItem *now = KavloModal::frontmostLayerOf(w->window());
                    const bool newLayer = now && now != layerBefore && !isWithin(now, layerBefore);
                    if (!newLayer && shownOpenings(*w).isEmpty())
                        break;
                    QVERIFY(w->key(Qt::Key_Escape));
                    w->settle();
                }
            }
            if (done.isEmpty())
                faults.append(QStringLiteral("%1: nothing clicked").arg(place));
        }
        // Each on a line of its own: a failure's message is cut short.
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "fault:" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A thread opened with a click on a message's Open thread, the pointer resting on it, at the least
    // size and in both themes: the conversation narrows beside the panel as the click is laid out, and from
    // that frame on, until the thread's replies have come and the window rests, what lies under the
    // pointer in the conversation stays where it was drawn, under the pointer.
    void openingAThreadMovesNothingUnderThePointer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("mode");
        // The least window, where the conversation's narrowing rewraps its rows the most.
        for (const QSize &size : { QSize(1180, 760) }) {
            for (const char *mode : { "light", "dark" })
                QTest::addRow("%dx%d, %s", size.width(), size.height(), mode) << size << QString::fromLatin1(mode);
        }
    }
    void openingAThreadMovesNothingUnderThePointer()
    {
        QFETCH(QSize, size);
        QFETCH(QString, mode);
        const QString previousMode = KavloThemeObject::instance()->modeOverride();
        KavloThemeObject::instance()->setModeOverride(mode);
        const auto resetMode = qScopeGuard([&] { KavloThemeObject::instance()->setModeOverride(previousMode); });
        RealWindow w;
        QVERIFY(w.load(size));
        QVERIFY(openAChannelWithAFile(w));
        w.settle(1s);
        QQuickItem *timeline = w.item(QStringLiteral("timelineList"));
        QVERIFY(timeline && w.waitStill(timeline));
        // The lowest Open thread the conversation shows whole: the one a person reaches first.
        QQuickItem *button = nullptr;
        const QRectF listArea = timeline->mapRectToScene(QRectF(0, 0, timeline->width(), timeline->height()));
        for (QQuickItem *each : findAllShown(timeline, QStringLiteral("openThreadButton"))) {
            const QRectF box = each->mapRectToScene(QRectF(0, 0, each->width(), each->height()));
            if (each->property("isEnabled").toBool() && listArea.contains(box) && wholeInView(each)
                && (!button || centreOf(each).y() > centreOf(button).y()))
                button = each;
        }
        QVERIFY2(button, "no message shows its Open thread whole");
        QVERIFY(w.waitStill(button));
        const QPointF pointer = centreOf(button);
        QVERIFY(w.input->moveTo(pointer));
        QVERIFY(w.waitForFrame());
        QVERIFY(w.input->click(pointer));
        // The frame that lays the click out: the panel beside the conversation, which has narrowed.
        QQuickItem *panel = w.item(QStringLiteral("threadPanel"));
        QVERIFY(panel);
        QVERIFY(waitUntil([&] { return panel->property("item").value<QObject *>() != nullptr; }));
        QVERIFY(w.waitForFrame());
        QQuickItem *column = w.item(QStringLiteral("conversationColumn"));
        QQuickItem *under = shownItemAt(column, pointer);
        QVERIFY2(under && under != column, "nothing of the conversation lies under the pointer");
        const QString what = QStringLiteral("%1 under the pointer after Open thread").arg(describe(under));
        DrawnBoxes boxes(w.window(), under);
        QVERIFY(w.waitForFrame());
        const std::optional<QRectF> before = boxes.takeLast();
        QVERIFY2(before, qPrintable(what));
        // The thread's replies come (a second of the backend's time), and the window comes to rest.
        w.settle(1s);
        QVERIFY(w.waitStill(under));
        QVERIFY(w.waitForFrame());
        const QStringList moved = framesThatMovedIt(boxes, *before, pointer, what, UndrawnFrame::fault);
        for (const QString &fault : moved)
            qInfo().noquote() << "fault:" << fault;
        QVERIFY2(moved.isEmpty(), qPrintable(moved.value(0)));
    }

    // A tooltip opens beside the pointer that rests on its control, as the desktop's own do: just below
    // it and across it, not over what lies above the control (a wide control's middle is far from the
    // pointer: a message's row drew its hint over the message before it). Each tooltip of the sources
    // (the layer inventory's), the pointer resting on its control away from the control's middle.
    void aTooltipOpensAtThePointer()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(openAChannelWithAFile(w));
        const QList<std::pair<QString, std::function<QQuickItem *()>>> tooltips {
            { QStringLiteral("KavloDesignSystem/KavloButton/KavloButton.qml#button.ToolTip"),
                [&] { return w.item(QStringLiteral("headerAction_editChannel")); } },
            { QStringLiteral("KavloFeatures/Chat/Screen/ChatMessageRow.qml#rowArea.ToolTip"),
                [&] {
                    // A message one can reply to in its thread, its row as wide as the conversation.
                    for (QQuickItem *area : findAllShown(w.window()->contentItem(), QStringLiteral("rowArea"))) {
                        QQuickItem *row = messageRowOf(area);
                        if (row && row->property("canThreadReply").toBool() && wholeInView(area))
                            return area;
                    }
                    return static_cast<QQuickItem *>(nullptr);
                } },
        };
        QString error;
        const QStringList inventory = layerInventoryKeys(QStringLiteral("tooltip"), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList tried;
        for (const auto &[key, control] : tooltips)
            tried.append(key);
        QCOMPARE(tried, inventory);
        for (const auto &[key, controlOf] : tooltips) {
            QQuickItem *control = controlOf();
            QVERIFY2(control && w.waitStill(control), qPrintable(key));
            // A quarter of the way across it, past its middle's height.
            const QPointF pointer = control->mapToScene(QPointF(control->width() / 4, control->height() * 0.6));
            QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
            QVERIFY(waitUntil([&] { return shownToolTip(w.window()).isEmpty(); }));
            QVERIFY(w.input->moveTo(pointer));
            QVERIFY2(waitUntil([&] { return !shownToolTip(w.window()).isEmpty(); }), qPrintable(key));
            QQuickItem *tip = nullptr;
            QVERIFY(waitUntil([&] {
                const QList<QQuickItem *> items = findAllShown(w.window()->contentItem(), QString());
                for (QQuickItem *item : items) {
                    if (item->parent() && item->parent()->inherits("QQuickToolTip"))
                        tip = item;
                }
                return tip && w.waitStill(tip);
            }));
            const QRectF box = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
            const QString where = QStringLiteral("%1: the tooltip at (%2, %3) %4x%5, the pointer at (%6, %7)")
                                      .arg(key)
                                      .arg(box.x())
                                      .arg(box.y())
                                      .arg(box.width())
                                      .arg(box.height())
                                      .arg(pointer.x())
                                      .arg(pointer.y());
            QVERIFY2(box.top() > pointer.y() && box.top() <= pointer.y() + 32, qPrintable(where));
            QVERIFY2(box.left() <= pointer.x() && pointer.x() <= box.right(), qPrintable(where));
        }
    }

private:
    // Clicks `target` as a person does, the pointer coming to rest on its middle first, and reads where
    // every frame drew it until what the click changed is laid out and the model's answer (a second of
    // it) has come: the frames that drew it elsewhere while it stands as it read before. A click that
    // opened a layer over it (a sheet, a confirmation) leaves it beneath, out of the pointer's reach.
    static QStringList clickHolds(RealWindow &w, QQuickItem *target, const QString &what)
    {
        // What the model has still to do from the clicks before (a send that ends, a file that finishes
        // syncing) is done first: what moves after this click is what it changed.
        w.settle(1s);
        if (!isShown(target) || !w.scrollIntoView(target) || !wholeInView(target))
            return {};
        const QPointF middle = centreOf(target);
        const QPointer<QQuickItem> control = target;
        const QString meaning = actionOf(target) + QLatin1Char('|') + accessibleName(target);
        QQuickItem *layer = KavloModal::frontmostLayerOf(w.window());
        DrawnBoxes boxes(w.window(), target);
        // The frame that shows the pointer resting on it: where it is drawn before the click.
        if (!w.input->moveTo(middle) || !w.waitForFrame())
            return { what + QStringLiteral(": the pointer did not come to rest on it") };
        const std::optional<QRectF> before = boxes.takeLast();
        if (!before)
            return {};
        if (!w.input->click(middle))
            return { what + QStringLiteral(": the click was not delivered") };
        // The frames that lay the click's change out (the window draws them as the turns after the click
        // run), the model's answer (a second of it), and those after it until the control stands still.
        w.settle(1s);
        if (control && isShown(control))
            (void)w.waitStill(control);
        // Gone, hidden, beneath a layer the click opened, or reading as another control now: no longer
        // the control that was clicked.
        QQuickItem *front = KavloModal::frontmostLayerOf(w.window());
        if (!control || !isShown(control) || (front != layer && front && !isWithin(control, front))
            || actionOf(control) + QLatin1Char('|') + accessibleName(control) != meaning)
            return {};
        // A frame that does not draw it is one where it no longer stood (gone, or hidden with its
        // layer); the first that moved it is enough to tell.
        return framesThatMovedIt(boxes, *before, middle, what, UndrawnFrame::gone).mid(0, 1);
    }

    std::unique_ptr<RealWindow> m_window;
    //! The gate the window was loaded at, or "" for the workspace.
    QString m_gate;
};

KAVLO_WINDOW_TEST(WindowPointerTest)

} // namespace WindowPointerSuite
#include "WindowPointerTest.moc"
