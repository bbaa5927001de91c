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
#include "KavloFeatures/Shell/Screen/KavloShellModule.h"
#include "KavloFeatures/Shell/Screen/ShellModel.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>

namespace kavlo {

namespace {

//! How many turns the start may take for the first bootstrap before the window is built.
constexpr int settlingTurns = 8;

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

    // One running Kavlo per user: a second start hands its link over (or just raises the window).
    const QString instanceName = SingleInstance::defaultServerName();
    if (SingleInstance::handOff(instanceName, link)) {
        qCInfo(lcUi) << "[KavloShell] handed over to the running instance";
        return 0;
    }
    SingleInstance instance(instanceName);
    if (!instance.listen())
        qCWarning(lcUi) << "[KavloShell] cannot listen for other starts; links from them are lost";

    // The program's one model. The settings are read once, here, and decide the backend for the
    // whole run; building the services opens no connection, and the model's first bootstrap starts
    // as soon as the event loop runs.
    KavloDesktopApp application(PushRelay::defaultCenter());
    KavloAppModel *model = &application.model();
    StartupProbe::mark("model-built");
    qCInfo(lcServices).noquote() << summary(model->serviceMode());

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
    QObject::connect(&instance, &SingleInstance::linkReceived, &router, [&router, window](const QUrl &url) {
        qCInfo(lcUi) << "[KavloShell] received a link from another start";
        router.openURL(url);
        if (window) {
            window->raise();
            window->requestActivate();
        }
    });
    QObject::connect(&instance, &SingleInstance::raiseRequested, window, [window] {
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
