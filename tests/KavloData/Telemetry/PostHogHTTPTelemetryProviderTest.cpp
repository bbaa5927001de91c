/*
 * Tests the analytics provider by letting it send real HTTPS requests to a loopback backend and
 * inspecting the JSON that arrives. Every test starts with a fresh backend, network manager and
 * manual clock; provider() joins them, and a test then calls track, identify or capture and waits
 * for the requests. The bodies are checked for names, identity and error metadata. The last tests
 * look at how a request ends: by deadline, by an answer that is too long, or normally.
 */
#include "KavloData/Telemetry/PostHogHTTPTelemetryProvider.h"

#include "KavloCore/Async/ManualClock.h"
#include "KavloData/Mock/MockAccessError.h"
#include "tests/support/KavloTest.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/TrustingNetworkAccessManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace PostHogHTTPTelemetryProviderSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

const QUuid userID(QStringLiteral("{A1B2C3D4-0000-4000-8000-0000000000AA}"));
const QUuid workspaceID(QStringLiteral("{B1B2C3D4-0000-4000-8000-0000000000BB}"));

KavloTelemetryConfiguration analytics(const QString &key, const QUrl &host)
{
    KavloTelemetryConfiguration configuration;
    configuration.postHogAPIKey = key;
    configuration.postHogHost = host;
    return configuration;
}

// A body that is not a JSON object gives an empty one, so the comparison in the test fails.
QJsonObject body(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QJsonObject properties(const RecordedRequest &request)
{
    return body(request).value(QStringLiteral("properties")).toObject();
}

} // namespace

// The provider runs its real HTTPS path against the loopback backend serving TLS, through a
// network manager that trusts only the backend's test certificate.
class PostHogHTTPTelemetryProviderTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> m_backend;
    // Shared with the provider, which lets a test watch the finished signal of the very requests
    // the provider makes.
    std::shared_ptr<TrustingNetworkAccessManager> m_session;
    // Moves when a test advances it, so the ten-second deadline can be checked without waiting for
    // it.
    std::shared_ptr<ManualClock> m_clock;

    // The path is appended to the backend's address, to try hosts that sit below a prefix. The
    // blanks around the key are deliberate: the requests must carry it trimmed.
    std::shared_ptr<PostHogHTTPTelemetryProvider> provider(const QString &path = {})
    {
        QUrl host = m_backend->baseUrl();
        host.setPath(path);
        return PostHogHTTPTelemetryProvider::create(analytics(QStringLiteral(" phc_key "), host), m_session, m_clock);
    }

