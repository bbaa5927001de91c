// What the program hands its live services: the activity the conversation stream asks before it
// reconciles is the application's own state, read afresh each time.

#include "KavloApp/KavloDesktopApp.h"
#include "tests/support/KavloTest.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace ServiceDependenciesSuite {

using namespace kavlo;

class ServiceDependenciesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theActivityFollowsTheApplicationState()
    {
        const KavloLiveServiceDependencies dependencies = KavloDesktopApp::serviceDependencies();
        QVERIFY(dependencies.isApplicationActive);
        QVERIFY(!dependencies.urlSession && !dependencies.clock && !dependencies.keychain);

        // Nothing is shown yet: the application is in the background.
        QVERIFY(QGuiApplication::applicationState() != Qt::ApplicationActive);
        QVERIFY(!dependencies.isApplicationActive());

        QWindow window;
        window.resize(80, 60);
        window.show();
        window.requestActivate();
        QTRY_VERIFY(dependencies.isApplicationActive());
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    }
};

KAVLO_TEST(ServiceDependenciesTest)

} // namespace ServiceDependenciesSuite
#include "ServiceDependenciesTest.moc"
