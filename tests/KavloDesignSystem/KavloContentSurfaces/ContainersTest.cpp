/*
 * Builds small QML scenes around the design-system containers and checks the geometry, visibility,
 * text and accessibility they end up with. Each test slot makes its own QuickFixture, so no state
 * passes from one case to the next, and a slot ending in _data fills the table that its namesake
 * then runs through row by row. Items are reached by objectName, so renaming one in a component
 * breaks the lookups here. Where wrapping or scene positions are measured, the slot first requires
 * an exposed window and waits for a frame, then compares rectangles mapped to scene coordinates.
 */
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"
#include "tests/support/TextExtent.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace ContainersSuite {

using namespace kavlo;
using kavlo::test::laidOutTextHeight;
using kavlo::test::QuickFixture;

namespace {

// The body must hold a single root object, as any QML document does. The two import lines come
// first, so a line number in a QML error is two higher than the line within the body.
QByteArray snippet(const QByteArray &body)
{
    return "import QtQuick\nimport Kavlo.DesignSystem\n" + body;
}

//! Every item named `name` in the visual tree under `root` (a Repeater's items have no QObject parent).
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    // The root itself can match, and a match does not end the descent: nested items of the same
    // name are all returned, outer ones before inner ones.
    if (root->objectName() == name)
        found.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        found.append(itemsNamed(child, name));
    return found;
}

} // namespace

