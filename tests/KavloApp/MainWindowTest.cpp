/*
 * Checks the main window from outside: its name, title and size, the order in which its first
 * frame and its content appear, its tooltip colours, and the version output of the built program.
 * The window tests load the real QML and find items by object name, while the version test runs
 * the executable as a separate process. The theme mode and the motion switch outlast a single
 * test, so the tests that change them undo it in scope guards.
 */
#include "KavloApp/KavloApplication.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace MainWindowSuite {

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. With Q_OBJECT in a .cpp, the generated .moc has to be included after the class.
class MainWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mainWindowHasItsNameTitleAndMinimumSize()
    {
        // Set before the engine loads, so that a warning raised while loading fails the test too.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QQmlApplicationEngine engine;
        QVERIFY(kavlo::loadMainWindow(engine));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("kavlo-main-window"));
        QCOMPARE(window->title(), QStringLiteral("Kavlo"));
        QCOMPARE(window->minimumSize(), QSize(1180, 760));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->width() >= 1180 && window->height() >= 760);
    }

    // As the program starts: the window is shown with nothing but its colour, which is the theme's
    // (never a light flash in dark mode), and the menu bar and the loaded workspace follow once
    // that first frame is on screen.
    void theContentFollowsTheFirstFrameInTheThemesColour_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << QStringLiteral("light") << false;
        QTest::newRow("dark") << QStringLiteral("dark") << true;
    }

    void theContentFollowsTheFirstFrameInTheThemesColour()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        kavlo::KavloThemeObject::instance()->setModeOverride(mode);
        // Runs on the early return of a failed check as well. Being declared before the harness
        // and the engine, it is destroyed after them, so the mode changes back only once the
        // window is gone.
        const auto resetMode = qScopeGuard([] { kavlo::KavloThemeObject::instance()->setModeOverride(QString()); });
        kavlo::test::ModelHarness harness;
        kavlo::KavloAppModel &model = harness.make();
        harness.bootstrap();
        QCOMPARE(model.appPhase(), kavlo::KavloAppPhase::ready);

        QQmlApplicationEngine engine;
        QVERIFY(kavlo::loadMainWindow(engine, &model, kavlo::WindowContentLoading::inBackground));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        auto *content = window->findChild<QQuickItem *>(QStringLiteral("windowContent"));
        QVERIFY(content);
        // No events are processed between loading and these checks, so they see the window before
        // its content arrives.
        QCOMPARE(content->property("item").value<QObject *>(), nullptr);
        QVERIFY(!window->property("menuBar").value<QObject *>());
        const QColor background = window->color();
        // The gap between the limits is deliberate room for failure: a mid grey of 0.5 passes in
        // neither mode.
        QVERIFY2(dark ? background.lightnessF() < 0.2 : background.lightnessF() > 0.8, qPrintable(background.name()));

        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Only the shell is waited for; once it is found, the dashboard, menu bar and File menu
        // must already be there.
        QTRY_VERIFY(kavlo::test::findItem(window->contentItem(), QStringLiteral("workspaceShell")));
        QVERIFY(kavlo::test::findItem(window->contentItem(), QStringLiteral("dashboardScreen")));
        QVERIFY(window->property("menuBar").value<QObject *>());
        QVERIFY(window->findChild<QObject *>(QStringLiteral("fileMenu")));
        QCOMPARE(window->color(), background);
    }

    // A help text (tooltip) is drawn in the theme's colours: dark with light text in the dark theme,
    // not the white box of the platform's default palette.
    void helpTextsTakeTheThemesColours_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void helpTextsTakeTheThemesColours()
    {
        QFETCH(QString, mode);
        const bool dark = mode == QLatin1String("dark");
        kavlo::KavloTokensObject::setMotionEnabled(false);
        kavlo::KavloThemeObject::instance()->setModeOverride(mode);
        const auto reset = qScopeGuard([] {
            kavlo::KavloThemeObject::instance()->setModeOverride(QString());
            kavlo::KavloTokensObject::setMotionEnabled(true);
        });
        kavlo::test::ReadyWindow w;
        QVERIFY(w.load());
        QQuickItem *search = w.item(QStringLiteral("toolbar-presentSearch"));
        QVERIFY(search);
        // From elsewhere onto the button: a move to where the pointer already is would hover nothing.
        QTest::mouseMove(w.window, QPoint(w.window->width() / 2, w.window->height() - 4));
        QTest::mouseMove(w.window, kavlo::test::centreOf(search).toPoint());
        // The walk below skips hidden items, so the tooltip has to be showing first.
        QTRY_COMPARE(kavlo::test::shownToolTip(w.window), QStringLiteral("Search"));
        // The tooltip shown, found through its item on the window's popup layer.
        QObject *tip = nullptr;
        QList<QQuickItem *> pending { w.window->contentItem() };
        while (!pending.isEmpty() && !tip) {
            QQuickItem *item = pending.takeLast();
            // A popup is not an item itself: the item tree holds only its visual item, whose
            // QObject parent is the tooltip.
            if (item->parent() && item->parent()->inherits("QQuickToolTip") && kavlo::test::isShown(item))
                tip = item->parent();
            pending.append(item->childItems());
        }
        QVERIFY(tip);
        const QColor base = tip->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        const QColor text = tip->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
        // In the dark row a white box, lightness 1.0, fails the 0.3 limit.
        QVERIFY2(dark ? base.lightnessF() < 0.3 : base.lightnessF() > 0.8, qPrintable(base.name()));
        QVERIFY2(dark ? text.lightnessF() > 0.7 : text.lightnessF() < 0.3, qPrintable(text.name()));
    }

    void versionOptionPrintsAndExits()
    {
        QProcess process;
        process.start(QStringLiteral(KAVLO_EXECUTABLE), { QStringLiteral("--version") });
        // Waits at most 30 seconds, and is false as well when the program could not start.
        QVERIFY(process.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // Trimming drops the line ending; any further output fails the comparison.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QStringLiteral("Kavlo ") + kavlo::kavloVersion());
    }
};

KAVLO_TEST(MainWindowTest)

} // namespace MainWindowSuite
#include "MainWindowTest.moc"
