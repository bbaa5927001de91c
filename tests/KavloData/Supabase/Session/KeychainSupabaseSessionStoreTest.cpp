/*
 * Checks how saved credentials live in a keychain and how the pending sign-in challenge lives in
 * QSettings, against an in-memory keychain that records its calls and can be told to fail. Both
 * are filed under an account made of the backend host and the bundle identifier. A counter in the
 * settings adds "#n" to the keychain account once an item of another build blocks the plain one. A
 * save first updates and then adds if nothing was there, and a blocked save or clear raises the
 * counter. The tests set up failures and items first, run the store's tasks with syncWait, then
 * inspect calls, items and settings.
 */
#include "KavloData/Supabase/Session/KeychainSupabaseSessionStore.h"

#include "KavloCore/Foundation/DecodingError.h"
#include "KavloData/Configuration/MainBundle.h"
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SessionStoreFixture.h"
#include "tests/support/SyncWait.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <limits>
#include <nlohmann/json.hpp>

namespace KeychainSupabaseSessionStoreSuite {

using namespace kavlo;
using namespace kavlo::test;
using Operation = InMemoryKeychainSessionSecurity::Operation;

namespace {

// Names the keychain service and also begins the settings keys: ".namespace." plus the account
// holds the counter, and ".auth-callback-state." plus the account holds the challenge.
const QString service = QStringLiteral("com.tovhal.kavlo.supabase.session");
// The account expected for backend() while no counter is set: host, a bar, then the bundle
// identifier.
const QString base = QStringLiteral("project.supabase.co|com.tovhal.kavlo");

// An empty text leaves the URL as the configuration creates it, which stands for an application
// without a backend.
KavloLiveConfiguration configurationFor(const QString &url)
{
    KavloLiveConfiguration configuration;
    if (!url.isEmpty())
        configuration.supabaseURL = QUrl(url);
    return configuration;
}

KavloLiveConfiguration backend()
{
    return configurationFor(QStringLiteral("https://project.supabase.co"));
}

KeychainItemQuery itemAt(const QString &account)
{
    return { service, account };
}

// Writes the same two members that the store saves, so a foreign item holds a readable session,
// and a test that leaves it alone shows the store did so by choice and not because it failed to
// decode it.
QByteArray credentialsJSON(const char *access, const char *refresh)
{
    return QByteArray::fromStdString(nlohmann::json { { "accessToken", access }, { "refreshToken", refresh } }.dump());
}

// Runs the body and returns a copy of the error it throws, so a test can look at several of its
// properties. Error is named by the caller and Body is deduced. An exception of another type
// passes through, and a body that throws nothing ends in a runtime_error, so neither case can go
// unnoticed.
template <typename Error, typename Body> Error expectThrow(Body body)
{
    try {
        body();
    } catch (const Error &error) {
        return error;
    }
    throw std::runtime_error("the expected error was not thrown");
}

} // namespace

// Each test function makes its own SessionStoreFixture, so items, recorded calls and the counter
// do not carry over between tests or data rows.
class KeychainSupabaseSessionStoreTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The account decides which saved session a build finds, so these texts must stay stable: a
    // different spelling would leave existing sessions unfound.
    void accountNamesBackendHostAndBundle_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<std::optional<QString>>("bundle");
        QTest::addColumn<QString>("account");
        const std::optional<QString> build = QStringLiteral("com.tovhal.kavlo");
        QTest::newRow("no backend URL") << QString() << build << QStringLiteral("default|com.tovhal.kavlo");
        // A mailto URL is valid but has no host, so it gets the same "default" as no URL at all.
        QTest::newRow("URL without host")
            << QStringLiteral("mailto:someone") << build << QStringLiteral("default|com.tovhal.kavlo");
        QTest::newRow("host lower-cased; scheme, port and path dropped")
            << QStringLiteral("https://Project.SUPABASE.co:8443/base/") << build << base;
        QTest::newRow("another port shares the account")
            << QStringLiteral("https://project.supabase.co:443") << build << base;
        QTest::newRow("bundle trimmed and lower-cased") << QStringLiteral("https://project.supabase.co")
                                                        << std::optional<QString>(QStringLiteral(" Com.Example.App\n"))
                                                        << QStringLiteral("project.supabase.co|com.example.app");
        // A missing identifier and a blank one both become "unknown-bundle", so the account keeps
        // its two parts.
        QTest::newRow("no bundle identifier")
            << QStringLiteral("https://project.supabase.co") << std::optional<QString>()
            << QStringLiteral("project.supabase.co|unknown-bundle");
        QTest::newRow("blank bundle identifier")
            << QStringLiteral("https://project.supabase.co") << std::optional<QString>(QStringLiteral(" \t"))
            << QStringLiteral("project.supabase.co|unknown-bundle");
    }
    void accountNamesBackendHostAndBundle()
    {
        QFETCH(QString, url);
        QFETCH(std::optional<QString>, bundle);
        QFETCH(QString, account);
        // Declared before the store, so the identifier is in force while the store is made and for
        // as long as it is used.
        const MainBundle::ScopedIdentifier identifier(bundle);
        SessionStoreFixture fixture;
        const auto store = fixture.makeStore(configurationFor(url));
        QCOMPARE(store->baseAccount(), account);
        // With no counter in the settings the current account has no suffix and equals the base
        // account.
        QCOMPARE(store->currentAccount(), account);
    }

    void firstSaveAddsTheItemAndLaterSavesUpdateIt()
    {
        SessionStoreFixture fixture;
        const auto store = fixture.makeStore(backend());

        syncWait(store->save({ QStringLiteral("access-1"), QStringLiteral("refresh-1") }));
        // The update comes first and finds nothing, and that answer leads to the add. The order
        // matters to the other tests, which use it to choose where a save fails.
        QCOMPARE(fixture.keychain->calls(),
            (QList<InMemoryKeychainSessionSecurity::Call> {
                { Operation::update, itemAt(base) }, { Operation::add, itemAt(base) } }));
        // Compared as parsed JSON, so the order of the members in the saved item is left open.
        const auto written = nlohmann::json::parse(fixture.keychain->item(itemAt(base)).value().toStdString());
        QVERIFY(written == (nlohmann::json { { "accessToken", "access-1" }, { "refreshToken", "refresh-1" } }));

        // Empties the record so that the next check sees the second save alone.
        fixture.keychain->clearCalls();
        syncWait(store->save({ QStringLiteral("access-2"), QStringLiteral("refresh-2") }));
        // The item exists now, so the update is enough; an add here would mean the store had
        // missed its own item.
        QCOMPARE(fixture.keychain->calls(),
            (QList<InMemoryKeychainSessionSecurity::Call> { { Operation::update, itemAt(base) } }));
        QCOMPARE(fixture.keychain->itemCount(), 1);

        // A fresh store (the next run of the application) reads it back.
        const auto loaded = syncWait(fixture.makeStore(backend())->load());
        QCOMPARE(loaded, (SupabaseSessionCredentials { QStringLiteral("access-2"), QStringLiteral("refresh-2") }));
    }

    void loadReadsWhatTheSecretStoreAnswers_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("item");
        QTest::addColumn<std::optional<SupabaseSessionCredentials>>("expected");
        const std::optional<SupabaseSessionCredentials> none;
        QTest::newRow("no item") << std::optional<QByteArray>() << none;
        // Reading goes by member names: order and white space do not matter, and the extra member
        // "other" is skipped.
        QTest::newRow("members in another order, unknown members, white space")
            << std::optional<QByteArray>(" { \"refreshToken\" : \"r\", \"other\": 1, \"accessToken\":\"a\" } ")
            << std::optional(SupabaseSessionCredentials { QStringLiteral("a"), QStringLiteral("r") });
    }
    void loadReadsWhatTheSecretStoreAnswers()
    {
        QFETCH(std::optional<QByteArray>, item);
        QFETCH(std::optional<SupabaseSessionCredentials>, expected);
        SessionStoreFixture fixture;
        // Without an item the keychain stays empty, and loading must answer with no credentials
        // rather than an error.
        if (item)
            fixture.keychain->setItem(itemAt(base), *item);
        QCOMPARE(syncWait(fixture.makeStore(backend())->load()), expected);
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("withoutData");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("description");
        // The keychain reports success but hands over no data. That is an error of its own, not
        // the same as having no saved session.
        QTest::newRow("success without data")
            << QByteArray("{}") << true << 0 << QString() << QStringLiteral("The saved session data is invalid.");
        // With a message from the keychain, the description gives the message and puts the status
        // in parentheses; the next row has no message and gives the status alone.
        QTest::newRow("status with the store's words")
            << QByteArray() << false << -25293 << QStringLiteral("Access to the keyring was denied")
            << QStringLiteral("Keychain request failed: Access to the keyring was denied (-25293).");
        QTest::newRow("status without words") << QByteArray() << false << -25291 << QString()
                                              << QStringLiteral("Keychain request failed with status -25291.");
    }
    void loadFailures()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, withoutData);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, description);
        SessionStoreFixture fixture;
        // Stored even for the rows that fail by status, so the last check can show that a failed
        // load leaves the item in place.
        fixture.keychain->setItem(itemAt(base), item);
        fixture.keychain->setAnswersWithoutData(withoutData);
        // Zero means that no failure is set up; the row with status 0 fails through the missing
        // data instead.
        if (status != 0)
            fixture.keychain->failNext(Operation::copyMatching, status, message);
        const auto store = fixture.makeStore(backend());
        const auto error = expectThrow<SupabaseSessionStoreError>([&] { syncWait(store->load()); });
        QCOMPARE(error.description(), description);
        QCOMPARE(error.recoverySuggestion(), std::optional<QString>());
        QCOMPARE(fixture.keychain->item(itemAt(base)), std::optional(item));
    }

    // Three ways in which a found item cannot be decoded: a member is missing, a member has the
    // wrong type, or the text breaks off and is not JSON.
    void undecodableSessionFailsWithTheReadersErrorAndStays_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<DecodingError::Kind>("kind");
        QTest::newRow("refresh token missing")
            << QByteArray("{\"accessToken\":\"secret-access\"}") << DecodingError::Kind::KeyNotFound;
        QTest::newRow("refresh token a number") << QByteArray("{\"accessToken\":\"secret-access\",\"refreshToken\":7}")
                                                << DecodingError::Kind::TypeMismatch;
        QTest::newRow("not JSON") << QByteArray("{\"accessToken\":\"secret-access")
                                  << DecodingError::Kind::DataCorrupted;
    }
    void undecodableSessionFailsWithTheReadersErrorAndStays()
    {
        QFETCH(QByteArray, item);
        QFETCH(DecodingError::Kind, kind);
        SessionStoreFixture fixture;
        fixture.keychain->setItem(itemAt(base), item);
        const auto store = fixture.makeStore(backend());
        // The decoding error reaches the caller as it is, not wrapped in a
        // SupabaseSessionStoreError; expectThrow would let any other type through and the test
        // would fail.
        const auto error = expectThrow<DecodingError>([&] { syncWait(store->load()); });
        QCOMPARE(error.kind(), kind);
        // Each item contains "secret-access", so an error text that quoted its input would be
        // caught here. Such texts can end up in logs or on screen.
        QVERIFY(!error.description().contains(u"secret"));
        QVERIFY(!error.debugDescription().contains(u"secret"));
        // A session that cannot be decoded is not deleted by the load.
        QCOMPARE(fixture.keychain->item(itemAt(base)), std::optional(item));
    }

    void saveMovesPastAnItemOfAnotherBuild()
    {
        SessionStoreFixture fixture;
        const QByteArray foreign = credentialsJSON("old", "old");
        // An item that this build can neither change nor remove, as left by a build with another
        // signature.
        fixture.keychain->addForeignItem(itemAt(base), foreign);
        const auto store = fixture.makeStore(backend());

        syncWait(store->save({ QStringLiteral("a"), QStringLiteral("r") }));

        // The refused update raises the counter from nothing to 1, and the settings keep it under
        // the base account, so later runs start from the same place.
        QCOMPARE(fixture.settings->value(service + QStringLiteral(".namespace.") + base).toLongLong(), 1);
        QCOMPARE(store->currentAccount(), base + QStringLiteral("#1"));
        // The other build's item keeps its data; the store goes around it.
        QCOMPARE(fixture.keychain->item(itemAt(base)), std::optional(foreign));
        // The update on the base account is refused, the update on "#1" finds nothing, and the add
        // then creates the item there.
        QCOMPARE(fixture.keychain->calls(),
            (QList<InMemoryKeychainSessionSecurity::Call> { { Operation::update, itemAt(base) },
                { Operation::update, itemAt(base + QStringLiteral("#1")) },
                { Operation::add, itemAt(base + QStringLiteral("#1")) } }));
        // A new store has to read the counter from the settings to look under "#1"; under the base
        // account it would meet the foreign item.
        QCOMPARE(syncWait(fixture.makeStore(backend())->load()),
            (SupabaseSessionCredentials { QStringLiteral("a"), QStringLiteral("r") }));
    }

    void saveRotatesOnlyOnce()
    {
        SessionStoreFixture fixture;
        fixture.keychain->addForeignItem(itemAt(base), credentialsJSON("old", "old"));
        // The account that the save moves on to is blocked as well, so one step of the counter is
        // not enough.
        fixture.keychain->addForeignItem(itemAt(base + QStringLiteral("#1")), credentialsJSON("older", "older"));
        const auto store = fixture.makeStore(backend());

        // One save moves on once at most, so a second foreign item ends it with an error instead
        // of a search through further accounts.
        const auto error = expectThrow<SupabaseSessionStoreError>([&] {
            syncWait(store->save({ QStringLiteral("a"), QStringLiteral("r") }));
        });

        QCOMPARE(error.kind(), SupabaseSessionStoreError::Kind::unexpectedStatus);
        QCOMPARE(error.status(), std::optional<std::int32_t>(-25244));
        // This status gets a text of its own that tells the user what to delete, and a recovery
        // suggestion, which the ordinary keychain failures in loadFailures() do not have.
        QCOMPARE(error.description(),
            QStringLiteral(
                "This session was saved by a different signed Kavlo build, so this app cannot remove it from "
                "Keychain. Delete the old Kavlo session item in Keychain Access, then try again."));
        QCOMPARE(error.recoverySuggestion(),
            std::optional(
                QStringLiteral("Open Keychain Access and remove the saved Kavlo session entry before retrying.")));
        // The counter keeps its raised value: the next save starts from the new account.
        QCOMPARE(store->currentAccount(), base + QStringLiteral("#1"));
        // One call for the base account and one for "#1"; neither an add nor a call for "#2"
        // follows.
        QCOMPARE(fixture.keychain->calls().size(), 2);
    }

    void saveFailures_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("description");
        QTest::newRow("update refused") << Operation::update << -25293
                                        << QStringLiteral("Keychain request failed: refused (-25293).");
        // The keychain is empty, so the update finds nothing and the save goes on to the add,
        // where the failure waits.
        QTest::newRow("add refused after the update found nothing")
            << Operation::add << -25291 << QStringLiteral("Keychain request failed: refused (-25291).");
    }
    void saveFailures()
    {
        QFETCH(Operation, operation);
        QFETCH(int, status);
        QFETCH(QString, description);
        SessionStoreFixture fixture;
        // Set up before the save; the failure is used up when the chosen operation comes along.
        fixture.keychain->failNext(operation, status, QStringLiteral("refused"));
        const auto store = fixture.makeStore(backend());
        const auto error = expectThrow<SupabaseSessionStoreError>([&] {
            syncWait(store->save({ QStringLiteral("secret-a"), QStringLiteral("secret-r") }));
        });
        // The description holds the keychain's word "refused" and the status, and nothing of the
        // tokens, since the whole text is compared.
        QCOMPARE(error.description(), description);
        QCOMPARE(fixture.keychain->itemCount(), 0);
        // An ordinary refusal does not raise the counter. If it did, a passing failure would move
        // the store away from a session it could read again later.
        QCOMPARE(store->currentAccount(), base);
    }

    void clearRemovesTheItemAndToleratesNone()
    {
        SessionStoreFixture fixture;
        const auto store = fixture.makeStore(backend());
        // Nothing has been saved yet, and clearing must succeed all the same.
        syncWait(store->clear());
        syncWait(store->save({ QStringLiteral("a"), QStringLiteral("r") }));
        syncWait(store->clear());
        QCOMPARE(fixture.keychain->itemCount(), 0);
        QCOMPARE(syncWait(store->load()), std::optional<SupabaseSessionCredentials>());
    }

    void clearLeavesAnItemOfAnotherBuildBehind()
    {
        SessionStoreFixture fixture;
        fixture.keychain->addForeignItem(itemAt(base), credentialsJSON("old", "old"));
        const auto store = fixture.makeStore(backend());

        // The item cannot be removed, so the clear raises the counter instead: the store then
        // looks under "#1", where nothing is saved, and the user counts as signed out.
        syncWait(store->clear());

        QCOMPARE(store->currentAccount(), base + QStringLiteral("#1"));
        QCOMPARE(syncWait(store->load()), std::optional<SupabaseSessionCredentials>());
        // The foreign item is still there; it is merely out of this store's sight.
        QCOMPARE(fixture.keychain->itemCount(), 1);
    }

    void clearFailsOnOtherStatuses()
    {
        SessionStoreFixture fixture;
        // No message is given, so the description below falls back to the bare status.
        fixture.keychain->failNext(Operation::remove, -25293);
        const auto store = fixture.makeStore(backend());
        const auto error = expectThrow<SupabaseSessionStoreError>([&] { syncWait(store->clear()); });
        QCOMPARE(error.description(), QStringLiteral("Keychain request failed with status -25293."));
        // The clear failed for a reason other than a foreign item, so the store must keep pointing
        // at the session that may still exist.
        QCOMPARE(store->currentAccount(), base);
    }

    // Without any secret store (no Secret Service on the session bus) nothing can be saved, so
    // nothing is: a first start signs out into the sign-in screen instead of failing. Saving
    // still reports the missing store.
    void clearWithoutASecretStoreFindsNothingSaved()
    {
        SessionStoreFixture fixture;
        // Two failures are set up, one for each operation: the clear meets the one on remove, and
        // the later save meets the one on update.
        fixture.keychain->failNext(
            Operation::remove, KeychainStatus::notAvailable, QStringLiteral("No keychain service available"));
        fixture.keychain->failNext(
            Operation::update, KeychainStatus::notAvailable, QStringLiteral("No keychain service available"));
        const auto store = fixture.makeStore(backend());
        syncWait(store->clear());
        // A missing secret store is no reason to move to another account, so the counter stays
        // unset.
        QCOMPARE(store->currentAccount(), base);
        const auto error = expectThrow<SupabaseSessionStoreError>([&] {
            syncWait(store->save({ QStringLiteral("a"), QStringLiteral("r") }));
        });
        QCOMPARE(error.status(), std::optional<std::int32_t>(KeychainStatus::notAvailable));
    }

    // The counter can hold values that the store would not reach by counting up from nothing. Any
    // value but zero is written as a suffix, and moving on adds one.
    void counterWrittenFromOutside_data()
    {
        QTest::addColumn<qlonglong>("counter");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("accountAfterRotation");
        // The account starts as "#-1". Adding one gives 0, which has no suffix, so the save lands
        // on the plain base account.
        QTest::newRow("minus one") << qlonglong(-1) << base + QStringLiteral("#-1") << base;
        QTest::newRow("five") << qlonglong(5) << base + QStringLiteral("#5") << base + QStringLiteral("#6");
    }
    void counterWrittenFromOutside()
    {
        QFETCH(qlonglong, counter);
        QFETCH(QString, account);
        QFETCH(QString, accountAfterRotation);
        SessionStoreFixture fixture;
        // Written before the store is made, in the place where the store keeps its own counter.
        fixture.settings->setValue(service + QStringLiteral(".namespace.") + base, counter);
        // The foreign item sits at the account the counter points to, so the save is forced to
        // move on.
        fixture.keychain->addForeignItem(itemAt(account), credentialsJSON("old", "old"));
        const auto store = fixture.makeStore(backend());
        QCOMPARE(store->currentAccount(), account);

        syncWait(store->save({ QStringLiteral("a"), QStringLiteral("r") }));

        QCOMPARE(store->currentAccount(), accountAfterRotation);
        // The session was really written to the new account, not just the counter changed.
        QVERIFY(fixture.keychain->item(itemAt(accountAfterRotation)).has_value());
    }

    // There is no namespace after the largest counter. The store reports the foreign item rather
    // than claim a save it did not make, or a sign-out that would leave the session readable.
    void counterAtItsLargestValueCannotRotate()
    {
        SessionStoreFixture fixture;
        // One more than this does not fit into a qlonglong, and signed overflow is undefined in
        // C++, so the store has to notice the limit before adding.
        const qlonglong largest = std::numeric_limits<qlonglong>::max();
        fixture.settings->setValue(service + QStringLiteral(".namespace.") + base, largest);
        const QString account = base + u'#' + QString::number(largest);
        fixture.keychain->addForeignItem(itemAt(account), credentialsJSON("old", "old"));
        const auto store = fixture.makeStore(backend());

        // Moving on is impossible, so the save gives the foreign item's status instead of trying
        // another account.
        const auto saveError = expectThrow<SupabaseSessionStoreError>([&] {
            syncWait(store->save({ QStringLiteral("a"), QStringLiteral("r") }));
        });
        QCOMPARE(saveError.status(), std::optional<std::int32_t>(-25244));
        // A clear that cannot remove the item nor move away from it must fail too, because the
        // next load would still look at the same account.
        const auto clearError = expectThrow<SupabaseSessionStoreError>([&] { syncWait(store->clear()); });
        QCOMPARE(clearError.status(), std::optional<std::int32_t>(-25244));
        // Neither failed operation changed the counter; it did not wrap to a negative value.
        QCOMPARE(store->currentAccount(), account);
    }

    // A sign-out (clear) that starts while a save still waits on the secret store must end with no
    // saved session: the operations run in call order, one at a time.
    void operationsRunOneAtATimeInCallOrder()
    {
        SessionStoreFixture fixture;
        // Answers now come on a later turn of the event loop, so the first operation is still
        // waiting when the others are called.
        fixture.keychain->setAnswersOnNextTurn(true);
        const auto store = fixture.makeStore(backend());

        // The three tasks are made without waiting for any of them, so their calls overlap from
        // the caller's side.
        auto save = store->save({ QStringLiteral("a"), QStringLiteral("r") });
        auto clear = store->clear();
        auto load = store->load();
        // The save has already sent its update, while the clear and the load are held back until
        // it is done.
        QCOMPARE(fixture.keychain->calls().size(), 1);

        syncWait(std::move(save));
        syncWait(std::move(clear));
        QCOMPARE(syncWait(std::move(load)), std::optional<SupabaseSessionCredentials>());
        // The update and the add belong to the save and stay together. Had the remove slipped in
        // between them, the add would have left a session behind after the sign-out.
        QCOMPARE(fixture.keychain->calls(),
            (QList<InMemoryKeychainSessionSecurity::Call> { { Operation::update, itemAt(base) },
                { Operation::add, itemAt(base) }, { Operation::remove, itemAt(base) },
                { Operation::copyMatching, itemAt(base) } }));
    }

    void operationOutlivesTheStore()
    {
        SessionStoreFixture fixture;
        // Keeps the save unfinished after its first call, so that the store can be destroyed in
        // the middle of it.
        fixture.keychain->setAnswersOnNextTurn(true);
        auto store = fixture.makeStore(backend());
        auto save = store->save({ QStringLiteral("a"), QStringLiteral("r") });
        // Drops the store while the save waits for its answer. The task must itself hold on to
        // what it still needs, because it goes on to add the item afterwards.
        store.reset();
        syncWait(std::move(save));
        QVERIFY(fixture.keychain->item(itemAt(base)).has_value());
    }

    // The expiry is stored as seconds since the start of 2001 in UTC, which is 978307200 in Unix
    // time. For example, 978393600 less 978307200 gives 86400, one day.
    void challengeRoundTripsThroughTheSettings_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<nlohmann::json>("expiresAt");
        QTest::newRow("whole seconds") << qint64(978'393'600'000'000) << nlohmann::json(86400);
        // 1700000000.123456 less 978307200 gives 721692800.123456, so microseconds must survive
        // the way through a floating-point number.
        QTest::newRow("fraction") << qint64(1'700'000'000'123'456) << nlohmann::json(721692800.123456);
        // Half a second before the start of 2001 gives -0.5: times before the reference date are
        // negative, not cut off at zero.
        QTest::newRow("before 2001") << qint64(978'307'199'500'000) << nlohmann::json(-0.5);
    }
    void challengeRoundTripsThroughTheSettings()
    {
        QFETCH(qint64, micros);
        QFETCH(nlohmann::json, expiresAt);
        SessionStoreFixture fixture;
        const SupabaseAuthCallbackChallenge challenge { QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
            Timestamp::fromMicrosecondsSinceEpoch(micros) };
        fixture.makeStore(backend())->saveAuthCallbackChallenge(challenge);

        const QVariant stored = fixture.settings->value(service + QStringLiteral(".auth-callback-state.") + base);
        // The type is part of the format: the store reads a byte array back, while a plain string
        // under the same key counts as no challenge.
        QCOMPARE(stored.typeId(), QMetaType::QByteArray);
        const auto json = nlohmann::json::parse(stored.toByteArray().toStdString());
        // Compared as texts, which is stricter than comparing values: nlohmann::json treats 86400
        // and 86400.0 as equal but writes them differently, so this also fixes that whole seconds
        // are stored without a fraction.
        QCOMPARE(QString::fromStdString(json.dump()),
            QString::fromStdString(nlohmann::json { { "state", "0f8fad5b-d9cb-469f-a165-70867728950e" },
                { "expiresAt",
                    expiresAt } }.dump()));

        // Read back by the next run; the settings file is written through.
        KeychainSupabaseSessionStore nextRun(backend(),
            std::make_shared<QSettings>(fixture.settings->fileName(), QSettings::IniFormat), fixture.keychain);
        // The times must match to the microsecond, so reading has to round the stored seconds back
        // to the exact value.
        QCOMPARE(nextRun.loadAuthCallbackChallenge(), std::optional(challenge));
    }

    void aChallengeTheSettingsCannotKeepIsRefusedWhenSaved()
    {
        SessionStoreFixture fixture;
        const auto store = fixture.makeStore(backend());
        const SupabaseAuthCallbackChallenge challenge { QStringLiteral("s"), Timestamp::fromMicrosecondsSinceEpoch(0) };
        // Before anything has been saved, no problem is reported.
        QCOMPARE(store->authCallbackChallengeStorageProblem(), std::nullopt);

        // The settings file is a folder: nothing can be written there, whoever runs.
        const QString file = fixture.settings->fileName();
        // A folder cannot be created where a file of the same name exists, so the file has to go
        // first.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        const QString folder = fixture.directory.path();
        // Saving must throw when the settings cannot be written. Otherwise the sign-in would go
        // on, and the challenge would be missing when the callback arrives in a later run.
        const auto error = expectThrow<SupabaseSessionStoreError>([&] { store->saveAuthCallbackChallenge(challenge); });
        QCOMPARE(error.kind(), SupabaseSessionStoreError::Kind::settingsNotWritten);
        // The description names the folder, so the user can find the place that needs mending.
        QVERIFY2(error.description().contains(folder), qPrintable(error.description()));
        // The problem can also be asked for without saving, as a phrase that fits into a longer
        // message.
        QCOMPARE(store->authCallbackChallengeStorageProblem(),
            std::optional(QStringLiteral("the settings in %1 cannot be written").arg(folder)));

        // Mended, the next save is kept and said to be, though the settings object met an error
        // before (it keeps its first one for good).
        QVERIFY(QDir().rmdir(file));
        store->saveAuthCallbackChallenge(challenge);
        QCOMPARE(store->authCallbackChallengeStorageProblem(), std::nullopt);
        // Reads the file through a settings object of its own, as the next run would, to show that
        // the challenge was kept.
        KeychainSupabaseSessionStore nextRun(
            backend(), std::make_shared<QSettings>(file, QSettings::IniFormat), fixture.keychain);
        QCOMPARE(nextRun.loadAuthCallbackChallenge(), std::optional(challenge));
    }

    void challengeReadingToleratesWhatItCannotUse()
    {
        SessionStoreFixture fixture;
        const QString key = service + QStringLiteral(".auth-callback-state.") + base;
        const auto store = fixture.makeStore(backend());

        // Nothing is stored under the key yet, which reads as none and is not an error.
        QCOMPARE(store->loadAuthCallbackChallenge(), std::optional<SupabaseAuthCallbackChallenge>());

        // Not data: reads as none and stays.
        fixture.settings->setValue(key, QStringLiteral("some text"));
        QCOMPARE(store->loadAuthCallbackChallenge(), std::optional<SupabaseAuthCallbackChallenge>());
        QCOMPARE(fixture.settings->value(key).toString(), QStringLiteral("some text"));

        // Data that is no challenge: reads as none and is removed.
        for (const QByteArray &data : { QByteArray("{\"state\":\"s\"}"),
                 QByteArray("{\"state\":\"s\",\"expiresAt\":\"1\"}"), QByteArray("not json") }) {
            // The three texts lack the expiry, give it as a string, and are not JSON. Unlike an
            // undecodable session, which throws and stays, such a challenge is dropped quietly.
            fixture.settings->setValue(key, data);
            QCOMPARE(store->loadAuthCallbackChallenge(), std::optional<SupabaseAuthCallbackChallenge>());
            QVERIFY(!fixture.settings->contains(key));
        }

        // An expired challenge is still returned; the store never looks at the time.
        const SupabaseAuthCallbackChallenge expired { QStringLiteral("s"), Timestamp::fromMicrosecondsSinceEpoch(0) };
        // The expiry lies at the Unix epoch, long past, so judging whether a challenge is still
        // good is left to the caller.
        store->saveAuthCallbackChallenge(expired);
        QCOMPARE(store->loadAuthCallbackChallenge(), std::optional(expired));
        store->clearAuthCallbackChallenge();
        // Clearing removes the key itself, so no empty value stays behind in the settings.
        QVERIFY(!fixture.settings->contains(key));
    }
};

KAVLO_TEST(KeychainSupabaseSessionStoreTest)

} // namespace KeychainSupabaseSessionStoreSuite
#include "KeychainSupabaseSessionStoreTest.moc"