// Qt Test finds the cases through the meta-object, so a function runs only if it stands under the
// private slots. As the class is defined in a source file, the .moc include at the bottom is what
// brings that meta-object in.
class ContainersTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. Qt Test forgets these patterns once a test
    // function ends, so setting them once for the whole class would leave later cases unguarded.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void toolbarShowsOnlyTheTextsItHasEyebrowInCapitals()
    {
        QuickFixture fixture(snippet(R"(
Column {
    KavloGlassToolbar { objectName: "bare"; width: 600; title: "design-review" }
    KavloGlassToolbar { objectName: "full"; width: 600; eyebrow: "Kavlo studio"; title: "design-review"; subtitle: "Topic" }
}
)"));
        auto *bare = fixture.find(QStringLiteral("bare"));
        auto *full = fixture.find(QStringLiteral("full"));
        // Both toolbars hold items with the same names, so the search starts from one toolbar
        // rather than from the fixture.
        QVERIFY(!bare->findChild<QQuickItem *>(QStringLiteral("toolbarEyebrow"))->isVisible());
        QVERIFY(!bare->findChild<QQuickItem *>(QStringLiteral("toolbarSubtitle"))->isVisible());
        // Both bars have the same width and title, so the extra height can come only from the
        // eyebrow and subtitle.
        QVERIFY(full->height() > bare->height());
        // Reads the text property itself, so the capitals must be in the string; a font
        // capitalization setting would change only the drawing and fail here.
        QCOMPARE(full->findChild<QQuickItem *>(QStringLiteral("toolbarEyebrow"))->property("text").toString(),
            QStringLiteral("KAVLO STUDIO"));
    }

    // However long its texts, the bar keeps every action inside itself: the texts give way and wrap
    // onto further lines, at least 16 points short of the actions, and the bar grows to hold them.
    // No text is cut: a long channel name or topic is read whole. Texts that fit keep one line.
    void longTextsWrapBesideTheActions_data()
    {
        // Column names and types must match the QFETCH calls in the test, and each row streams its
        // values in this order.
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("wraps"); // the title, and the subtitle when it is longer than 40

        const QString longTitle
            = QStringLiteral("quarterly planning and roadmap review for the whole product organisation");
        const QString longTopic = QStringLiteral(
            "Where every team brings its plans for the coming quarter and the roadmap gets its final word");
        // One word wider than the room left: it breaks inside the word rather than running out.
        const QString longWord = QStringLiteral("quarterly-planning-and-roadmap-review-for-the-whole-organisation");
        // Only the title is expected to wrap in this row: "Topic" has 5 characters, under the
        // limit of 40 that the test uses to call a subtitle long.
        QTest::newRow("grouped actions, long title") << true << longTitle << QStringLiteral("Topic") << true;
        QTest::newRow("grouped actions, long title and subtitle") << true << longTitle << longTopic << true;
        QTest::newRow("plain actions, long title") << false << longTitle << QString() << true;
        QTest::newRow("grouped actions, one long word") << true << longWord << QString() << true;
        QTest::newRow("grouped actions, short title") << true << QStringLiteral("design") << QString() << false;
        // A subtitle wider than the title by a fraction of a point still fits on one line.
        QTest::newRow("grouped actions, short title and subtitle")
            << true << QStringLiteral("engineering") << QStringLiteral("Auth, shell, and beta readiness.") << false;
        QTest::newRow("plain actions, short title and subtitle")
            << false << QStringLiteral("engineering") << QStringLiteral("Auth, shell, and beta readiness.") << false;
    }
    void longTextsWrapBesideTheActions()
    {
        QFETCH(bool, grouped);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, wraps);

        // The texts land unescaped inside QML string literals, so a row's title or subtitle must
        // not contain a double quote or a backslash. The third placeholder stands outside quotes
        // because groupsActions takes a bare true or false.
        const QString qml = QStringLiteral(R"(
KavloGlassToolbar {
    objectName: "bar"
    width: 560
    eyebrow: "Channel"
    title: "%1"
    subtitle: "%2"
    groupsActions: %3
    Row {
        spacing: 4
        Repeater {
            model: ["pencil", "magnifyingglass", "paperclip", "sidebar.right"]
            delegate: KavloButton { required property string modelData; objectName: "action"; variant: "icon"; size: "small"; icon: modelData }
        }
    }
}
)")
                                .arg(title, subtitle, grouped ? QStringLiteral("true") : QStringLiteral("false"));
        QuickFixture fixture(snippet(qml.toUtf8()));
        QVERIFY(fixture.exposed);
        // Row places its children in the polish step ahead of a frame, so positions read earlier
        // could still be the initial ones.
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        auto *bar = fixture.find(QStringLiteral("bar"));

        const QRectF barArea = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // Starts at the bar's right edge and moves left with each action, ending at the left edge
        // of the leftmost one.
        qreal actionsLeft = barArea.right();
        const QList<QQuickItem *> actions = itemsNamed(bar, QStringLiteral("action"));
        // Without this count an empty list would skip the loop below and pass without checking any
        // action.
        QCOMPARE(actions.size(), 4);
        for (QQuickItem *item : actions) {
            const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(barArea.contains(area), qPrintable(QStringLiteral("an action at x %1").arg(area.x())));
            actionsLeft = std::min(actionsLeft, area.left());
        }
        for (const QString &name :
            { QStringLiteral("toolbarEyebrow"), QStringLiteral("toolbarTitle"), QStringLiteral("toolbarSubtitle") }) {
            auto *text = fixture.find(name);
            // Rows with an empty subtitle have nothing to measure there, so the hidden item is
            // passed over.
            if (!text->isVisible())
                continue;
            const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            // If the leftmost action starts at x 400, for example, a text may reach x 384 at most.
            QVERIFY2(area.right() <= actionsLeft - 16, qPrintable(name));
            QVERIFY2(barArea.contains(area), qPrintable(name + QStringLiteral(" lies outside the bar")));
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(name + QStringLiteral(" is cut")));
            const bool isLong = name == QLatin1String("toolbarTitle")
                || (name == QLatin1String("toolbarSubtitle") && subtitle.size() > 40);
            // Checks both directions. With the long title and "Topic", the title must take several
            // lines while the subtitle and eyebrow must not; in the rows where wraps is false, no
            // text may exceed one line.
            QCOMPARE(text->property("lineCount").toInt() > 1, wraps && isLong);
            // Every line drawn stands inside the text's own height.
            QVERIFY2(laidOutTextHeight(text) <= text->height() + 0.5, qPrintable(name));
        }
    }

    void inspectorNeverGrowsPast320AndScrollsItsContent()
    {
        // The panel is offered 500 points so that the cap of 320 decides the width, and its
        // 600-point content is three times its height so that it has to scroll.
        QuickFixture fixture(snippet(R"(
KavloInspectorPanel {
    objectName: "panel"
    width: 500; height: 200
    Rectangle { width: 100; height: 600; color: "transparent" }
}
)"));
        auto *frame = fixture.find(QStringLiteral("inspectorFrame"));
        auto *scroll = fixture.find(QStringLiteral("inspectorScroll"));
        QCOMPARE(frame->width(), 320.0);
        QCOMPARE(scroll->width(), 320.0);
        QVERIFY(scroll->property("contentHeight").toDouble() > scroll->height());
        // Clipping keeps the overflowing content from being painted outside the scroll area.
        QCOMPARE(scroll->property("clip").toBool(), true);
    }

    void skeletonBarsAlternateTheirRoles_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("one tall bar") << 1 << QStringList { QStringLiteral("elevated") };
        QTest::newRow("three") << 3
                               << QStringList { QStringLiteral("elevated"), QStringLiteral("chrome"),
                                      QStringLiteral("elevated") };
        // Zero and negative counts must both give an empty skeleton, not an error or a stray bar.
        QTest::newRow("none") << 0 << QStringList {};
        QTest::newRow("negative") << -2 << QStringList {};
    }
    void skeletonBarsAlternateTheirRoles()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, roles);
        QuickFixture fixture(snippet("KavloSkeleton { width: 600; rows: " + QByteArray::number(rows) + " }"));
        QStringList found;
        // Probes six indexes although no row expects more than three bars, so surplus bars show up
        // as extra roles. Absent names give null and are skipped.
        for (int index = 0; index < 6; ++index) {
            if (auto *bar = fixture.find(QStringLiteral("skeletonBar%1").arg(index)))
                found.append(bar->property("role").toString());
        }
        QCOMPARE(found, roles);
        // Both bars are dereferenced below, so this needs at least two rows. The first bar must be
        // 568 wide, 32 less than the skeleton, while the second has a fixed width of 460.
        if (rows >= 2) {
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar0"))->height(), 54.0);
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar0"))->width(), 600.0 - 32);
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar1"))->width(), 460.0);
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar1"))->height(), 18.0);
        }
    }

    void emptyStateOffersItsButtonOnlyWithTitleAndAction_data()
    {
        // Each value is a piece of QML pasted into the object's body, so it must be valid property
        // assignments separated by semicolons.
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("shown");
        QTest::newRow("both") << QByteArray(R"(actionTitle: "New channel"; hasAction: true)") << true;
        QTest::newRow("title only") << QByteArray(R"(actionTitle: "New channel")") << false;
        QTest::newRow("action only") << QByteArray("hasAction: true") << false;
    }
    void emptyStateOffersItsButtonOnlyWithTitleAndAction()
    {
        QFETCH(QByteArray, properties);
        QFETCH(bool, shown);
        // The literal leaves the object open after a semicolon; the row's properties and the
        // closing brace complete it.
        QuickFixture fixture(snippet(
            R"(KavloEmptyState { width: 800; height: 500; symbol: "bubble.left.and.bubble.right"; title: "Nothing here"; detail: "A long explanation that goes on and on so that it has to wrap at the width of the detail rather than the width of the state."; )"
            + properties + " }"));
        QCOMPARE(fixture.find(QStringLiteral("emptyStateButton"))->isVisible(), shown);
        // The state is 800 wide, so it is the detail's own limit that holds it to 320.
        QVERIFY(fixture.find(QStringLiteral("emptyStateDetail"))->width() <= 320.0);
    }

    // A narrow state keeps its title and detail inside its padding: both wrap, centred, and
    // neither is cut or runs past the surface's edge.
    void emptyStateWrapsItsTextsInsideItsPadding()
    {
        QuickFixture fixture(snippet(
            R"(KavloEmptyState { objectName: "state"; width: 300; height: 500; symbol: "tray"; title: "Nothing has been shared in this channel yet"; detail: "A long explanation that goes on and on so that it has to wrap at the width of the state." })"));
        QVERIFY(fixture.exposed);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        auto *state = fixture.find(QStringLiteral("state"));
        // Insets 48 points on every side: a 300-wide state leaves 204 points for its texts, from x
        // 48 to x 252 within the state.
        const QRectF inside = state->mapRectToScene(QRectF(48, 48, state->width() - 96, state->height() - 96));
        for (const QString &name : { QStringLiteral("emptyStateTitle"), QStringLiteral("emptyStateDetail") }) {
            auto *text = fixture.find(name);
            const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(inside.contains(area), qPrintable(name));
            QVERIFY2(text->property("lineCount").toInt() > 1, qPrintable(name));
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(name));
            // An item's width can stay within bounds while its glyphs run past it, so the laid-out
            // content is measured too, with half a point allowed for rounding.
            QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5, qPrintable(name));
        }
    }

    // The paused banner the chat, tasks and notifications share: its texts keep beside Retry inside
    // the padding, the detail at most two lines, at a popover's width and a screen's; Retry carries
    // the stream's own tooltip and hint and reports the press; the banner reads as one container
    // named by its title.
    void pausedBannerKeepsItsTextsBesideRetry_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("popover") << 320;
        QTest::newRow("screen") << 900;
    }
    void pausedBannerKeepsItsTextsBesideRetry()
    {
        QFETCH(int, width);
        // The height follows implicitHeight so that the banner sizes itself to its texts at either
        // width. The retries counter is declared on this instance and records how often the retry
        // signal arrives.
        QuickFixture fixture(snippet(QByteArray(R"(KavloLiveUpdatesPausedBanner {
    objectName: "banner"; width: )")
            + QByteArray::number(width) + R"(; height: implicitHeight
    property int retries: 0
    title: "Task live updates paused"
    detail: "The connection dropped while the laptop slept and has not come back yet; another attempt follows in a few seconds, or press Retry now to reconnect at once."
    retryHelp: "Retry task live updates"; retryHint: "Reconnect the live task stream immediately."
    onRetry: retries += 1
})"));
        QVERIFY(fixture.exposed);
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        auto *banner = fixture.find(QStringLiteral("banner"));
        auto *detail = fixture.find(QStringLiteral("pauseDetail"));
        auto *retry = fixture.find(QStringLiteral("retryLiveUpdatesButton"));
        QVERIFY(banner && detail && retry);
        // Insets 8 points left and right and 4 points top and bottom, so a 320-wide banner leaves
        // 304 points across.
        const QRectF inside = banner->mapRectToScene(QRectF(8, 4, banner->width() - 16, banner->height() - 8));
        const QRectF retryArea = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
        const QRectF detailArea = detail->mapRectToScene(QRectF(0, 0, detail->width(), detail->height()));
        QVERIFY(inside.contains(retryArea));
        QVERIFY(inside.contains(detailArea));
        QVERIFY(detailArea.right() + 4 <= retryArea.left());
        QVERIFY(detail->property("lineCount").toInt() <= 2);
        QCOMPARE(retry->property("help").toString(), QStringLiteral("Retry task live updates"));
        QAccessibleInterface *retryReading = QAccessible::queryAccessibleInterface(retry);
        // The query gives null for an object without an accessible interface, so this must come
        // before the text is read. Qt owns the returned interface; it must not be deleted here.
        QVERIFY(retryReading);
        QCOMPARE(retryReading->text(QAccessible::Description),
            QStringLiteral("Reconnect the live task stream immediately."));
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(banner);
        QVERIFY(reading);
        QCOMPARE(reading->role(), QAccessible::Grouping);
        QCOMPARE(reading->text(QAccessible::Name), QStringLiteral("Task live updates paused"));
        // Calls the button's method by name instead of simulating a click. Button and test share a
        // thread, so the call runs before invokeMethod returns and the counter can be read
        // straight away.
        QMetaObject::invokeMethod(retry, "trigger");
        // Exactly one, so a press reported twice fails as well as one that is lost.
        QCOMPARE(banner->property("retries").toInt(), 1);
    }

    void taskCardMetaRowShowsWhatTheTaskHas()
    {
        // The plain card has no attachments and sets no dueText, so both meta items must hide. The
        // statuses and priorities are given in mixed or lower case to show that the card itself
        // turns them into capitals.
        QuickFixture fixture(snippet(R"(
Column {
    KavloTaskCard { objectName: "plain"; width: 320; title: "T"; detail: "D"; status: "to do"; priority: "High"; assignee: "Unassigned"; attachmentCount: 0 }
    KavloTaskCard { objectName: "full"; width: 320; title: "T"; detail: "D"; status: "In Progress"; priority: "urgent"; assignee: "Pelan"; attachmentCount: 3; dueText: "Dec 14" }
}
)"));
        auto *plain = fixture.find(QStringLiteral("plain"));
        auto *full = fixture.find(QStringLiteral("full"));
        QVERIFY(!plain->findChild<QQuickItem *>(QStringLiteral("taskCardAttachments"))->isVisible());
        QVERIFY(!plain->findChild<QQuickItem *>(QStringLiteral("taskCardDue"))->isVisible());
        QCOMPARE(plain->findChild<QQuickItem *>(QStringLiteral("taskCardStatus"))->property("text").toString(),
            QStringLiteral("TO DO"));
        QCOMPARE(full->findChild<QQuickItem *>(QStringLiteral("taskCardPriority"))->property("text").toString(),
            QStringLiteral("URGENT"));
        auto *attachments = full->findChild<QQuickItem *>(QStringLiteral("taskCardAttachments"));
        auto *due = full->findChild<QQuickItem *>(QStringLiteral("taskCardDue"));
        QVERIFY(attachments->isVisible() && due->isVisible());
        // These x values are relative to each item's parent, so the comparison means something
        // only while both sit in the same one.
        QVERIFY(attachments->x() < due->x());
        // Reads the limit rather than the lines drawn, because the sample detail is a single
        // letter.
        QCOMPARE(
            full->findChild<QQuickItem *>(QStringLiteral("taskCardDetail"))->property("maximumLineCount").toInt(), 3);
    }
};

KAVLO_TEST(ContainersTest)

} // namespace ContainersSuite
#include "ContainersTest.moc"
