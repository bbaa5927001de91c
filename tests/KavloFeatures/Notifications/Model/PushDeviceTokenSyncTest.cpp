/*
 * Drives the upload of a device's push token through a recording registrar whose answers the test
 * holds back. A token or an explicit schedule call starts an upload on a later event turn, so each
 * test runs the pending turns before looking at the recorded calls. It then opens or fails the
 * gate of a call to end that upload, and checks the signature remembered as synced and the toasts
 * shown. The host callbacks read the fixture's fields at call time, which lets a test change the
 * mode, workspace or push setting halfway through.
 */
#include "KavloFeatures/Notifications/Model/PushDeviceTokenSync.h"

#include "KavloCore/Foundation/KavloError.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloFeatures/Support/EventTurns.h"
#include "tests/KavloFeatures/Support/Gate.h"
#include "tests/support/KavloTest.h"

#include <QTest>

#include <stdexcept>

namespace PushDeviceTokenSyncSuite {

using namespace kavlo;

namespace {

// Records each registration and leaves it unanswered, so a test can act while the upload is in
// flight.
class RecordingRegistrar final : public LiveNotificationControls {
public:
    struct Call {
        QString token;
        std::optional<QUuid> workspaceID;
        bool pushEnabled;
        std::shared_ptr<test::Gate<test::Done>> answer;
    };

    QCoro::Task<> registerDeviceToken(
        QString token, std::optional<QUuid> workspaceID, bool pushEnabled, std::optional<QString>) override
    {
        // The gate is shared between the suspended coroutine and the recorded call: the test
        // answers through its copy, and the coroutine's own copy keeps the gate alive while it
        // waits.
        auto gate = std::make_shared<test::Gate<test::Done>>();
        calls.append({ token, workspaceID, pushEnabled, gate });
        co_await gate->wait();
    }

    QCoro::Task<> markRead(QUuid, SearchResultDestination) override { co_return; }

    QList<Call> calls;
};

} // namespace

class PushDeviceTokenSyncTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest uses one fixture object for all test functions and data rows, so every field a test
    // may change is set back here, before the sync that reads them is built.
    void init()
    {
        registrar = std::make_shared<RecordingRegistrar>();
        liveMode = true;
        pushEnabled = true;
        notificationsSupported = true;
        workspaceID = QUuid::createUuid();
        toasts.clear();
        sync = std::make_unique<PushDeviceTokenSync>(PushDeviceTokenSync::Host {
            [this] { return liveMode; },
            [this] { return notificationsSupported; },
            [this] { return workspaceID; },
            [this] { return pushEnabled; },
            [this] { return std::static_pointer_cast<LiveNotificationControls>(registrar); },
            [] { return std::optional<QString>(QStringLiteral("com.tovhal.kavlo")); },
            [this](ToastState toast) { toasts.append(toast); },
        });
    }

    // The sync goes before the fields its callbacks read. Left to the destructor, the workspace
    // and toasts, declared after it, would be destroyed first.
    void cleanup() { sync.reset(); }

    void aTokenIsStoredAsLowerCaseHexAndSentAtOnce()
    {
        // The bytes run from 0xA0 to 0xBF. Two hex digits per byte make 32 bytes into 64
        // characters, starting with a0 and a1; the letters also show that the case is lower.
        QByteArray token(32, '\0');
        for (int i = 0; i < 32; ++i)
            token[i] = char(0xA0 + i);
        sync->handleRegisteredRemoteNotificationDeviceToken(token);
        QCOMPARE(sync->latestPushDeviceTokenHex()->size(), 64);
        QCOMPARE(sync->latestPushDeviceTokenHex()->left(4), QStringLiteral("a0a1"));
        test::runPendingTurns();
        QCOMPARE(registrar->calls.size(), 1);
        QCOMPARE(registrar->calls[0].workspaceID, workspaceID);
        registrar->calls[0].answer->open({});
        // The signature joins workspace, token and push flag with bars, the flag being 1 while
        // push is on. It is already set when open returns, so no further turn is run here.
        QCOMPARE(*sync->lastSyncedPushDeviceTokenSignature(),
            lowercaseUUIDString(*workspaceID) + QStringLiteral("|") + *sync->latestPushDeviceTokenHex()
                + QStringLiteral("|1"));
    }

