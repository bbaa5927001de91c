#include "KavloApp/KavloApplication.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"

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

    // The program's one model. The settings are read once, here, and decide the backend for the
    // whole run; building the services opens no connection, and the model's first bootstrap starts
    // as soon as the event loop runs.
    const std::unique_ptr<KavloAppModel> model = KavloAppModel::systemDefault();
    qCInfo(lcServices).noquote() << summary(model->serviceMode());

    QQmlApplicationEngine engine;
    engine.setInitialProperties({ { QStringLiteral("appModel"), QVariant::fromValue(model.get()) } });
    if (!loadMainWindow(engine))
        return 1;
    return QGuiApplication::exec();
}

} // namespace kavlo
