/*
 * Posts push events through a relay, hands links to the router, and checks the app model's state
 * to see what came of them. Each routing test makes a model from the harness, bootstraps it, and
 * builds the router on that model and a relay before sending anything, so the observers are in
 * place in time. Observers are judged by three visible results: the stored device token, the toast
 * and the sidebar selection. Separate tests cover delivery across threads through the app delegate
 * and the window icon it sets.
 */
#include "KavloApp/WindowEventRouter.h"

#include "KavloApp/KavloDesktopAppDelegate.h"
#include "KavloApp/PushRelay.h"
#include "KavloCore/Foundation/KavloError.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QTest>
#include <QThread>

namespace WindowEventRouterSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// A row names the one effect it expects; none means that all three checks must find nothing
// changed. The values travel as int because the test column is declared as int.
enum Effect { none, tokenStored, failureToast, routedToSettings };

QVariantMap settingsRoute()
{
    return {
        { QStringLiteral("workspace_id"), Seed::kavloWorkspaceID.toString(QUuid::WithoutBraces) },
        { QStringLiteral("destination_kind"), QStringLiteral("settings") },
    };
}

// Holds the same entries as settingsRoute(), but QVariant stores a QVariantHash as a different
// type from a QVariantMap, so the observer has to accept both.
QVariantHash settingsRouteWithHashableKeys()
{
    QVariantHash hash;
    const QVariantMap map = settingsRoute();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(it.key(), it.value());
    return hash;
}

} // namespace