    void anUnchangedSignatureIsSentOnlyWhenForced()
    {
        sync->handleRegisteredRemoteNotificationDeviceToken(QByteArray("\x01\x02", 2));
        test::runPendingTurns();
        registrar->calls[0].answer->open({});
        // The first upload succeeded, so workspace, token and flag still match the stored
        // signature and the unforced call sends nothing.
        sync->schedulePushDeviceTokenSyncIfNeeded(false);
        test::runPendingTurns();
        QCOMPARE(registrar->calls.size(), 1);
        // The push flag is part of the signature, so switching it off makes the next unforced sync
        // differ and send again.
        pushEnabled = false;
        sync->schedulePushDeviceTokenSyncIfNeeded(false);
        test::runPendingTurns();
        QCOMPARE(registrar->calls.size(), 2);
        QCOMPARE(registrar->calls[1].pushEnabled, false);
        registrar->calls[1].answer->open({});
        // Nothing has changed since the second success; force alone causes the third call.
        sync->schedulePushDeviceTokenSyncIfNeeded(true);
        test::runPendingTurns();
        QCOMPARE(registrar->calls.size(), 3);
    }

    void nothingIsSentOutsideTheLiveBackend()
    {
        liveMode = false;
        sync->handleRegisteredRemoteNotificationDeviceToken(QByteArray("\x01", 1));
        test::runPendingTurns();
        QVERIFY(registrar->calls.isEmpty());
        liveMode = true;
        registrar.reset(); // a notification repository that cannot send pushes
        // The host now hands out a null registrar. With no recorder left to ask, this step shows
        // that even a forced sync gets through its turn without one.
        sync->schedulePushDeviceTokenSyncIfNeeded(true);
        test::runPendingTurns();
    }

    void failures_data()
    {
        QTest::addColumn<bool>("pushOn");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<bool>("toast");
        QTest::newRow("push on") << true << false << true;
        QTest::newRow("push off") << false << false << false;
        // Push is on here, as in the first row, so the switch of workspace is what keeps the toast
        // away.
        QTest::newRow("workspace switched") << true << true << false;
    }

    void failures()
    {
        QFETCH(bool, pushOn);
        QFETCH(bool, switched);
        QFETCH(bool, toast);
        pushEnabled = pushOn;
        sync->handleRegisteredRemoteNotificationDeviceToken(QByteArray("\x0f", 1));
        test::runPendingTurns();
        // The switch comes after the upload was sent and before its answer, so the failure belongs
        // to a workspace that is no longer open.
        if (switched)
            workspaceID = QUuid::createUuid();
        registrar->calls[0].answer->fail(KavloError(QStringLiteral("Push refused.")));
        QCOMPARE(toasts.size(), toast ? 1 : 0);
        if (toast) {
            QCOMPARE(toasts[0].title, QStringLiteral("Push sync failed"));
            QCOMPARE(toasts[0].detail, QStringLiteral("Push refused."));
            QCOMPARE(toasts[0].symbol, QStringLiteral("bell.slash"));
        }
        // A failed upload is not remembered in any of the rows, with or without a toast, so a
        // later unforced sync is not skipped as already done.
        QCOMPARE(sync->lastSyncedPushDeviceTokenSignature(), std::nullopt);
    }

