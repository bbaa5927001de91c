#include "KavloApp/KavloApplication.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloData/Services/KavloServiceContainer.h"
#include "KavloData/Services/ProcessInfo.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include <cstdio>

namespace kavlo {

QString kavloVersion()
{
    return QStringLiteral(KAVLO_VERSION);
}

bool loadMainWindow(QQmlApplicationEngine &engine)
{
    // Qt 6.4 has no loadFromModule(): load the module's file by its resource path.
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Kavlo/App/qml/Main.qml")));
    return !engine.rootObjects().isEmpty();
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

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kavlo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavlo"));
    QGuiApplication::setApplicationVersion(kavloVersion());
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Team chat and task tracking in one window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    // The settings are read once, here, and decide the backend for the whole run. The container
    // is built before the window loads and lives until the program ends; the application model
    // takes it over. Building it opens no connection.
    const KavloServiceContainer services = KavloServiceContainer::makeDefault(ProcessInfo::processInfo());
    qCInfo(lcServices).noquote() << summary(services.mode());

    QQmlApplicationEngine engine;
    if (!loadMainWindow(engine))
        return 1;
    return QGuiApplication::exec();
}

} // namespace kavlo
