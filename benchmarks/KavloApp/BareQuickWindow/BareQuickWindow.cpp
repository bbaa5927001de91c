// The start-up benchmark's floor: a Qt Quick Controls window of the main window's size, in the style
// the program uses, holding one label: what any Qt Quick Controls program pays before it shows
// anything of its own. Qt's render-loop log marks its first frame, as it does the program's; once
// that frame is swapped it prints "peak-rss-kb <n>" (VmHWM) and quits.

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace {

long long peakResidentSetKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

const QByteArray windowQml = R"(
import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    width: 1280
    height: 820
    visible: true
    title: "Floor"

    Label {
        anchors.centerIn: parent
        text: "A bare Qt Quick Controls window"
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(windowQml);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            std::printf("peak-rss-kb %lld\n", peakResidentSetKiB());
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return QGuiApplication::exec();
}