    void aRefusedRegistrationShowsWhy_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<int>("thrown"); // 0 a KavloError, 1 another standard exception, 2 anything else
        QTest::addColumn<QString>("detail"); // empty: no toast
        QTest::newRow("kavlo error") << true << 0 << QStringLiteral("No push service.");
        QTest::newRow("standard exception") << true << 1 << QStringLiteral("denied");
        QTest::newRow("anything else") << true << 2 << QStringLiteral("Something went wrong.");
        QTest::newRow("notifications unsupported") << false << 0 << QString();
    }

    void aRefusedRegistrationShowsWhy()
    {
        QFETCH(bool, supported);
        QFETCH(int, thrown);
        QFETCH(QString, detail);
        // The int stands for a thrown value that does not derive from std::exception and so has no
        // message to show; the toast falls back to a general text.
        const std::exception_ptr failure = thrown == 0
            ? std::make_exception_ptr(KavloError(QStringLiteral("No push service.")))
            : thrown == 1 ? std::make_exception_ptr(std::runtime_error("denied"))
                          : std::make_exception_ptr(7);
        notificationsSupported = supported;
        sync->handleRemoteNotificationRegistrationFailure(failure);
        QCOMPARE(toasts.size(), detail.isEmpty() ? 0 : 1);
        if (!detail.isEmpty()) {
            QCOMPARE(toasts[0].title, QStringLiteral("Push registration failed"));
            QCOMPARE(toasts[0].detail, detail);
            QCOMPARE(toasts[0].symbol, QStringLiteral("bell.slash"));
            QCOMPARE(toasts[0].dismissBehavior, ToastDismissBehavior::after(std::chrono::seconds(8)));
        }
        // No token was ever handed over, so a refused registration must not lead to an upload.
        QVERIFY(registrar->calls.isEmpty());
    }

    void aRescheduledUploadEndsSilently()
    {
        sync->handleRegisteredRemoteNotificationDeviceToken(QByteArray("\x0f", 1));
        test::runPendingTurns();
        sync->schedulePushDeviceTokenSyncIfNeeded(false); // cancels the first upload
        test::runPendingTurns();
        // The first upload has no answer yet, so no signature is stored and the unforced call is
        // not skipped.
        QCOMPARE(registrar->calls.size(), 2);
        // The cancelled upload still waits at its gate. Its late failure must neither show a toast
        // nor disturb the second upload, whose success is recorded below.
        registrar->calls[0].answer->fail(KavloError(QStringLiteral("Cancelled.")));
        QVERIFY(toasts.isEmpty());
        QCOMPARE(sync->lastSyncedPushDeviceTokenSignature(), std::nullopt);
        registrar->calls[1].answer->open({});
        QVERIFY(sync->lastSyncedPushDeviceTokenSignature().has_value());
    }

    void aCancelledSuccessRecordsNothing()
    {
        sync->handleRegisteredRemoteNotificationDeviceToken(QByteArray("\x0f", 1));
        test::runPendingTurns();
        // Clearing comes while the upload is in flight. If its late success were recorded, a later
        // sync for the same workspace would find a matching signature and be skipped.
        sync->workspaceCleared();
        registrar->calls[0].answer->open({});
        QCOMPARE(sync->lastSyncedPushDeviceTokenSignature(), std::nullopt);
    }

    // Signed out and in again to the same workspace, with the forced registration failing: the next
    // unforced sync must still send, or the device stays unregistered until its token changes.
    void aClearedWorkspaceForgetsWhatWasRegistered()
    {
        sync->handleRegisteredRemoteNotificationDeviceToken(QByteArray("\x0f", 1));
        test::runPendingTurns();
        registrar->calls[0].answer->open({});
        QVERIFY(sync->lastSyncedPushDeviceTokenSignature().has_value());

        sync->workspaceCleared();
        QCOMPARE(sync->lastSyncedPushDeviceTokenSignature(), std::nullopt);
        sync->schedulePushDeviceTokenSyncIfNeeded(true);
        test::runPendingTurns();
        QCOMPARE(registrar->calls.size(), 2);
        registrar->calls[1].answer->fail(KavloError(QStringLiteral("Push refused.")));
        // Workspace, token and flag are the same as in the first success. Had clearing kept that
        // signature, this call would be skipped and the count would stay at 2.
        sync->schedulePushDeviceTokenSyncIfNeeded(false);
        test::runPendingTurns();
        QCOMPARE(registrar->calls.size(), 3);
        registrar->calls[2].answer->open({});
        QVERIFY(sync->lastSyncedPushDeviceTokenSignature().has_value());
    }

private:
    std::shared_ptr<RecordingRegistrar> registrar;
    std::unique_ptr<PushDeviceTokenSync> sync;
    bool liveMode = true;
    bool pushEnabled = true;
    bool notificationsSupported = true;
    std::optional<QUuid> workspaceID;
    QList<ToastState> toasts;
};

KAVLO_TEST(PushDeviceTokenSyncTest)

} // namespace PushDeviceTokenSyncSuite
#include "PushDeviceTokenSyncTest.moc"
