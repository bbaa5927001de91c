// The project management card over the model's task side.

#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QPointer>
#include <QTest>

namespace ProjectManagementSheetSuite {

using namespace kavlo;
using namespace kavlo::sheettest;

namespace {

// The Loader's active binding follows the controller's presented flag, so clearing that flag
// unloads the card without any closing code in the QML. Giving focus to the loaded scope lets the
// first Escape or Tab reach the card with no click before it. Both required properties have to be
// supplied when the scene is created, which open() does.
const QByteArray cardQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets
Item {
    id: host
    required property var controller
    required property var context
    KavloSceneBackgroundView { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: KavloTheme.backdropScrim }
    Loader {
        anchors.fill: parent
        anchors.margins: 20
        active: host.controller.isProjectManagementSheetPresented
        focus: true
        sourceComponent: FocusScope {
            ProjectManagementSheet {
                id: card
                width: 640
                height: parent.height
                anchors.horizontalCenter: parent.horizontalCenter
                focus: true
                context: host.context
                workspaceName: "Acme"
            }
        }
        onLoaded: item.forceActiveFocus()
    }
}
)";

// The sheet is presented in the constructor, before open() loads the scene, so the Loader is
// already active when it is created. A test builds the fixture, calls open() and only then looks
// for items.
struct CardFixture : tasktest::TaskFixture {
    CardFixture()
    {
        // Launch comes first and Research takes the fixture's projectID. The tests rely on this:
        // row 1 is Research, and beginEditingProject(projectID) edits it.
        const Project launch = makeProject(QStringLiteral("Launch"));
        Project research = makeProject(QStringLiteral("Research"), projectID);
        // Three lines on purpose: the focus test compares the editor's draft with this whole text,
        // line breaks included.
        research.summary = QStringLiteral("Interviews and notes from the field.\nSecond line.\nThird line is cut.");
        controller.installProjects({ launch, research });
        controller.installTasks(
            { makeTask(QStringLiteral("Write the brief")), makeTask(QStringLiteral("Book rooms")) });
        settleSupplementalLoad();
        controller.presentProjectManagementSheet();
        settleCatalogReloads();
    }

    bool open()
    {
        return window.load(cardQml,
            { { QStringLiteral("controller"), QVariant::fromValue<QObject *>(&controller) },
                { QStringLiteral("context"), QVariant::fromValue<QObject *>(&context) } });
    }

    // An owner's: "New Project" is enabled.
    tasktest::FakeTasksScreenContext context { controller, Timestamp() };
    // Declared after the context, so it is destroyed first and the scene never outlives the
    // context or the base fixture's controller that it points to.
    SheetWindow window;
};

// Reads one property from each item and keeps the order of the items, so a whole column of the
// list can be compared at once. An item without the property adds an empty string, which then
// shows up in the comparison.
QStringList texts(const QList<QQuickItem *> &items, const char *property = "text")
{
    QStringList list;
    for (QQuickItem *item : items)
        list.append(item->property(property).toString());
    return list;
}

} // namespace

