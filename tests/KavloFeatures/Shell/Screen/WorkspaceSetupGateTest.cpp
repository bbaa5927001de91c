// The workspace setup gate over the model's setup form.

#include "KavloFeatures/Administration/Model/WorkspaceSetup.h"
#include "KavloFeatures/Shell/Screen/KavloShellModule.h"
#include "KavloFeatures/Shell/Screen/OverlayModel.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QTest>

namespace WorkspaceSetupGateSuite {

using namespace kavlo;
using namespace kavlo::admintest;
using namespace kavlo::sheettest;

namespace {

// The gate fills the window over the scene background. Both required properties must be passed
// when this is loaded, as open() does; the overlay is built here from the same shell the gate
// gets.
const QByteArray gateQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Shell
Item {
    id: host
    required property ShellModel shell
    required property var setupForm
    KavloSceneBackgroundView { anchors.fill: parent }
    OverlayModel { id: overlayModel; shell: host.shell }
    WorkspaceSetupGateView {
        anchors.fill: parent
        shell: host.shell
        overlay: overlayModel
        setup: host.setupForm
    }
}
)";

// The gate is fed from two sides: the shell takes its context from the harness model, while the
// setup form works against the fake admin host. What the form sends is therefore read from
// host.workspaceRepo, not from the harness.
struct GateFixture {
    GateFixture()
    {
        // Set before bootstrap() runs, so that the harness has this answer in place when the model
        // first starts up.
        harness.workspaces->answerNoWorkspaces = true;
        harness.make();
        harness.bootstrap();
        shell.setContext(harness.model->shellContext());
        initializeKavloShell(window.engine);
        host.phase = KavloAppPhase::workspaceSetupRequired;
        host.user = profile(QUuid::createUuid(), QStringLiteral("Ada"));
        // The form was constructed with the host before this body ran, when the host had no user
        // yet. The user is assigned as a plain field, so the form has to be told about it.
        setup.currentUserChanged();
    }

    bool open()
    {
        return window.load(gateQml,
            { { QStringLiteral("shell"), QVariant::fromValue<QObject *>(&shell) },
                { QStringLiteral("setupForm"), QVariant::fromValue<QObject *>(&setup) } });
    }

    // The keys go to the window, not to a named item, so the input inside the field must take the
    // focus first. It keeps that focus afterwards, which is why a test can press Return straight
    // after typing.
    void type(const QString &fieldName, const QString &text)
    {
        QQuickItem *input = findItem(window.item(fieldName), QStringLiteral("fieldInput"));
        QVERIFY(input);
        input->forceActiveFocus();
        typeText(&window.window, text);
        test::runPendingTurns();
    }

    // The value is looked up inside the named preview because the path and token previews use the
    // same inner object name.
    [[nodiscard]] QString preview(const QString &name) const
    {
        return findItem(window.item(name), QStringLiteral("previewValue"))->property("text").toString();
    }

    // The order matters: setup takes host in its initializer, so host must be declared before it.
    // Members are destroyed in reverse, so the window goes first, while the shell and the form
    // handed to its QML still exist.
    test::ModelHarness harness;
    ShellModel shell;
    FakeAdminHost host;
    WorkspaceSetup setup { host };
    SheetWindow window;
};

} // namespace

class WorkspaceSetupGateTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a matching QML warning fails the test
    // that caused it.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void theNameFillsThePathUntilTheURLIsEdited()
    {
        GateFixture f;
        QVERIFY(f.open());
        QCOMPARE(f.preview(QStringLiteral("workspacePathPreview")), QStringLiteral("/your-workspace"));
        QVERIFY(!f.window.item(QStringLiteral("createWorkspaceButton"))->property("isEnabled").toBool());
        f.type(QStringLiteral("workspaceNameField"), QStringLiteral("Acme Design"));
        QCOMPARE(f.setup.workspaceSetupSlug(), QStringLiteral("acme-design"));
        QCOMPARE(f.preview(QStringLiteral("workspacePathPreview")), QStringLiteral("/acme-design"));
        QVERIFY(f.window.item(QStringLiteral("createWorkspaceButton"))->property("isEnabled").toBool());

        // The account box shows the signed-in profile from the model.
        QVERIFY(!findItem(f.window.item(QStringLiteral("workspaceSetupCard")), QStringLiteral("accountName"))
                     ->property("text")
                     .toString()
                     .isEmpty());

        // The name field still has the focus, so this Return submits from the keyboard. One draft
        // reaches the fake repository and the button stays in its loading state.
        f.window.key(Qt::Key_Return);
        QCOMPARE(f.host.workspaceRepo->createDrafts.size(), 1);
        QVERIFY(f.window.item(QStringLiteral("createWorkspaceButton"))->property("isLoading").toBool());
        // While it runs, neither Return nor the sign-out starts anything.
        f.window.key(Qt::Key_Return);
        QCOMPARE(f.host.workspaceRepo->createDrafts.size(), 1);
    }

    // The two rows sit on either side of the limit: with 23 letters the preview keeps its
    // placeholder and joining is disabled, with 24 the token appears and joining is enabled.
    void theTokenPreviewNeedsMoreThan23Letters_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<bool>("canJoin");
        QTest::newRow("23 letters") << QStringLiteral("abcdefghijklmnopqrstuvw") << QStringLiteral("invite-token")
                                    << false;
        // Typed in capitals and expected in lower case, so this row also covers the change of
        // case.
        QTest::newRow("24 letters") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX")
                                    << QStringLiteral("abcdefghijklmnopqrstuvwx") << true;
    }

    void theTokenPreviewNeedsMoreThan23Letters()
    {
        QFETCH(QString, input);
        QFETCH(QString, preview);
        QFETCH(bool, canJoin);
        GateFixture f;
        QVERIFY(f.open());
        f.window.click(QStringLiteral("segment1"));
        QCOMPARE(f.setup.workspaceSetupMode(), WorkspaceSetupMode::join);
        QVERIFY(isShown(f.window.item(QStringLiteral("joinWorkspaceForm"))));
        QCOMPARE(f.preview(QStringLiteral("inviteTokenPreview")), QStringLiteral("invite-token"));
        f.type(QStringLiteral("inviteField"), input);
        QCOMPARE(f.preview(QStringLiteral("inviteTokenPreview")), preview);
        QCOMPARE(f.window.item(QStringLiteral("joinWorkspaceButton"))->property("isEnabled").toBool(), canJoin);
        // Return is pressed in both rows, so the keyboard is held to the same limit as the button:
        // 23 letters send no token, 24 send one.
        f.window.key(Qt::Key_Return);
        QCOMPARE(f.host.workspaceRepo->joinTokens.size(), canJoin ? 1 : 0);
    }

    void screenshots()
    {
        GateFixture f;
        QVERIFY(f.open());
        f.setup.updateWorkspaceSetupName(QStringLiteral("Acme Design"));
        f.window.grab(QStringLiteral("setup-gate-create"));
        f.setup.updateWorkspaceSetupMode(WorkspaceSetupMode::join);
        // A whole join link instead of a bare token. Its invite value has 24 characters, just
        // enough to pass the limit tested above.
        f.setup.updateWorkspaceSetupJoinToken(
            QStringLiteral("com.tovhal.kavlo://join?invite=k2v9x4mq7tz1p8r3w6y0b5n2"));
        f.window.grab(QStringLiteral("setup-gate-join"));
    }
};

KAVLO_TEST(WorkspaceSetupGateTest)

} // namespace WorkspaceSetupGateSuite
#include "WorkspaceSetupGateTest.moc"
