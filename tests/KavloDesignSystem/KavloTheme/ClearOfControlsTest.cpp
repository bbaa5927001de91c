// An item floating over the window (the toast) keeps its resting place wherever it covers no control
// the keys can reach, and rises just clear of those it would cover, in the frontmost layer or on the
// page.

#include "KavloDesignSystem/KavloTheme/KavloClearOfControls.h"
#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/FrameWaits.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QQuickItem>
#include <QTest>

namespace ClearOfControlsSuite {

using kavlo::KavloClearOfControls;
using kavlo::test::QuickFixture;

// A 200 by 50 toast resting 20 from the scene's lower right corner, shown while the scene's
// `toastShown` holds, lifted by its `clearance`; it closes the scene's root item.
const QByteArray cornerToast = R"(
    Rectangle {
        id: toast
        objectName: "toast"
        visible: scene.toastShown
        z: 10
        width: 200; height: 50
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        anchors.bottomMargin: 20 + clearance.lift
    }
    KavloClearOfControls {
        id: clearance
        objectName: "clearance"
        item: toast
        topLimit: 20
    }
}
)";

class ClearOfControlsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    // (box resting at 300,400 100x60 in the window, controls, top limit) -> the box's top.
    void clearTop_data()
    {
        QTest::addColumn<QList<QRectF>>("controls");
        QTest::addColumn<qreal>("topLimit");
        QTest::addColumn<qreal>("top");
        const qreal gap = KavloClearOfControls::gap;
        QTest::newRow("nothing beneath") << QList<QRectF> {} << 0.0 << 400.0;
        QTest::newRow("a control beside it") << QList<QRectF> { QRectF(100, 420, 80, 30) } << 0.0 << 400.0;
        QTest::newRow("a control beneath: just above it")
            << QList<QRectF> { QRectF(320, 430, 60, 30) } << 0.0 << 430 - gap - 60;
        QTest::newRow("within the gap of one: above it")
            << QList<QRectF> { QRectF(320, 465, 60, 20) } << 0.0 << 465 - gap - 60;
        QTest::newRow("a stack of controls: above the stack")
            << QList<QRectF> { QRectF(320, 430, 60, 30), QRectF(320, 380, 60, 30) } << 0.0 << 380 - gap - 60;
        QTest::newRow("room between two: between them")
            << QList<QRectF> { QRectF(320, 430, 60, 30), QRectF(320, 300, 60, 30) } << 0.0 << 430 - gap - 60;
        QTest::newRow("nowhere clear below the limit: where it rests")
            << QList<QRectF> { QRectF(320, 430, 60, 30) } << 380.0 << 400.0;
    }
    void clearTop()
    {
        QFETCH(QList<QRectF>, controls);
        QFETCH(qreal, topLimit);
        QFETCH(qreal, top);
        QCOMPARE(KavloClearOfControls::clearTop(QRectF(300, 400, 100, 60), controls, topLimit), top);
    }

    // A toast in the window's corner over an open sheet whose Done lies there rises clear of it; over
    // the page beside a control it keeps its corner; gone, it rests again.
    void aToastRisesClearOfTheControlItWouldCover()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property bool layerShown: false
    property bool toastShown: true
    KavloButton { objectName: "pageButton"; x: 10; y: 420; label: "Page" }
    Item {
        anchors.fill: parent
        visible: scene.layerShown
        KavloModal.layer: visible
        KavloButton { objectName: "done"; x: 540; y: 430; label: "Done" }
    }
)" + cornerToast);
        QVERIFY(fixture.exposed);
        auto *toast = fixture.find(QStringLiteral("toast"));
        auto *done = fixture.find(QStringLiteral("done"));
        QVERIFY(toast && done);
        const auto rect = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
        const qreal resting = rect(toast).top();
        QVERIFY(!rect(toast).intersects(rect(fixture.find(QStringLiteral("pageButton")))));

        fixture.root->setProperty("layerShown", true);
        QTRY_VERIFY(!rect(toast).intersects(rect(done)));
        QCOMPARE(rect(toast).bottom(), rect(done).top() - KavloClearOfControls::gap);

        fixture.root->setProperty("layerShown", false);
        QTRY_COMPARE(rect(toast).top(), resting);
    }

    // Over the page, a toast covers no control the keys can reach, each taken by its whole box: above a
    // field whose text stops short of the corner it rises; where the page's fields run down to the
    // window's edge with no gap to rise into, the page ends above it (`room`) while it shows.
    void aToastOverThePageCoversNoControl_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("roomMade");
        QTest::newRow("a field whose text stops short of the toast") << QStringLiteral("field") << false;
        QTest::newRow("fields down to the window's edge") << QStringLiteral("stack") << true;
    }
    void aToastOverThePageCoversNoControl()
    {
        QFETCH(QString, page);
        QFETCH(bool, roomMade);
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    id: scene
    width: 640; height: 480
    property string page
    property bool toastShown: false
    Item {
        objectName: "page"
        anchors.fill: parent
        anchors.bottomMargin: clearance.room
        clip: true
        TextInput {
            visible: scene.page === "field"
            x: 100; y: 420; width: 530; height: 30
            text: "Ab"
            activeFocusOnTab: true
        }
        Column {
            visible: scene.page === "stack"
            y: 10
            spacing: 4
            Repeater {
                model: 14
                TextInput { width: 620; height: 30; text: "x"; activeFocusOnTab: true }
            }
        }
    }
)" + cornerToast);
        QVERIFY(fixture.exposed);
        fixture.root->setProperty("page", page);
        auto *toast = fixture.find(QStringLiteral("toast"));
        auto *pageArea = fixture.find(QStringLiteral("page"));
        QVERIFY(toast && pageArea);
        const auto box
            = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // The controls' boxes as the page shows them.
        const auto covered = [&] {
            QList<QQuickItem *> pending { pageArea };
            while (!pending.isEmpty()) {
                QQuickItem *item = pending.takeLast();
                if (!item->isVisible())
                    continue;
                pending.append(item->childItems());
                const QRectF shown = box(item).intersected(box(pageArea));
                if (item->activeFocusOnTab() && shown.intersects(box(toast)))
                    return true;
            }
            return false;
        };
        fixture.root->setProperty("toastShown", true);
        QTRY_VERIFY(!covered());
        QCOMPARE(
            fixture.root->findChild<QObject *>(QStringLiteral("clearance"))->property("room").toReal() > 0, roomMade);
        // It stays so over the frames that follow: the page laid out above it keeps its room.
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QVERIFY(kavlo::test::waitForFrame(&fixture.window));
        QVERIFY(!covered());

        fixture.root->setProperty("toastShown", false);
        QTRY_COMPARE(box(pageArea).bottom(), 480.0);
    }
};

KAVLO_TEST(ClearOfControlsTest)

} // namespace ClearOfControlsSuite
#include "ClearOfControlsTest.moc"