// Each test builds its own CardFixture, so no project, draft or focus carries over. Input goes
// through the window as clicks and keys, and the result is read from both the controller and the
// items on show.
class ProjectManagementSheetTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so a matching QML warning fails the test
    // that caused it.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void rowsCountTasksAndMarkTheEditedProject()
    {
        CardFixture f;
        QVERIFY(f.controller.isProjectManagementSheetPresented());
        QVERIFY(f.open());
        const QList<QQuickItem *> rows = findItems(f.window.rootItem(), QStringLiteral("projectRow"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(texts(findItems(f.window.rootItem(), QStringLiteral("taskCount"))),
            (QStringList { QStringLiteral("0 tasks"), QStringLiteral("2 tasks") }));
        QVERIFY(!isShown(f.window.item(QStringLiteral("projectEditor"))));

        // The pointer clears itself if the delegate is destroyed. Comparing the lists of raw
        // pointers could not tell a kept row from a new one built at the same address.
        const QPointer<QQuickItem> chosen = rows[1];
        f.window.click(rows[1]);
        f.settleCatalogReloads();
        QVERIFY(f.controller.projectEditorContext());
        // The rows change in place: the row chosen is the same item, marked.
        QCOMPARE(findItems(f.window.rootItem(), QStringLiteral("projectRow")), rows);
        QVERIFY(chosen);
        QCOMPARE(texts(findItems(f.window.rootItem(), QStringLiteral("projectMark")), "symbol"),
            (QStringList { QStringLiteral("circle"), QStringLiteral("checkmark.circle.fill") }));
        QCOMPARE(f.window.item(QStringLiteral("projectEditorTitle"))->property("text").toString(),
            QStringLiteral("Edit project"));
        QVERIFY(isShown(f.window.item(QStringLiteral("deleteProjectButton"))));

        // A new task counts at once.
        f.controller.installTasks({ f.makeTask(QStringLiteral("One")), f.makeTask(QStringLiteral("Two")),
            f.makeTask(QStringLiteral("Three")) });
        f.settleSupplementalLoad();
        // The three tasks replace the two installed by the fixture, so Research reads 3 and not 5,
        // while Launch stays at 0.
        QCOMPARE(texts(findItems(f.window.rootItem(), QStringLiteral("taskCount"))),
            (QStringList { QStringLiteral("0 tasks"), QStringLiteral("3 tasks") }));
    }

    void escapeResetsAnOpenEditorThenClosesTheCard()
    {
        CardFixture f;
        QVERIFY(f.open());
        f.window.click(QStringLiteral("newProjectButton"));
        f.settleCatalogReloads();
        QVERIFY(f.controller.isProjectEditorCreateMode());
        QCOMPARE(f.window.item(QStringLiteral("projectEditorTitle"))->property("text").toString(),
            QStringLiteral("New project"));
        QVERIFY(!isShown(f.window.item(QStringLiteral("deleteProjectButton"))));

        // Both flags are checked after the first press: the editor has to be gone while the card
        // is still presented. One Escape that closed both would fail here and not at the second
        // press.
        f.window.key(Qt::Key_Escape);
        QVERIFY(!f.controller.projectEditorContext());
        QVERIFY(f.controller.isProjectManagementSheetPresented());
        f.window.key(Qt::Key_Escape);
        QVERIFY(!f.controller.isProjectManagementSheetPresented());
    }

    void returnInTheSummaryMakesANewLine()
    {
        CardFixture f;
        QVERIFY(f.open());
        f.window.click(QStringLiteral("newProjectButton"));
        f.settleCatalogReloads();
        // The search starts at the name field, so it finds the inner input of this field and not
        // one belonging to another.
        QQuickItem *name = findItem(f.window.item(QStringLiteral("projectNameField")), QStringLiteral("fieldInput"));
        name->forceActiveFocus();
        typeText(&f.window.window, QStringLiteral("Roadmap"));
        QCOMPARE(f.controller.projectEditorDraft().name, QStringLiteral("Roadmap"));

        f.window.item(QStringLiteral("projectSummaryEditor"))->forceActiveFocus();
        typeText(&f.window.window, QStringLiteral("Q1"));
        f.window.key(Qt::Key_Return);
        typeText(&f.window.window, QStringLiteral("Q2"));
        // Pending turns run before the checks, so a save that Return had queued for later would
        // have reached the repository by the time its waiting calls are counted.
        test::runPendingTurns();
        QCOMPARE(f.controller.projectEditorDraft().summary, QStringLiteral("Q1\nQ2"));
        QCOMPARE(f.host.repository->savedProjects.waiting(), 0);

        // In the name field, Return saves.
        name->forceActiveFocus();
        // The same key is sent to the same window as before; only the focused item differs. The
        // saving flag is read straight after the press.
        f.window.key(Qt::Key_Return);
        QVERIFY(f.controller.isSavingProjectEditor());
    }

    // In a low window the card's list and editor scroll under its heading. Tab through the card and
    // Shift+Tab back: every control is reached, one focus ring shows on what holds the keys, and a
    // control in the scrolling part is brought whole into the part that is seen.
    void theKeysReachEveryControlAndKeepItInView_data()
    {
        // The key travels as an int because QFETCH needs the exact type of the column; it is cast
        // back to Qt::Key when it is sent.
        QTest::addColumn<int>("key");
        QTest::newRow("tab") << int(Qt::Key_Tab);
        QTest::newRow("shift tab") << int(Qt::Key_Backtab);
    }
    void theKeysReachEveryControlAndKeepItInView()
    {
        QFETCH(int, key);
        CardFixture f;
        // Resized before the scene loads, so the card is laid out low from the start.
        f.window.window.resize(1180, 440);
        QVERIFY(f.open());
        f.controller.beginEditingProject(f.projectID);
        f.settleCatalogReloads();
        QVERIFY(QTest::qWaitForWindowActive(&f.window.window));
        QQuickItem *scroll = f.window.item(QStringLiteral("projectsScroll"));
        QVERIFY(scroll);
        // The open editor makes the card's content taller than the low window's scroll, once the
        // window has laid it out.
        QVERIFY(test::waitUntilLaidOut(
            &f.window.window, [&] { return scroll->property("contentHeight").toReal() > scroll->height(); }));
        const auto sceneRect
            = [](const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // Measured once, after the layout has settled, because scrolling moves the content and not
        // the scroll item itself. One pixel of slack on each side lets a ring at a fractional
        // position pass: half a pixel outside is accepted, two are not.
        const QRectF seen = sceneRect(scroll).adjusted(-1, -1, 1, 1);
        // An item counts as within itself. A null ancestor is never matched, so a ring without a
        // target fails the check below.
        const auto within = [](const QQuickItem *item, const QQuickItem *ancestor) {
            for (; item; item = item->parentItem()) {
                if (item == ancestor)
                    return true;
            }
            return false;
        };

        // A list row draws its ring as a mark within itself.
        const auto shownRings = [&] {
            return findItems(f.window.rootItem(), QStringLiteral("focusRing"))
                + findItems(f.window.rootItem(), QStringLiteral("rowFocusMark"));
        };
        QStringList reached;
        QQuickItem *first = nullptr;
        // The walk ends when focus returns to the item reached by the first press. The cap of 40
        // presses keeps a chain that never comes back from looping forever.
        for (int press = 0; press < 40; ++press) {
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier held, so both are sent.
            QTest::keyClick(
                &f.window.window, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QQuickItem *focused = f.window.window.activeFocusItem();
            QVERIFY(focused);
            if (focused == first)
                break;
            if (!first)
                first = focused;
            // Focus often sits on an inner item, such as the fieldInput inside projectNameField.
            // Collecting the names of all its ancestors lets the final check look for the outer
            // control, and the joined path tells a failure message where the keys were.
            QStringList names;
            for (const QQuickItem *item = focused; item; item = item->parentItem())
                names.append(item->objectName());
            const QString where = names.join(u'/');
            QVERIFY2(
                test::waitUntilLaidOut(&f.window.window, [&] { return shownRings().size() == 1; }), qPrintable(where));
            // Looked up again after the wait, since the rings on show may have changed during it.
            // The ring's target may be the focused item or one of its ancestors.
            QQuickItem *ring = shownRings().first();
            QVERIFY2(within(focused, ring->property("target").value<QQuickItem *>()), qPrintable(where));
            // The ring scrolls its control into view on a later turn, from where the window laid it out.
            if (within(focused, scroll)) {
                // Only controls inside the scroll are held to this; those outside it do not move
                // with the content. The ring is measured again on each try.
                QVERIFY2(test::waitUntilLaidOut(&f.window.window, [&] { return seen.contains(sceneRect(ring)); }),
                    qPrintable(where));
            }
            reached.append(names);
        }
        // The keys moved through the summary without typing into it.
        QCOMPARE(f.controller.projectEditorDraft().summary,
            QStringLiteral("Interviews and notes from the field.\nSecond line.\nThird line is cut."));
        // The same stops are expected in both directions, in no particular order. The delete
        // button is among them because an existing project is being edited.
        for (const QString &stop : { QStringLiteral("newProjectButton"), QStringLiteral("projectRow"),
                 QStringLiteral("projectNameField"), QStringLiteral("projectSummaryEditor"),
                 QStringLiteral("cancelProjectButton"), QStringLiteral("deleteProjectButton"),
                 QStringLiteral("saveProjectButton"), QStringLiteral("doneButton") })
            QVERIFY2(reached.contains(stop), qPrintable(stop));
    }

    // Compares no pixels itself: it opens the editor on Research, so that the picture shows the
    // list and the editor together, and grabs the window under a fixed name.
    void screenshots()
    {
        CardFixture f;
        QVERIFY(f.open());
        f.controller.beginEditingProject(f.projectID);
        f.settleCatalogReloads();
        f.window.grab(QStringLiteral("sheet-projects"));
    }
};

KAVLO_TEST(ProjectManagementSheetTest)

} // namespace ProjectManagementSheetSuite
#include "ProjectManagementSheetTest.moc"