// Qt Test runs the private slots as tests. Q_OBJECT in a source file needs the .moc include at the
// end.
class WindowEventRouterTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test of the same name without _data, which runs once per row.
    void observersActOnlyOnTheirObject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<int>("effect");
        const QString token = PushRelay::kavloDidRegisterRemoteNotificationsDeviceToken();
        const QString failure = PushRelay::kavloDidFailRemoteNotificationsRegistration();
        const QString payload = PushRelay::kavloDidReceiveRemoteNotificationPayload();
        // The explicit length gives exactly two bytes, 0x0a and 0xff. They should be stored as
        // "0aff", with the leading zero kept.
        QTest::newRow("token bytes") << token << QVariant(QByteArray("\x0a\xff", 2)) << int(tokenStored);
        QTest::newRow("token as a string") << token << QVariant(QStringLiteral("0aff")) << int(none);
        QTest::newRow("token without an object") << token << QVariant() << int(none);
        // The error travels as a std::exception_ptr inside the QVariant; the same text as a plain
        // string must raise no toast.
        QTest::newRow("failure with the error")
            << failure << QVariant::fromValue(std::make_exception_ptr(KavloError(QStringLiteral("No service."))))
            << int(failureToast);
        QTest::newRow("failure as a string") << failure << QVariant(QStringLiteral("No service.")) << int(none);
        QTest::newRow("payload with string keys") << payload << QVariant(settingsRoute()) << int(routedToSettings);
        QTest::newRow("payload with hashable keys")
            << payload << QVariant(settingsRouteWithHashableKeys()) << int(routedToSettings);
        QTest::newRow("payload as a list") << payload << QVariant(QVariantList { settingsRoute() }) << int(none);
        QTest::newRow("payload as a string") << payload << QVariant(QStringLiteral("settings")) << int(none);
        QTest::newRow("payload without an object") << payload << QVariant() << int(none);
        // The payload here would open settings under the right name, so only the name can stop it.
        QTest::newRow("an unknown name") << QStringLiteral("KavloSomethingElse") << QVariant(settingsRoute())
                                         << int(none);
    }

    void observersActOnlyOnTheirObject()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, object);
        QFETCH(int, effect);
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // Clears any toast left by bootstrap, so that one seen later comes from the posted
        // notification.
        model.toasts()->setToast(std::nullopt);
        PushRelay relay;
        WindowEventRouter router(model, relay);

        relay.postNotificationOnMainThread(name, object);
        runPendingTurns();
        // All three checks run for each row, so a notification that causes a second, unexpected
        // effect fails as well.
        QCOMPARE(model.pushDeviceTokenSync().latestPushDeviceTokenHex(),
            effect == tokenStored ? std::optional(QStringLiteral("0aff")) : std::nullopt);
        // has_value() comes first because the title can't be read from an empty optional.
        // Comparing the title keeps an unrelated toast from counting as a registration failure.
        QCOMPARE(model.toasts()->toast().has_value()
                && model.toasts()->toast()->title == QStringLiteral("Push registration failed"),
            effect == failureToast);
        // Rows with another effect also rely on the selection not being settings after bootstrap.
        QCOMPARE(model.selection() == SidebarSelection::settings(), effect == routedToSettings);
    }

    void theDelegateRelaysFromAnyThreadOnTheMainThread()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        PushRelay relay;
        WindowEventRouter router(model, relay);
        KavloDesktopAppDelegate delegate(relay);
        // The delegate reports no entitlement here, yet its callbacks below must still reach the
        // relay.
        QVERIFY(!delegate.hasRemoteNotificationsEntitlement());

        QThread *deliveredOn = nullptr;
        // A direct connection runs the lambda on whichever thread emits the signal, so it records
        // the true delivery thread. A default connection could queue the call to the relay's
        // thread and hide an emission from the worker.
        connect(
            &relay, &PushRelay::notificationPosted, &relay, [&deliveredOn] { deliveredOn = QThread::currentThread(); },
            Qt::DirectConnection);
        std::unique_ptr<QThread> worker(
            QThread::create([&delegate] { delegate.willPresentNotification(settingsRouteWithHashableKeys()); }));
        worker->start();
        // Waiting blocks the main thread without running its event loop, so a queued delivery
        // stays pending. It also ensures the worker has finished before its QThread is destroyed.
        QVERIFY(worker->wait(10000));
        // Handed over, not yet delivered: the main thread has not run since.
        QCOMPARE(deliveredOn, nullptr);
        runPendingTurns();
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(model.selection(), SidebarSelection::settings());

        // From the main thread the observers run before the call returns.
        deliveredOn = nullptr;
        // No pending turns are run before the checks, so a delivery that was merely queued would
        // fail them. Bytes 0x01 and 0x02 become "0102".
        delegate.didRegisterForRemoteNotifications(QByteArray("\x01\x02", 2));
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(model.pushDeviceTokenSync().latestPushDeviceTokenHex(), std::optional(QStringLiteral("0102")));
    }

    void linksGoToTheModelAndActivitiesNeedAPage()
    {
        ModelHarness harness;
        // Set before bootstrap so that the session restores as signed out; the notice expected
        // below asks the user to sign in.
        harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
        KavloAppModel &model = harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings());
        harness.bootstrap();
        PushRelay relay;
        WindowEventRouter router(model, relay);

        // An activity without a page must leave both fields empty. It goes first, while no invite
        // has been saved.
        router.continueUserActivity(std::nullopt);
        QCOMPARE(model.workspaceSetup()->pendingWorkspaceInviteToken(), std::nullopt);
        QCOMPARE(model.authenticationForm()->authNoticeMessage(), std::nullopt);
        router.continueUserActivity(
            QUrl(QStringLiteral("com.tovhal.kavlo://join?invite=ABCDEFGHIJKLMNOPQRSTUVWXYZ12")));
        // The link carries the token in capitals and the model holds it in lower case. A missing
        // token becomes an empty string, which fails the comparison.
        QCOMPARE(model.workspaceSetup()->pendingWorkspaceInviteToken().value_or(QString()),
            QStringLiteral("abcdefghijklmnopqrstuvwxyz12"));
        QCOMPARE(model.authenticationForm()->authNoticeMessage(),
            std::optional(QStringLiteral("Invite saved. Sign in to join this workspace on this computer.")));
    }

    void theIconComesFromTheProgramsResources()
    {
        // Loads the image directly first, so a missing or unreadable resource fails here and not
        // in the delegate's checks.
        QVERIFY(!QImage(KavloDesktopAppDelegate::applicationIconResource()).isNull());
        PushRelay relay;
        KavloDesktopAppDelegate delegate(relay);
        delegate.configureApplicationIcon();
        const QIcon icon = QGuiApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // The icon must offer exactly one size, that of the image itself.
        QCOMPARE(
            icon.availableSizes(), QList<QSize>({ QImage(KavloDesktopAppDelegate::applicationIconResource()).size() }));
        // Scaled down for a smaller place, never up.
        QCOMPARE(icon.pixmap(QSize(64, 64), 1.0).size(), QSize(64, 64));
        // The right size alone would also fit a blank pixmap, so the centre pixel must not be
        // fully transparent.
        QVERIFY(icon.pixmap(QSize(64, 64), 1.0).toImage().pixelColor(32, 32).alpha() > 0);
        // Asking for 1024 must give back the image's own size, which holds only while the image is
        // no larger than that. The ratio of 1.0 keeps these sizes independent of the screen's
        // scaling.
        QCOMPARE(icon.pixmap(QSize(1024, 1024), 1.0).size(), icon.availableSizes().constFirst());
    }
};

KAVLO_TEST(WindowEventRouterTest)

} // namespace WindowEventRouterSuite
#include "WindowEventRouterTest.moc"
