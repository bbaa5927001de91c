#include "KavloApp/KavloApplication.h"
#include "KavloDesignSystem/KavloFonts.h"
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/Search/Model/WorkspaceSearch.h"
#include "KavloFeatures/Shell/Screen/MenuCommandRules.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QAccessible>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace MenuBarSuite {

using namespace kavlo;

namespace {

QQuickItem *child(QObject *root, const QString &name)
{
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}

// The keys on the toolbar's Search, then F10: the File menu opens with the keys in it.
void openTheFileMenuFromSearch(kavlo::test::ReadyWindow &w, QQuickItem *&search, QObject *&fileMenu)
{
    search = w.item(QStringLiteral("toolbar-presentSearch"));
    QVERIFY(search);
    search->forceActiveFocus(Qt::TabFocusReason);
    fileMenu = w.window->findChild<QObject *>(QStringLiteral("fileMenu"));
    QVERIFY(fileMenu);
    w.key(Qt::Key_F10);
    QTRY_VERIFY(fileMenu->property("opened").toBool());
}

} // namespace

// The window's menu bar: every item shows its key beside its title, in the app's typeface, and F10
// reaches it.
class MenuBarTest final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QTest::failOnWarning(kavlo::test::qmlWarningsAnd(QStringLiteral("not placed in the graphics scene")));
    }

    void eachItemShowsItsShortcutInTheAppsTypeface_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shortcut");
        for (const MenuCommandInfo &command : MenuCommandRules::commands()) {
            QTest::newRow(qPrintable(command.id)) << QStringLiteral("menu-") + command.id << command.title
                                                  << QKeySequence(command.shortcut).toString(QKeySequence::NativeText);
        }
        QTest::newRow("quit") << QStringLiteral("menu-quit") << QStringLiteral("Quit")
                              << QKeySequence(QStringLiteral("Ctrl+Q")).toString(QKeySequence::NativeText);
    }

    void eachItemShowsItsShortcutInTheAppsTypeface()
    {
        QFETCH(QString, item);
        QFETCH(QString, title);
        QFETCH(QString, shortcut);
        QVERIFY(!shortcut.isEmpty());
        QQmlApplicationEngine engine;
        QVERIFY(loadMainWindow(engine));
        QObject *window = engine.rootObjects().constFirst();
        // The items are made as the menu first opens; it is then wide enough for both: the key
        // never sits on the title.
        QObject *fileMenu = window->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QVERIFY(QMetaObject::invokeMethod(fileMenu, "open"));
        QTRY_VERIFY(fileMenu->property("opened").toBool());
        QQuickItem *menuItem = child(window, item);
        QVERIFY2(menuItem, qPrintable(item));
        QQuickItem *titleLabel = child(menuItem, QStringLiteral("menuTitle"));
        QQuickItem *keyLabel = child(menuItem, QStringLiteral("menuShortcut"));
        QVERIFY(titleLabel && keyLabel);
        QCOMPARE(titleLabel->property("text").toString(), title);
        QCOMPARE(keyLabel->property("text").toString(), shortcut);
        QVERIFY(keyLabel->implicitWidth() > 0);
        QCOMPARE(titleLabel->property("font").value<QFont>().family(), KavloFonts::textFamily());
        QCOMPARE(keyLabel->property("font").value<QFont>().family(), KavloFonts::textFamily());
        QVERIFY2(keyLabel->mapToItem(menuItem, QPointF(0, 0)).x()
                >= titleLabel->mapToItem(menuItem, QPointF(titleLabel->implicitWidth(), 0)).x(),
            qPrintable(item));
        QVERIFY(keyLabel->mapToItem(menuItem, QPointF(keyLabel->implicitWidth(), 0)).x() <= menuItem->width());
    }

    void theBarIsSetInTheAppsTypeface()
    {
        QQmlApplicationEngine engine;
        QVERIFY(loadMainWindow(engine));
        QQuickItem *bar = child(engine.rootObjects().constFirst(), QStringLiteral("menuBar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("font").value<QFont>().family(), KavloFonts::textFamily());
        QObject *fileMenu = engine.rootObjects().constFirst()->findChild<QObject *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QCOMPARE(fileMenu->property("font").value<QFont>().family(), KavloFonts::textFamily());
    }

    // The bar has a name for a reader, who hears it wherever the keys rest on the bar (a menu's
    // mnemonic may leave them there).
    void theBarIsNamedForAReader()
    {
        QQmlApplicationEngine engine;
        QVERIFY(loadMainWindow(engine));
        QQuickItem *bar = child(engine.rootObjects().constFirst(), QStringLiteral("menuBar"));
        QVERIFY(bar);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Menu bar"));
    }

    // F10 reaches the menu bar, as on the desktop: it opens the File menu with the keys in it, on its
    // first command that acts, marked (a reader hears them once, there:
    // WindowAccessibilityTest.reachingTheMenusFromTheKeysIsHeardOnceOnWhatHoldsThem), so a Return after
    // it stays in the menu and never acts on the control that had the keys; Escape closes the menu and
    // gives them back to that control. Under a sheet it waits with the menus, typing nothing into the
    // sheet's field. Opened by the pointer, the menu marks nothing.
    void f10ReachesTheMenuBarAndEscapeGivesTheKeysBack()
    {
        kavlo::test::ReadyWindow w;
        QVERIFY(w.load());
        QQuickItem *search = nullptr;
        QObject *fileMenu = nullptr;
        openTheFileMenuFromSearch(w, search, fileMenu);
        if (QTest::currentTestFailed())
            return;
        const auto menuItem = fileMenu->property("contentItem").value<QQuickItem *>();
        QVERIFY(menuItem);
        QVERIFY2(!search->hasActiveFocus() && w.window->activeFocusItem()
                && (w.window->activeFocusItem() == menuItem->parentItem()
                    || menuItem->parentItem()->isAncestorOf(w.window->activeFocusItem())),
            qPrintable(w.window->activeFocusItem() ? w.window->activeFocusItem()->objectName() : QString()));
        // The first command that acts now holds the keys, marked.
        QQuickItem *first = nullptr;
        for (int i = 0; !first && i < fileMenu->property("count").toInt(); ++i) {
            QQuickItem *entry = nullptr;
            QVERIFY(QMetaObject::invokeMethod(fileMenu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i)));
            if (entry && entry->objectName().startsWith(QLatin1String("menu-")) && entry->isEnabled())
                first = entry;
        }
        QVERIFY(first);
        QCOMPARE(w.window->activeFocusItem(), first);
        QVERIFY(first->property("highlighted").toBool());
        w.key(Qt::Key_Return);
        QVERIFY(!w.model->workspaceSearch()->isSearchPresented());
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->property("visible").toBool());
        QTRY_VERIFY(search->hasActiveFocus());
        QVERIFY(!w.model->workspaceSearch()->isSearchPresented());

        // Under a sheet: the sheet's field keeps the keys and types nothing.
        w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = w.window->activeFocusItem()) && field->inherits("QQuickTextInput"));
        w.key(Qt::Key_F10);
        QVERIFY(!fileMenu->property("visible").toBool());
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.window->activeFocusItem() || !w.window->activeFocusItem()->inherits("QQuickTextInput"));

        // Opened by the pointer on its title, the menu marks nothing.
        QQuickItem *title = nullptr;
        for (QQuickItem *item : w.window->findChildren<QQuickItem *>()) {
            if (item->inherits("QQuickMenuBarItem"))
                title = item;
        }
        QVERIFY(title);
        w.click(title);
        QTRY_VERIFY(fileMenu->property("opened").toBool());
        QCOMPARE(fileMenu->property("currentIndex").toInt(), -1);
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->property("visible").toBool());
    }

    // The command the keys are on draws the focus ring, 3:1 against the menu round it in both themes,
    // as every control the keys reach does; the faint fill that marks it also marks the row under
    // the pointer and is far below that. The command the keys left draws none.
    void theCommandTheKeysAreOnDrawsItsRing()
    {
        kavlo::test::ReadyWindow w;
        QVERIFY(w.load());
        QQuickItem *search = nullptr;
        QObject *fileMenu = nullptr;
        openTheFileMenuFromSearch(w, search, fileMenu);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *left = w.window->activeFocusItem();
        QVERIFY(left && left->objectName().startsWith(QLatin1String("menu-")));
        w.key(Qt::Key_Down);
        QQuickItem *command = nullptr;
        QTRY_VERIFY((command = w.window->activeFocusItem()) && command != left);
        QVERIFY2(command->objectName().startsWith(QLatin1String("menu-")), qPrintable(command->objectName()));
        QQuickItem *ring = child(command, QStringLiteral("focusRing"));
        QVERIFY2(ring, "the command the keys are on has no focus ring");
        QTRY_VERIFY(ring->isVisible());
        QQuickItem *leftRing = child(left, QStringLiteral("focusRing"));
        QVERIFY(leftRing && !leftRing->isVisible());
        QVERIFY(w.waitForFrame());
        w.saveLightAndDark(QStringLiteral("menu-command-with-the-keys"), QStringLiteral("screenshots"),
            [&](const QString &mode, const QImage &frame) {
                const qreal ratio = w.window->devicePixelRatio();
                // The middle of the ring's top stroke, and the menu a few pixels above the row, in the
                // row before it, which nothing marks.
                const QPointF stroke
                    = ring->mapToScene(QPointF(ring->width() / 2, KavloTokensObject::focusRingWidth() / 2));
                const QPointF menu = command->mapToScene(QPointF(command->width() / 2, -3));
                const QColor drawn = frame.pixelColor((stroke * ratio).toPoint());
                const QColor round = frame.pixelColor((menu * ratio).toPoint());
                const double contrast = KavloColor::contrastRatio(drawn, round);
                QVERIFY2(contrast >= 3.0,
                    qPrintable(QStringLiteral("%1: the ring %2 on the menu %3 reads %4:1")
                                   .arg(mode, drawn.name(), round.name())
                                   .arg(contrast, 0, 'f', 2)));
            });
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!fileMenu->property("visible").toBool());
    }
};

KAVLO_TEST(MenuBarTest)

} // namespace MenuBarSuite
#include "MenuBarTest.moc"
