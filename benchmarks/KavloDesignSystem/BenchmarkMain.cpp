// The design system's benchmarks draw Qt Quick scenes, so they need a GUI application; they run on
// the offscreen platform with the software renderer unless a platform is set.

#include <QGuiApplication>
#include <QQuickWindow>

#include "benchmarks/support/BenchmarkRun.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return kavlo::bench::runBenchmarks(argc, argv);
}
