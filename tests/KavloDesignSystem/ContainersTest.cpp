/*
 * Loads small QML scenes through QuickFixture, finds items by objectName and checks their
 * visibility, text and geometry. Each test builds its own fixture, so no scene carries over to the
 * next. The look-ups depend on object names set inside the components, such as "toolbarEyebrow",
 * so renaming one there breaks the test here.
 */
#include "tests/KavloDesignSystem/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QRegularExpression>
#include <QTest>

namespace ContainersSuite {

using namespace kavlo;
using kavlo::test::QuickFixture;

namespace {

// Puts the imports in front of the body, so a test only writes its root object. The body must hold
// exactly one root, which is why tests comparing two components wrap them in a Column.
QByteArray snippet(const QByteArray &body)
{
    return "import QtQuick\nimport Kavlo.DesignSystem\n" + body;
}

} // namespace

class ContainersTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest drops this setting after each test function, so it is armed again in init(), which
    // also runs before each data row. It has to be in place before a fixture loads its QML, or
    // warnings from loading would pass unnoticed.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:|[Bb]inding loop|QML"))); }

    void toolbarShowsOnlyTheTextsItHasEyebrowInCapitals()
    {
        QuickFixture fixture(snippet(R"(
Column {
    KavloGlassToolbar { objectName: "bare"; width: 600; title: "design-review" }
    KavloGlassToolbar { objectName: "full"; width: 600; eyebrow: "Kavlo studio"; title: "design-review"; subtitle: "Topic" }
}
)"));
        // Both toolbars contain children with the same object names, so each toolbar is found
        // first and its texts are then searched for below it.
        auto *bare = fixture.find(QStringLiteral("bare"));
        auto *full = fixture.find(QStringLiteral("full"));
        QVERIFY(!bare->findChild<QQuickItem *>(QStringLiteral("toolbarEyebrow"))->isVisible());
        QVERIFY(!bare->findChild<QQuickItem *>(QStringLiteral("toolbarSubtitle"))->isVisible());
        // Extra texts must add height, so the bare toolbar may not reserve the full toolbar's room
        // for texts it hides.
        QVERIFY(full->height() > bare->height());
        // This reads the string itself. Capitals made by the font's capitalization setting would
        // leave "Kavlo studio" in the property and fail.
        QCOMPARE(full->findChild<QQuickItem *>(QStringLiteral("toolbarEyebrow"))->property("text").toString(),
            QStringLiteral("KAVLO STUDIO"));
    }

    void inspectorNeverGrowsPast320AndScrollsItsContent()
    {
        // The panel is given 500 so that the cap of 320 has something to cut, and 600 of content
        // in a height of 200 forces an overflow.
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
        // Qt Quick items do not clip by default, so without this the overflowing content would be
        // painted outside the panel.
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
        // Zero and negative counts both give no bars and must not raise a QML warning.
        QTest::newRow("none") << 0 << QStringList {};
        QTest::newRow("negative") << -2 << QStringList {};
    }
    void skeletonBarsAlternateTheirRoles()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, roles);
        QuickFixture fixture(snippet("KavloSkeleton { width: 600; rows: " + QByteArray::number(rows) + " }"));
        QStringList found;
        // Looks past the largest row count in the table, 3, so that a surplus bar lengthens the
        // list and fails the comparison. Absent indices are skipped.
        for (int index = 0; index < 6; ++index) {
            if (auto *bar = fixture.find(QStringLiteral("skeletonBar%1").arg(index)))
                found.append(bar->property("role").toString());
        }
        QCOMPARE(found, roles);
        // Only the row with three bars gets here. With none or one, skeletonBar1 does not exist
        // and could not be dereferenced.
        if (rows >= 2) {
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar0"))->height(), 54.0);
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar0"))->width(), 600.0 - 32);
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar1"))->width(), 460.0);
            QCOMPARE(fixture.find(QStringLiteral("skeletonBar1"))->height(), 18.0);
        }
    }

    void emptyStateOffersItsButtonOnlyWithTitleAndAction_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("shown");
        // The title and the action are switched separately, so each single-property row shows that
        // one of them is not enough.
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
        // The state is 800 wide and the text is long, so only the detail's own limit can keep it
        // within 320.
        QVERIFY(fixture.find(QStringLiteral("emptyStateDetail"))->width() <= 320.0);
    }

    void taskCardMetaRowShowsWhatTheTaskHas()
    {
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
        QVERIFY(attachments->x() < due->x());
        // The detail here is a single letter and never reaches the limit, so the limit is read
        // from the property.
        QCOMPARE(
            full->findChild<QQuickItem *>(QStringLiteral("taskCardDetail"))->property("maximumLineCount").toInt(), 3);
    }
};

KAVLO_TEST(ContainersTest)

} // namespace ContainersSuite
#include "ContainersTest.moc"
