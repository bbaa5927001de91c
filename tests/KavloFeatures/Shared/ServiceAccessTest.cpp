/*
 * Checks which actions ServiceAccess permits, as a table where each row starts from a live session
 * with everything in place and changes at most one fact. The rules travel through the table as
 * callables, so a single test body asks the row's rule about the row's access value and compares
 * the answer. A rule's first row shows it passing on the full session, which ties a later refusal
 * to the one fact that row changed. The status summary depends on mode and configuration together,
 * so it has a test of its own.
 */
#include "KavloFeatures/Shared/ServiceAccess.h"

#include "tests/support/KavloTest.h"

#include <QTest>

#include <functional>

namespace ServiceAccessSuite {
using Rule = std::function<bool(const kavlo::ServiceAccess &)>;
} // namespace ServiceAccessSuite

// Both types are table columns, and QtTest carries column values through the meta-type system. The
// macro has to stand at global scope, so the suite's namespace closes before it and opens again
// after.
Q_DECLARE_METATYPE(kavlo::ServiceAccess)
Q_DECLARE_METATYPE(ServiceAccessSuite::Rule)

namespace ServiceAccessSuite {

using namespace kavlo;

namespace {

// The https address and the non-blank key are enough for the sign-in rule to pass, so the rows can
// spoil either one alone. Only the fallback flag varies between callers.
KavloLiveConfiguration configuredBackend(bool allowsPreviewFallback)
{
    KavloLiveConfiguration configuration;
    configuration.supabaseURL = QUrl(QStringLiteral("https://project.supabase.co"));
    configuration.supabaseAnonKey = QStringLiteral("anon-key");
    configuration.allowsPreviewFallback = allowsPreviewFallback;
    return configuration;
}

// Everything a live session can have: each row takes away one thing and names the rule it gates.
ServiceAccess liveAndReady()
{
    // The values go in by position, and the bools among them would change places unnoticed if the
    // members were reordered. The single false one is isSigningOut.
    return ServiceAccess { KavloServiceMode::liveScaffold, configuredBackend(true),
        KavloServiceCapabilities(true, true, true), true, true, false, true, true };
}

} // namespace

class ServiceAccessTest : public QObject {
    Q_OBJECT

private slots:
    void rules_data()
    {
        QTest::addColumn<ServiceAccess>("access");
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<bool>("expected");

        // A std::function built from a pointer to a const member function takes the object as its
        // first argument, so the test can call rule(access) without knowing which rule it holds.
        const Rule fallback = &ServiceAccess::canSwitchToPreviewFallback;
        const Rule signIn = &ServiceAccess::canSignInWithSupabase;
        const Rule signOut = &ServiceAccess::canSignOut;
        const Rule push = &ServiceAccess::canManagePushNotifications;
        const Rule taskFromMessage = &ServiceAccess::canCreateTaskFromMessage;
        // Each call changes a fresh copy, so a change made for one row can't leak into another.
        const auto with = [](const std::function<void(ServiceAccess &)> &change) {
            ServiceAccess access = liveAndReady();
            change(access);
            return access;
        };
        const auto preview = [](ServiceAccess &a) { a.mode = KavloServiceMode::preview; };

        QTest::newRow("fallback allowed") << liveAndReady() << fallback << true;
        QTest::newRow("fallback not allowed by the configuration")
            << with([](ServiceAccess &a) { a.liveConfiguration = configuredBackend(false); }) << fallback << false;
        QTest::newRow("fallback without a configuration")
            << with([](ServiceAccess &a) { a.liveConfiguration.reset(); }) << fallback << false;
        QTest::newRow("fallback from preview") << with(preview) << fallback << false;

        QTest::newRow("sign in to a configured backend") << liveAndReady() << signIn << true;
        // The key is two spaces, not an empty string, so the rule has to treat a blank key as no
        // key.
        QTest::newRow("sign in without an anonymous key")
            << with([](ServiceAccess &a) { a.liveConfiguration->supabaseAnonKey = QStringLiteral("  "); }) << signIn
            << false;
        QTest::newRow("sign in over plain http to a remote host") << with([](ServiceAccess &a) {
            a.liveConfiguration->supabaseURL = QUrl(QStringLiteral("http://project.supabase.co"));
        }) << signIn << false;
        QTest::newRow("sign in from preview") << with(preview) << signIn << false;

        QTest::newRow("sign out when signed in") << liveAndReady() << signOut << true;
        QTest::newRow("sign out while signing out")
            << with([](ServiceAccess &a) { a.isSigningOut = true; }) << signOut << false;
        QTest::newRow("sign out with nobody signed in")
            << with([](ServiceAccess &a) { a.hasCurrentUser = false; }) << signOut << false;
        QTest::newRow("sign out in preview") << with(preview) << signOut << false;
        // Sign-out is still expected here, unlike push and task creation below: a user whose
        // workspace never gets ready must be able to leave.
        QTest::newRow("sign out before the workspace is ready")
            << with([](ServiceAccess &a) { a.isWorkspaceReady = false; }) << signOut << true;

        QTest::newRow("push in a ready live workspace") << liveAndReady() << push << true;
        QTest::newRow("push in preview") << with(preview) << push << false;
        QTest::newRow("push without notifications")
            << with([](ServiceAccess &a) { a.capabilities.supportsNotifications = false; }) << push << false;
        QTest::newRow("push before ready")
            << with([](ServiceAccess &a) { a.isWorkspaceReady = false; }) << push << false;
        QTest::newRow("push without a workspace")
            << with([](ServiceAccess &a) { a.hasSelectedWorkspace = false; }) << push << false;

        QTest::newRow("task from message in a ready workspace") << liveAndReady() << taskFromMessage << true;
        // Preview refuses the other four rules but allows this one, so the mode alone must not
        // decide it.
        QTest::newRow("task from message in preview") << with(preview) << taskFromMessage << true;
        QTest::newRow("task from message without task changes")
            << with([](ServiceAccess &a) { a.capabilities.supportsTaskMutation = false; }) << taskFromMessage << false;
        QTest::newRow("task from message without projects")
            << with([](ServiceAccess &a) { a.hasProjects = false; }) << taskFromMessage << false;
        QTest::newRow("task from message before ready")
            << with([](ServiceAccess &a) { a.isWorkspaceReady = false; }) << taskFromMessage << false;
        QTest::newRow("task from message without a workspace")
            << with([](ServiceAccess &a) { a.hasSelectedWorkspace = false; }) << taskFromMessage << false;
    }

    void rules()
    {
        QFETCH(ServiceAccess, access);
        QFETCH(Rule, rule);
        QFETCH(bool, expected);
        QCOMPARE(rule(access), expected);
    }

    void theSummaryIsTheConfigurationsOnlyInTheLiveMode()
    {
        ServiceAccess access = liveAndReady();
        const QString configured = access.liveConfiguration->statusSummary();
        // If the two texts were equal, the comparisons below would pass whichever source the
        // summary came from.
        QVERIFY(configured != summary(KavloServiceMode::liveScaffold));
        QCOMPARE(access.serviceStatusSummary(), configured);
        // Live mode with no configuration falls back to the mode's own text.
        access.liveConfiguration.reset();
        QCOMPARE(access.serviceStatusSummary(), summary(KavloServiceMode::liveScaffold));
        // The configuration is put back first, so the last check shows that preview ignores one
        // that is present.
        access = liveAndReady();
        access.mode = KavloServiceMode::preview;
        QCOMPARE(access.serviceStatusSummary(), summary(KavloServiceMode::preview));
    }
};

KAVLO_TEST(ServiceAccessTest)

} // namespace ServiceAccessSuite

#include "ServiceAccessTest.moc"
