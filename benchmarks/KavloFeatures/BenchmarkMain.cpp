// The main() of KavloFeaturesBenchmarks: its benchmarks run the async kit on the Qt event loop, so they run
// with an application object, and runs at several sizes print how their cost grows.

#include <QCoreApplication>

#include "benchmarks/support/RatioReporter.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return kavlo::bench::runBenchmarksWithSizeRatios(argc, argv);
}
