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
// content out of reach, which lands in `faults`. Returns the part left on screen. With
// `wholly`, an item cut away entirely counts too (below the fold of a column with no bar).
bool hasVisibleScrollBar(QQuickItem *flickable, int orientation);
QRectF visiblePart(QQuickItem *item, const QString &label, QStringList &faults,
    QSizeF windowSize = QSizeF(minimumWindow), bool wholly = false)
{
    QRectF visible = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const auto cut = [&](const QRectF &bounds, QQuickItem *by) {
        const QRectF kept = visible.intersected(bounds);
        // Cut away entirely, the item lies beyond one side or another of the bounds.
        const bool sideways = kept.isEmpty() ? visible.right() <= bounds.left() || visible.left() >= bounds.right()
                                             : visible.left() < kept.left() - 1 || visible.right() > kept.right() + 1;
        const bool downward = kept.isEmpty() ? visible.bottom() <= bounds.top() || visible.top() >= bounds.bottom()
                                             : visible.top() < kept.top() - 1 || visible.bottom() > kept.bottom() + 1;
        if ((sideways || downward) && (wholly || !kept.isEmpty())) {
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
        cut(QRectF(QPointF(0, 0), windowSize), nullptr);
    return visible;
}

// The scroll bar attached to `flickable` for the given orientation (1 horizontal, 2 vertical), or
// null. The attached object is a child of the flickable; the bar itself may stand anywhere.
QQuickItem *attachedScrollBar(QQuickItem *flickable, int orientation)
{
    const auto children = flickable->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    for (QObject *child : children) {
        if (child->inherits("QQuickScrollBarAttached"))
            return child->property(orientation == 1 ? "horizontal" : "vertical").value<QQuickItem *>();
    }
    return nullptr;
}

bool isShownScrollBar(QQuickItem *bar, int orientation)
{
    return bar && bar->inherits("QQuickScrollBar") && bar->property("orientation").toInt() == orientation
        && bar->property("policy").toInt() == 2 && isShown(bar) && bar->property("size").toReal() < 1.0;
}

// A scroll bar the person can see on `flickable` for the given orientation (1 horizontal,
// 2 vertical): shown for good, not only while scrolling, and shorter than the track.
bool hasVisibleScrollBar(QQuickItem *flickable, int orientation)
{
    if (isShownScrollBar(attachedScrollBar(flickable, orientation), orientation))
        return true;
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

// The texts and glass surfaces a person reads and sees in `root`.
void collectContent(QQuickItem *root, QList<QQuickItem *> &content)
{
    if (!root->isVisible() || root->opacity() <= 0)
        return;
    const bool surface = QByteArray(root->metaObject()->className()).startsWith("KavloGlassSurface");
    if ((surface || isTextItem(root)) && root->width() > 0 && root->height() > 0)
        content.append(root);
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        collectContent(child, content);
}

QString describe(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Opens what `place` names in the ready window: a screen, the sidebar beside the dashboard, or the
// administration sheet over the settings page.
bool openPlace(ReadyWindow &w, const QString &place)
{
    if (place == QLatin1String("settings") || place == QLatin1String("administration"))
        w.model->navigateToSettings();
    else
        w.model->navigateToDashboard();
    w.settle();
    if (place == QLatin1String("administration")) {
        QQuickItem *settings = w.item(QStringLiteral("settingsScreen"));
        if (!settings)
            return false;
        auto *screenModel = settings->property("screenModel").value<QObject *>();
        if (!screenModel)
            return false;
        screenModel->setProperty("presentedSheet", QStringLiteral("inviteManagement"));
        w.settle();
        return waitUntil([&] { return w.item(QStringLiteral("inviteManagementView")) != nullptr; });
    }
    return true;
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
            for (const Conversation &conversation : w.model->chat().conversations()->conversations()) {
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
                w.model->tasksController()->selectTask(tasks->tasks().constFirst().id());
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

    // The sidebar at both window sizes and the administration sheet at the smallest: what lies below
    // their fold is reached through a scroll bar the person can see, and the sheet keeps its 700
    // points of height.
    void sidebarAndAdministrationScrollVisibly_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QSize>("size");
        QTest::newRow("sidebar, smallest") << QStringLiteral("sidebar") << QStringLiteral("sidebar") << minimumWindow;
        QTest::newRow("sidebar, usual") << QStringLiteral("sidebar") << QStringLiteral("sidebar") << QSize(1400, 900);
        QTest::newRow("administration, smallest")
            << QStringLiteral("administration") << QStringLiteral("inviteManagementView") << minimumWindow;
    }
    void sidebarAndAdministrationScrollVisibly()
    {
        QFETCH(QString, place);
        QFETCH(QString, root);
        QFETCH(QSize, size);
        ReadyWindow w;
        QVERIFY(w.load(size));
        QCOMPARE(w.window->size(), size);
        QVERIFY(openPlace(w, place));
        QQuickItem *shown = w.item(root);
        QVERIFY(shown);
        QVERIFY(w.waitStill(shown));
        if (place == QLatin1String("administration"))
            QVERIFY2(shown->height() >= 700, qPrintable(QString::number(shown->height())));

        QList<QQuickItem *> texts;
        collectTexts(shown, texts);
        QVERIFY(texts.size() > 5);
        QStringList faults;
        for (QQuickItem *text : std::as_const(texts))
            visiblePart(text, text->property("text").toString().left(40), faults, QSizeF(size), true);
        if (!faults.isEmpty())
            QFAIL(qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // Each scrolling page's bar stands beside its content, not over the cards' right edges or any
    // text: the dashboard's and settings' pages, the sidebar and the administration sheet.
    void scrollBarsStandBesideTheContent_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("flickable");
        QTest::newRow("dashboard") << QStringLiteral("dashboard") << QStringLiteral("dashboardPage");
        QTest::newRow("settings") << QStringLiteral("settings") << QStringLiteral("settingsPage");
        QTest::newRow("sidebar") << QStringLiteral("sidebar") << QStringLiteral("sidebarScroller");
        QTest::newRow("administration") << QStringLiteral("administration") << QStringLiteral("administrationScroll");
    }
    void scrollBarsStandBesideTheContent()
    {
        QFETCH(QString, place);
        QFETCH(QString, flickable);
        ReadyWindow w;
        QVERIFY(w.load(minimumWindow));
        QVERIFY(openPlace(w, place));
        QQuickItem *page = w.item(flickable);
        QVERIFY(page);
        QVERIFY(w.waitStill(page));
        QQuickItem *bar = attachedScrollBar(page, 2);
        QVERIFY(bar);
        QVERIFY2(isShownScrollBar(bar, 2), "the page is longer than the window: its bar must show");
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QRectF pageRect = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        // Along the page's right edge, inside it or in the margin just beyond it.
        QVERIFY2(barRect.center().y() > pageRect.top() && barRect.center().y() < pageRect.bottom()
                && qAbs(barRect.center().x() - pageRect.right()) <= 16,
            qPrintable(describe(barRect) + describe(pageRect)));

        // Over the whole length of the page, scrolled a screen at a time.
        QStringList faults;
        const qreal end = page->property("contentHeight").toReal() - page->height();
        for (qreal y = 0;; y = std::min(end, y + page->height() / 2)) {
            page->setProperty("contentY", y);
            QVERIFY(w.waitForFrame());
            QList<QQuickItem *> content;
            collectContent(page->property("contentItem").value<QQuickItem *>(), content);
            // The sidebar's header scrolls with its rows, drawn beside the list over the list's header.
            if (QQuickItem *header = flickable == QLatin1String("sidebarScroller")
                    ? w.item(QStringLiteral("sidebarHeaderBlock"))
                    : nullptr)
                collectContent(header, content);
            QVERIFY(!content.isEmpty());
            for (QQuickItem *item : std::as_const(content)) {
                const QRectF rect
                    = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersected(pageRect);
                if (rect.intersects(barRect))
                    faults.append(QStringLiteral("%1 %2 under the bar %3")
                                      .arg(QString::fromLatin1(item->metaObject()->className()),
                                          item->property("text").toString().left(30), describe(barRect)));
            }
            if (y >= end)
                break;
        }
        faults.removeDuplicates();
        if (!faults.isEmpty())
            QFAIL(qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

KAVLO_TEST(MinimumWindowTest)

} // namespace MinimumWindowSuite
#include "MinimumWindowTest.moc"
