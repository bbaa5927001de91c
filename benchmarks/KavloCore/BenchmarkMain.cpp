// The main() of KavloCoreBenchmarks: the async kit schedules work on the Qt event loop, so the
// benchmarks run with an application object, like the program itself.

#include <QCoreApplication>

#include "benchmarks/support/BenchmarkRun.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return kavlo::bench::runBenchmarks(argc, argv);
}
