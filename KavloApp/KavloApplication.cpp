#include "KavloApp/KavloApplication.h"

#include "KavloApp/KavloDesktopApp.h"
#include "KavloApp/PushRelay.h"
#include "KavloApp/SingleInstance.h"
#include "KavloApp/StartupProbe.h"
#include "KavloApp/WindowEventRouter.h"
#include "KavloCore/Foundation/Logging.h"
#include "KavloDesignSystem/KavloDesignSystem.h"
#include "KavloDesignSystem/KavloTheme/KavloDesktopAppearance.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Shared/ServiceAccess.h"
#include "KavloFeatures/Shell/Screen/KavloShellModule.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace kavlo {

namespace {

//! How many turns the start may take for the first bootstrap before the window is built.
constexpr int settlingTurns = 8;

// Hands `link` (or a raise) to the running instance of this user's. None when it was taken: this
// start has nothing more to do. Otherwise the instance this start runs as, listening when nothing
// else holds the socket, with the reason in the log whenever the hand-off could not be made.
std::unique_ptr<SingleInstance> takeOverOrHandOff(const std::optional<QUrl> &link)
{
    const SingleInstance::Address address = SingleInstance::defaultAddress();
    if (!address.problem.isEmpty())
        qCWarning(lcUi).noquote() << "[KavloShell] passed over a place for the single-instance socket:"
                                  << address.problem;
    if (address.serverName.isEmpty()) {
        qCWarning(lcUi) << "[KavloShell] no folder of this user's holds the single-instance socket; starting as "
                           "the only instance";
        return std::make_unique<SingleInstance>(QString());
    }
    const SingleInstance::HandOffResult handOff = SingleInstance::handOff(address.serverName, link);
    const QString what = link ? QStringLiteral("opening the link here") : QStringLiteral("starting here");
    using Outcome = SingleInstance::HandOffOutcome;
    switch (handOff.outcome) {
    case Outcome::taken:
        qCInfo(lcUi) << "[KavloShell] handed over to the running instance";
        return nullptr;
    case Outcome::noInstance:
        break;
    case Outcome::refused:
        qCWarning(lcUi).noquote().nospace()
            << "[KavloShell] the running instance refused this start (" << handOff.reason << "); " << what;
        break;
    case Outcome::unanswered:
        qCWarning(lcUi).noquote().nospace()
            << "[KavloShell] the running instance did not answer (" << handOff.reason << "); " << what;
        break;
    case Outcome::notThisUsers:
        qCWarning(lcUi).noquote().nospace()
            << "[KavloShell] the single-instance socket is not this user's (" << handOff.reason
            << "); nothing was sent to it; starting as the only instance";
        break;
    }
    auto instance = std::make_unique<SingleInstance>(address.serverName);
    // A running instance that refused or did not answer keeps its socket; only a free name is taken.
    if (handOff.outcome == Outcome::noInstance && !instance->listen())
        qCWarning(lcUi).noquote().nospace() << "[KavloShell] cannot listen for other starts ("
                                            << instance->listenProblem() << "); links from them are lost";
    return instance;
}

} // namespace

QString kavloVersion()
{
    return QStringLiteral(KAVLO_VERSION);
}

void settleFirstBootstrap(KavloAppModel &model)
{
    for (int turn = 0; turn < settlingTurns && model.appPhase() == KavloAppPhase::bootstrapping; ++turn)
        QCoreApplication::sendPostedEvents();
}

