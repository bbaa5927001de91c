#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"

#include <QDir>

namespace MinimumWindowSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

constexpr QSize minimumWindow { 1180, 760 };

// Follows `item`'s rectangle up through every clipping ancestor and the window's edge. Each cut
// must be made by a flickable that shows a scroll bar for the axis it cuts; anything else hides
// content out of reach, which lands in `faults`. Returns the part left on screen.
bool hasVisibleScrollBar(QQuickItem *flickable, int orientation);
QRectF visiblePart(QQuickItem *item, const QString &label, QStringList &faults)
{
    QRectF visible = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const auto cut = [&](const QRectF &bounds, QQuickItem *by) {
        const QRectF kept = visible.intersected(bounds);
        const bool sideways = visible.left() < kept.left() - 1 || visible.right() > kept.right() + 1;
        const bool downward = visible.top() < kept.top() - 1 || visible.bottom() > kept.bottom() + 1;
        if ((sideways || downward) && !kept.isEmpty()) {
            const bool reachable = by && by->inherits("QQuickFlickable") && (!sideways || hasVisibleScrollBar(by, 1))
                && (!downward || hasVisibleScrollBar(by, 2));
            if (!reachable)
                faults.append(
                    QStringLiteral("cut off and out of reach (%1): \"%2\"")
                        .arg(
                            by ? QString::fromLatin1(by->metaObject()->className()) : QStringLiteral("window"), label));
        }
        visible = kept;
    };
    for (QQuickItem *ancestor = item->parentItem(); ancestor && !visible.isEmpty(); ancestor = ancestor->parentItem()) {
        if (ancestor->clip())
            cut(ancestor->mapRectToScene(QRectF(0, 0, ancestor->width(), ancestor->height())), ancestor);
    }
    if (!visible.isEmpty())
        cut(QRectF(QPointF(0, 0), QSizeF(minimumWindow)), nullptr);
    return visible;
}

// A scroll bar the person can see on `flickable` for the given orientation (1 horizontal,
// 2 vertical): shown for good, not only while scrolling, and shorter than the track.
bool hasVisibleScrollBar(QQuickItem *flickable, int orientation)
{
    QList<QQuickItem *> candidates = flickable->childItems();
    if (flickable->parentItem())
        candidates.append(flickable->parentItem()->childItems());
    for (QQuickItem *child : std::as_const(candidates)) {
        if (!child->inherits("QQuickScrollBar") || child->property("orientation").toInt() != orientation)
            continue;
        if (child->property("policy").toInt() == 2 && isShown(child) && child->property("size").toReal() < 1.0)
            return true;
    }
    return false;
}

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty();
}

void collectTexts(QQuickItem *root, QList<QQuickItem *> &texts)
{
    if (!root->isVisible() || root->opacity() <= 0)
        return;
    if (isTextItem(root) && root->width() > 0 && root->height() > 0)
        texts.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, texts);
}

bool isInside(const QQuickItem *item, const QQuickItem *ancestor)
{
    return ancestor && (item == ancestor || ancestor->isAncestorOf(item));
}

} // namespace

// Every screen at the smallest window the program allows: each text is on screen, or reachable
// through a scroll the person can see, or cut with an elision mark; none hides under a header bar.
class MinimumWindowTest final : public WindowTestCase {
    Q_OBJECT

private slots:
    void everyScreenFitsOrScrollsVisibly_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("header");
        QTest::newRow("dashboard") << QStringLiteral("dashboard") << QStringLiteral("dashboardHeader");
        QTest::newRow("board") << QStringLiteral("board") << QStringLiteral("tasksHeader");
        QTest::newRow("board with inspector") << QStringLiteral("inspector") << QStringLiteral("tasksHeader");
        QTest::newRow("list") << QStringLiteral("list") << QStringLiteral("tasksHeader");
        QTest::newRow("calendar") << QStringLiteral("calendar") << QStringLiteral("tasksHeader");
        QTest::newRow("channel") << QStringLiteral("channel") << QStringLiteral("chatHeader");
        QTest::newRow("settings") << QStringLiteral("settings") << QStringLiteral("settingsHeader");
    }
    void everyScreenFitsOrScrollsVisibly()
    {
        QFETCH(QString, screen);
        QFETCH(QString, header);
        ReadyWindow w;
        QVERIFY(w.load(minimumWindow));
        QCOMPARE(w.window->size(), minimumWindow);
        TasksController *tasks = w.model->tasksController();
        if (screen == QLatin1String("dashboard")) {
            w.model->navigateToDashboard();
        } else if (screen == QLatin1String("settings")) {
            w.model->navigateToSettings();
        } else if (screen == QLatin1String("channel")) {
            // A copy of the id: selecting republishes the list the conversation lives in.
            QUuid channel;
            for (const Conversation &conversation : w.model->conversations()->conversations()) {
                if (conversation.kind == ConversationKind::channel) {
                    channel = conversation.id();
                    break;
                }
            }
            w.model->selectConversation(channel);
        } else {
            w.model->navigateToTasks();
            w.settle();
            QQuickItem *tasksView = w.item(QStringLiteral("tasksView"));
            QVERIFY(tasksView);
            const QVariant screenModel = tasksView->property("screenModel");
            QObject *tasksScreen = screenModel.value<QObject *>();
            QVERIFY(tasksScreen);
            tasksScreen->setProperty(
                "viewMode", screen == QLatin1String("inspector") ? QStringLiteral("board") : screen);
            if (screen == QLatin1String("inspector"))
                w.model->selectTask(tasks->tasks().constFirst().id());
        }
        w.settle();
        // The screen has swapped in and the sidebar and columns stand where the layout puts them.
        QQuickItem *current = w.item(QStringLiteral("currentScreen"));
        QVERIFY(current);
        QVERIFY(w.waitStill(current));
        QVERIFY(w.waitStill(w.item(header)));

        QDir().mkpath(QStringLiteral("screenshots"));
        QVERIFY(w.window->grabWindow().save(QStringLiteral("screenshots/minimum-%1.png").arg(screen)));

        QQuickItem *detail = w.item(QStringLiteral("currentScreen"));
        QVERIFY(detail);
        QQuickItem *headerBar = w.item(header);
        QVERIFY(headerBar);
        const QRectF headerRect = headerBar->mapRectToScene(QRectF(0, 0, headerBar->width(), headerBar->height()));
        QList<QQuickItem *> texts;
        collectTexts(detail, texts);
        QVERIFY(texts.size() > 5);
        QStringList faults;
        for (QQuickItem *text : std::as_const(texts)) {
            const QString shown = text->property("text").toString().left(40);
            const bool elides = text->property("elide").toInt() != 0 || text->property("wrapMode").toInt() != 0;
            if (!elides && text->property("implicitWidth").toReal() > text->width() + 1)
                faults.append(QStringLiteral("cut without an elision mark: \"%1\"").arg(shown));

            const QRectF visible = visiblePart(text, shown, faults);
            if (!visible.isEmpty() && !isInside(text, headerBar)
                && visible.intersects(headerRect.adjusted(1, 1, -1, -1)))
                faults.append(QStringLiteral("under the header bar: \"%1\"").arg(shown));
        }
        if (!faults.isEmpty())
            QFAIL(qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

KAVLO_TEST(MinimumWindowTest)

} // namespace MinimumWindowSuite
#include "MinimumWindowTest.moc"
