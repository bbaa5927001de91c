#include "KavloApp/KavloApplication.h"
#include "tests/support/KavloTest.h"

#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

class MainWindowTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mainWindowHasItsNameTitleAndMinimumSize()
    {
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

    void versionOptionPrintsAndExits()
    {
        QProcess process;
        process.start(QStringLiteral(KAVLO_EXECUTABLE), { QStringLiteral("--version") });
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QStringLiteral("Kavlo ") + kavlo::kavloVersion());
    }
};

KAVLO_TEST(MainWindowTest)
#include "MainWindowTest.moc"
