// The saved session's production path: KeychainSupabaseSessionStore over QtKeychain and a real
// Secret Service. scripts/test.sh runs the tests inside a private D-Bus session with an unlocked
// gnome-keyring; a plain `ctest` on a machine without a session bus skips the round trip.

#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"
#include "KavloData/Supabase/Session/QtKeychainSessionSecurity.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"
#include "tests/support/KavloTest.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SyncWait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace KeychainSupabaseSessionStoreIntegrationSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// A backend host of its own per run, so the item never meets a real session or an earlier run's.
KavloLiveConfiguration uniqueBackend()
{
    KavloLiveConfiguration configuration;
    configuration.supabaseURL = QUrl(QStringLiteral("https://kavlo-keychain-test-%1.invalid")
                                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    return configuration;
}

//! Whether any file under `directory` contains `needle`.
bool anyFileContains(const QString &directory, const QByteArray &needle)
{
    QDirIterator files(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

} // namespace

class KeychainSupabaseSessionStoreIntegrationTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First, before anything in this process has reached a session bus: without a reachable
    // Secret Service the save fails with the keychain's message, and no token lands anywhere in
    // plain text.
    void savingWithoutSecretServiceFails()
    {
        QTemporaryDir home;
        const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavlo-no-session-bus");
        // QtKeychain's own fallback would write into the application's settings under the config
        // home; point it at a directory this test can search.
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", home.path().toUtf8());
        auto settings
            = std::make_shared<QSettings>(home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        KeychainSupabaseSessionStore store(uniqueBackend(), settings, std::make_shared<QtKeychainSessionSecurity>());

        try {
            syncWait(store.save({ QStringLiteral("secret-access-token"), QStringLiteral("secret-refresh-token") }));
            QFAIL("the save succeeded without a Secret Service");
        } catch (const SupabaseSessionStoreError &error) {
            QCOMPARE(error.kind(), SupabaseSessionStoreError::Kind::unexpectedStatus);
            QVERIFY2(error.description().startsWith(u"Keychain request failed"), qPrintable(error.description()));
            QVERIFY(!error.description().contains(u"secret-"));
        }
        settings->sync();
        QVERIFY(!anyFileContains(home.path(), "secret-access-token"));
        QVERIFY(!anyFileContains(home.path(), "secret-refresh-token"));

        // Signing out finds nothing saved, so a first start lands on the sign-in screen.
        try {
            syncWait(store.clear());
        } catch (const SupabaseSessionStoreError &error) {
            QFAIL(qPrintable(QStringLiteral("clearing without a Secret Service failed: ") + error.description()));
        }
    }

    void sessionRoundTripsThroughTheSecretService()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session bus, so no Secret Service to test against; scripts/test.sh provides one.");
        QTemporaryDir directory;
        auto settings
            = std::make_shared<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        KeychainSupabaseSessionStore store(uniqueBackend(), settings, std::make_shared<QtKeychainSessionSecurity>());

        std::optional<SupabaseSessionCredentials> nothing;
        try {
            nothing = syncWait(store.load());
        } catch (const SupabaseSessionStoreError &error) {
            if (qEnvironmentVariableIsSet("KAVLO_REQUIRE_SECRET_SERVICE"))
                QFAIL(qPrintable(error.description()));
            QSKIP(qPrintable(QStringLiteral("No usable Secret Service on the session bus: ") + error.description()));
        }
        QCOMPARE(nothing, std::optional<SupabaseSessionCredentials>());

        // A Secret Service can answer reads yet refuse writes (one without a "login" collection,
        // say): such a store is reported as the reason for a skip, or a failure where one is
        // required, and never escapes the test function, which would end the whole run.
        std::optional<QString> unusable;
        try {
            const SupabaseSessionCredentials first { QStringLiteral("access-1"), QStringLiteral("refresh-1") };
            syncWait(store.save(first));
            QCOMPARE(syncWait(store.load()), std::optional(first));

            // A second save replaces the item's data in place.
            const SupabaseSessionCredentials second { QStringLiteral("access-2"), QStringLiteral("refresh-2") };
            syncWait(store.save(second));
            QCOMPARE(syncWait(store.load()), std::optional(second));

            syncWait(store.clear());
            QCOMPARE(syncWait(store.load()), std::optional<SupabaseSessionCredentials>());
            // Clearing again, with nothing saved, succeeds.
            syncWait(store.clear());
        } catch (const SupabaseSessionStoreError &error) {
            unusable = error.description();
        }
        if (unusable) {
            if (qEnvironmentVariableIsSet("KAVLO_REQUIRE_SECRET_SERVICE"))
                QFAIL(qPrintable(QStringLiteral("The Secret Service refused the session: ") + *unusable));
            QSKIP(qPrintable(QStringLiteral("The Secret Service refused the session: ") + *unusable));
        }

        settings->sync();
        QVERIFY(!anyFileContains(directory.path(), "access-2"));
    }
};

KAVLO_TEST(KeychainSupabaseSessionStoreIntegrationTest)

} // namespace KeychainSupabaseSessionStoreIntegrationSuite
#include "KeychainSupabaseSessionStoreIntegrationTest.moc"