private Q_SLOTS:
    // QtTest runs this before every test function and every data row, so request counts start from
    // zero each time.
    void init()
    {
        m_backend = std::make_unique<LoopbackBackend>(LoopbackScheme::https);
        QVERIFY(m_backend->isListening());
        m_session = std::make_shared<TrustingNetworkAccessManager>();
        m_clock = std::make_shared<ManualClock>();
    }
    void cleanup()
    {
        // The network manager is let go before the backend it is connected to.
        m_session.reset();
        m_backend.reset();
    }

    void refusedWithoutAKeyOrAnHTTPSHost_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("host");
        QTest::newRow("blank key") << QStringLiteral(" \n ") << QStringLiteral("https://eu.i.posthog.com");
        // The scheme is enough for the refusal; create returns nothing, and no connection to this
        // address is attempted.
        QTest::newRow("http host") << QStringLiteral("phc") << QStringLiteral("http://127.0.0.1:1");
        // Without a scheme, QUrl reads the whole text as a path, so the URL has neither scheme nor
        // host.
        QTest::newRow("no scheme") << QStringLiteral("phc") << QStringLiteral("eu.i.posthog.com");
    }
    void refusedWithoutAKeyOrAnHTTPSHost()
    {
        QFETCH(QString, key);
        QFETCH(QString, host);
        QVERIFY(!PostHogHTTPTelemetryProvider::create(analytics(key, QUrl(host)), m_session, m_clock));
        QVERIFY(!PostHogHTTPTelemetryProvider::create(KavloTelemetryConfiguration(), m_session, m_clock));
    }

    void anEventIsOnePostOfFourMembers()
    {
        auto &capture = m_backend->on("POST", "/capture");
        const auto telemetry = provider();
        QVERIFY(telemetry);
        QCOMPARE(telemetry->apiKey(), QStringLiteral("phc_key"));
        // Names are trimmed, lower-cased and get underscores for hyphens, so " Source-Screen "
        // arrives as source_screen. In the value the line break becomes a space and the outer
        // blanks go. The token and the dotted name are left out. The sender's workspace_id passes,
        // as no workspace has been identified yet.
        telemetry->track(QStringLiteral("Task Opened"),
            {
                { QStringLiteral(" Source-Screen "), QStringLiteral("  board\nview ") },
                { QStringLiteral("refresh-token"), QStringLiteral("r") },
                { QStringLiteral("user.id"), QStringLiteral("u") },
                { QStringLiteral("workspace_id"), QStringLiteral("sender's") },
            });
        // track returns before the request is sent, so the recorded requests can be read only
        // after this wait.
        QVERIFY(m_backend->waitForRequests(1));
        const RecordedRequest request = capture.requests().constFirst();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject expected {
            { QStringLiteral("api_key"), QStringLiteral("phc_key") },
            { QStringLiteral("event"), QStringLiteral("Task Opened") },
            { QStringLiteral("distinct_id"), telemetry->anonymousDistinctID() },
            { QStringLiteral("properties"),
                QJsonObject { { QStringLiteral("source_screen"), QStringLiteral("board view") },
                    { QStringLiteral("workspace_id"), QStringLiteral("sender's") } } },
        };
        // Comparing the whole object also catches extra members, such as a dropped property that
        // slipped through.
        QCOMPARE(body(request), expected);
        // A UUID without braces: 32 hexadecimal digits and four hyphens.
        QCOMPARE(telemetry->anonymousDistinctID().size(), 36);
        QCOMPARE(telemetry->anonymousDistinctID(), telemetry->anonymousDistinctID().toLower());
    }

    // Follows the distinct id through three stages: anonymous, signed in, and signed out again
    // with the same anonymous id as at the start.
    void theDistinctIDFollowsIdentify()
    {
        auto &capture = m_backend->on("POST", "/capture");
        const auto telemetry = provider();
        const QString anonymous = telemetry->anonymousDistinctID();
        const QString user = userID.toString(QUuid::WithoutBraces).toLower();
        const QString workspace = workspaceID.toString(QUuid::WithoutBraces).toLower();

        telemetry->track(QStringLiteral("before"), {});
        telemetry->identify(userID, workspaceID);
        telemetry->track(QStringLiteral("after"), { { QStringLiteral("Workspace-ID"), QStringLiteral("other") } });
        telemetry->identify(std::nullopt, std::nullopt);
        telemetry->track(QStringLiteral("signed out"), {});
        // Three tracked events, plus one $identify event for each of the two identify calls.
        QVERIFY(m_backend->waitForRequests(5));

        QList<RecordedRequest> requests = capture.requests();
        // The manager may reorder requests over its parallel connections; the event name tells them apart.
        std::sort(requests.begin(), requests.end(), [](const RecordedRequest &a, const RecordedRequest &b) {
            // The dollar sign sorts before letters, which puts both $identify events at positions
            // 0 and 1. Having equal names, those two can come out in either order, so they are
            // told apart by distinct id below.
            return body(a).value(QStringLiteral("event")).toString()
                < body(b).value(QStringLiteral("event")).toString();
        });
        QStringList events;
        for (const RecordedRequest &request : std::as_const(requests))
            events.append(body(request).value(QStringLiteral("event")).toString());
        QCOMPARE(events,
            QStringList({ QStringLiteral("$identify"), QStringLiteral("$identify"), QStringLiteral("after"),
                QStringLiteral("before"), QStringLiteral("signed out") }));

        const auto distinct = [](const RecordedRequest &request) {
            return body(request).value(QStringLiteral("distinct_id")).toString();
        };
        // The two identify events: one for the user in the workspace, one for nobody.
        const bool firstIsSignIn = distinct(requests.at(0)) == user;
        const RecordedRequest signIn = requests.at(firstIsSignIn ? 0 : 1);
        const RecordedRequest signOut = requests.at(firstIsSignIn ? 1 : 0);
        QCOMPARE(distinct(signIn), user);
        // The user and workspace are sent under their identified_ names, and the workspace also
        // under the plain workspace_id.
        QCOMPARE(properties(signIn),
            QJsonObject({ { QStringLiteral("identified_user_id"), user },
                { QStringLiteral("identified_workspace_id"), workspace },
                { QStringLiteral("workspace_id"), workspace } }));
        QCOMPARE(distinct(signOut), anonymous);
        QCOMPARE(properties(signOut), QJsonObject());

        QCOMPARE(distinct(requests.at(2)), user);
        // "Workspace-ID" becomes workspace_id and so collides with the identified workspace. The
        // identified one wins, and "other" is not sent.
        QCOMPARE(properties(requests.at(2)), QJsonObject({ { QStringLiteral("workspace_id"), workspace } }));
        QCOMPARE(distinct(requests.at(3)), anonymous);
        QCOMPARE(distinct(requests.at(4)), anonymous);
        // After signing out, the workspace must no longer be attached to events.
        QCOMPARE(properties(requests.at(4)), QJsonObject());
    }

    void aCapturedErrorCarriesItsContextAndMetadata_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QJsonValue>("sentContext");
        QTest::newRow("context") << QStringLiteral("bootstrap_restore_session")
                                 << QJsonValue(QStringLiteral("bootstrap_restore_session"));
        // QJsonObject::value returns Undefined for a missing key, so this row expects the member
        // to be absent, not to be an empty string.
        QTest::newRow("empty context is left out") << QString() << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("long context is cut to 120") << QString(200, u'c') << QJsonValue(QString(120, u'c'));
    }
    void aCapturedErrorCarriesItsContextAndMetadata()
    {
        QFETCH(QString, context);
        QFETCH(QJsonValue, sentContext);
        // The host path ends in a slash, yet the request must go to /ingest/capture, without a
        // doubled slash.
        auto &capture = m_backend->on("POST", "/ingest/capture");
        const auto telemetry = provider(QStringLiteral("/ingest/"));
        // The caller's error_code and context are there to lose. Even in the row with an empty
        // context, the property "x" is not sent in its place, unlike in the crash provider, where
        // such a property wins.
        telemetry->capture(MockAccessError::conversationAccessDenied(), context,
            { { QStringLiteral("error_code"), QStringLiteral("99") },
                { QStringLiteral("context"), QStringLiteral("x") },
                { QStringLiteral("stream"), QStringLiteral("tasks") } });
        QVERIFY(m_backend->waitForRequests(1));
        QCOMPARE(capture.requestCount(), 1);
        const RecordedRequest request = capture.requests().constFirst();
        QCOMPARE(body(request).value(QStringLiteral("event")).toString(), QStringLiteral("app_error"));
        const QJsonObject sent = properties(request);
        QCOMPARE(sent.value(QStringLiteral("context")), sentContext);
        // The code is sent as text. This error's own code is 1, which replaces the caller's 99.
        QCOMPARE(sent.value(QStringLiteral("error_code")).toString(), QStringLiteral("1"));
        QCOMPARE(sent.value(QStringLiteral("error_domain")).toString(), QStringLiteral("kavlo::MockAccessError"));
        QCOMPARE(sent.value(QStringLiteral("error_type")).toString(), QStringLiteral("kavlo::MockAccessError"));
        QCOMPARE(sent.value(QStringLiteral("stream")).toString(), QStringLiteral("tasks"));
    }

    void aRequestLivesAtMostTenSeconds()
    {
        // The backend receives the request but holds back its answer, so nothing except the
        // deadline can end it.
        auto &capture = m_backend->on("POST", "/capture").hold();
        const auto telemetry = provider();
        // Connected before the request starts, so an early end would be counted too.
        QSignalSpy finished(m_session.get(), &QNetworkAccessManager::finished);
        telemetry->track(QStringLiteral("slow"), {});
        QVERIFY(m_backend->waitForRequests(1));
        m_clock->advance(std::chrono::seconds(9));
        // Gives a timeout that fired too early the chance to be delivered; without this the count
        // would be 0 regardless.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        // Reaches ten seconds in total, the moment at which the request has to be cancelled.
        m_clock->advance(std::chrono::seconds(1));
        QTRY_COMPARE(finished.count(), 1);
        const auto *reply = finished.constFirst().constFirst().value<QNetworkReply *>();
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        capture.release();
    }

    // The answer is never read, so none of it may pile up: one longer than any acknowledgement
    // ends its request long before the backend has written it all, and well before the deadline.
    void anAnswerPastTheAcknowledgementIsCutOff()
    {
        // 96 MiB is far more than the socket buffers can take in, so the backend cannot finish
        // writing once the client has stopped reading.
        constexpr qint64 offered = 96 * 1024 * 1024;
        m_backend->on("POST", "/capture")
            .reply(ScriptedResponse::json(200, "{\"status\":1}").inPiecesOf(16 * 1024).repeatedTo(offered));
        const auto telemetry = provider();
        // Read as each reply ends: the provider lets go of it right after.
        QList<QNetworkReply::NetworkError> outcomes;
        QObject::connect(m_session.get(), &QNetworkAccessManager::finished, m_session.get(),
            [&outcomes](QNetworkReply *reply) { outcomes.append(reply->error()); });
        telemetry->track(QStringLiteral("chatty"), {});

        QTRY_COMPARE(outcomes.size(), 1);
        // The manual clock is not advanced in this test, so the cancellation comes from the length
        // of the answer and not from the deadline.
        QCOMPARE(outcomes.constFirst(), QNetworkReply::OperationCanceledError);
        // The client finishes first, and the backend notices the closed connection some time
        // later. Waiting for that makes the byte count read below final.
        QTRY_VERIFY(
            m_backend->streamedAnswers().size() == 1 && m_backend->streamedAnswers().constFirst().connectionClosed);
        const StreamedAnswer streamed = m_backend->streamedAnswers().constFirst();
        QVERIFY(!streamed.complete);
        QVERIFY2(streamed.bodyBytesWritten < offered, qPrintable(QString::number(streamed.bodyBytesWritten)));
    }

    // A short acknowledgement, however it arrives, is taken and the request ends normally.
    void anAcknowledgementEndsTheRequest()
    {
        // The body is 12 bytes long and is sent in pieces of 4, so the provider must not mistake a
        // partial arrival for an answer that is too long.
        m_backend->on("POST", "/capture").reply(ScriptedResponse::json(200, "{\"status\":1}").inPiecesOf(4));
        const auto telemetry = provider();
        QList<QNetworkReply::NetworkError> outcomes;
        QObject::connect(m_session.get(), &QNetworkAccessManager::finished, m_session.get(),
            [&outcomes](QNetworkReply *reply) { outcomes.append(reply->error()); });
        telemetry->track(QStringLiteral("short"), {});

        QTRY_COMPARE(outcomes.size(), 1);
        // NoError separates a normal end from the cancelled requests in the two tests before.
        QCOMPARE(outcomes.constFirst(), QNetworkReply::NoError);
        QVERIFY(m_backend->streamedAnswers().constFirst().complete);
    }
};

KAVLO_TEST(PostHogHTTPTelemetryProviderTest)

} // namespace PostHogHTTPTelemetryProviderSuite
#include "PostHogHTTPTelemetryProviderTest.moc"