bool loadMainWindow(QQmlApplicationEngine &engine, KavloAppModel *appModel, WindowContentLoading contentLoading)
{
    initializeKavloShell(engine);
    // A child of the engine: it outlives the window, which the engine deletes first.
    auto *shell = new ShellModel(&engine);
    shell->setContext(appModel ? appModel->shellContext() : nullptr);
    engine.setInitialProperties({ { QStringLiteral("shell"), QVariant::fromValue(shell) },
        { QStringLiteral("loadsContentAsynchronously"), contentLoading == WindowContentLoading::inBackground } });
    // Qt 6.4 has no loadFromModule(): load the module's file by its resource path.
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kavlo/App/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return false;
    // Built before the window shows, the content is there now; the loader has logged why when not.
    if (contentLoading == WindowContentLoading::beforeShown) {
        const auto *content = engine.rootObjects().constFirst()->findChild<QObject *>(QStringLiteral("windowContent"));
        if (!content || !content->property("item").value<QObject *>()) {
            qCWarning(lcUi) << "[KavloShell] the main window's content did not load";
            return false;
        }
        return true;
    }
    // The content is built once the first frame, the window's colour alone, is on screen, so that
    // frame costs little more than an empty window's; the fonts its texts need are opened first,
    // while the loader thread is still reading the content's types. frameSwapped may come from the
    // render thread, hence the queued connection.
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [window] {
                prepareKavloFonts();
                window->setProperty("contentAllowed", true);
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return true;
}

int runKavlo(int argc, char **argv)
{
    // --version must work without a display, so it is answered before any GUI object exists.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0 || qstrcmp(argv[i], "-v") == 0) {
            std::printf("Kavlo %s\n", KAVLO_VERSION);
            return 0;
        }
    }

    StartupProbe::mark("main");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kavlo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavlo"));
    QGuiApplication::setApplicationVersion(kavloVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tovhal.kavlo"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    StartupProbe::mark("application");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Team chat and task tracking in one window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("link"),
        QStringLiteral("A sign-in confirmation or invite link to open."), QStringLiteral("[link]"));
    parser.process(app);
    std::optional<QUrl> link;
    if (!parser.positionalArguments().isEmpty())
        link = QUrl(parser.positionalArguments().constFirst(), QUrl::TolerantMode);

    // One running Kavlo per user: a second start hands its link over (or just raises the window)
    // and exits once the running one has taken it; otherwise it goes on and opens the link itself.
    std::unique_ptr<SingleInstance> instance = takeOverOrHandOff(link);
    if (!instance)
        return 0;

    // The program's one model. The settings are read once, here, and decide the backend for the
    // whole run; building the services opens no connection, and the model's first bootstrap starts
    // as soon as the event loop runs.
    KavloDesktopApp application(PushRelay::defaultCenter());
    KavloAppModel *model = &application.model();
    StartupProbe::mark("model-built");
    qCInfo(lcServices).noquote() << summary(model->serviceMode());
    // The live mode's settings may keep sign-in away; the log says why in the gate's own words.
    if (const ServiceAccess access = model->serviceAccess(); access.mode == KavloServiceMode::liveScaffold) {
        if (const std::optional<QString> reason = access.signInUnavailableReason())
            qCWarning(lcServices).noquote() << "[KavloConfiguration]" << *reason;
        else if (!access.canSignInWithSupabase())
            qCWarning(lcServices).noquote() << "[KavloConfiguration]" << access.serviceStatusSummary();
    }

    // Light or dark follows the desktop's own setting where it states one (GNOME's dark style does
    // not reach Qt 6.4's palette), else the palette.
    KavloDesktopAppearance desktopAppearance;
    followDesktopAppearance(desktopAppearance, *KavloThemeObject::instance());

    // The model's first bootstrap step is due on the next turn; a backend that has to wait leaves
    // the window showing the shell over empty data as always.
    settleFirstBootstrap(*model);
    StartupProbe::mark("first-bootstrap");

    QQmlApplicationEngine engine;
    if (!loadMainWindow(engine, model, WindowContentLoading::inBackground))
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    StartupProbe::mark("window-built");

    WindowEventRouter router(*model, PushRelay::defaultCenter());
    QObject::connect(instance.get(), &SingleInstance::linkReceived, &router, [&router, window](const QUrl &url) {
        qCInfo(lcUi) << "[KavloShell] received a link from another start";
        router.openURL(url);
        if (window) {
            window->raise();
            window->requestActivate();
        }
    });
    QObject::connect(instance.get(), &SingleInstance::raiseRequested, window, [window] {
        qCInfo(lcUi) << "[KavloShell] raised by another start";
        if (window) {
            window->raise();
            window->requestActivate();
        }
    });

    application.appDelegate().applicationDidFinishLaunching();

    std::unique_ptr<StartupProbe> probe;
    if (window && StartupProbe::isRequested())
        probe = std::make_unique<StartupProbe>(*window, *model);

    // A link given on the command line opens once the model runs.
    if (link)
        router.openURL(*link);
    return QGuiApplication::exec();
}

} // namespace kavlo
