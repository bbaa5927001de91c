// Start-up of `kavlo` on the preview backend against a bare Qt Quick window of the same size: the
// time from starting the process to its first drawn frame, and the resident memory once the demo
// workspace is loaded (the bare window: once drawn). Both programs run in every iteration, so the
// ratios compare runs made under the same machine load. Goals: time within 1.3 times, memory within
// 1.5 times the bare window's.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

struct StartupSample {
    double firstFrameMs = -1;
    double residentKiB = -1;
};

StartupSample startAndMeasure(const QString &program, const QProcessEnvironment &environment)
{
    StartupSample sample;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    while (process.waitForReadyRead(30000) || process.bytesAvailable() > 0) {
        output += process.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (line == "first-frame" && sample.firstFrameMs < 0)
                sample.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
            if (line.startsWith("rss-kb "))
                sample.residentKiB = line.mid(7).toDouble();
        }
        if (sample.residentKiB >= 0)
            break;
    }
    process.waitForFinished(30000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return sample;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void StartupAgainstBareWindow(benchmark::State &state)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KAVLO_APP_MODE"));
    environment.insert(QStringLiteral("KAVLO_STARTUP_PROBE"), QStringLiteral("1"));

    std::vector<double> bareMs, kavloMs, bareKiB, kavloKiB;
    for (auto _ : state) {
        // A socket of its own, so a Kavlo the user runs is not asked to come forward instead.
        environment.insert(QStringLiteral("KAVLO_INSTANCE_SOCKET"),
            QStringLiteral("kavlo-bench-") + QUuid::createUuid().toString(QUuid::Id128));
        const StartupSample bare = startAndMeasure(QStringLiteral(BARE_QUICK_WINDOW_EXECUTABLE), environment);
        const StartupSample kavlo = startAndMeasure(QStringLiteral(KAVLO_EXECUTABLE), environment);
        if (bare.firstFrameMs < 0 || kavlo.firstFrameMs < 0 || kavlo.residentKiB < 0) {
            state.SkipWithError("a program did not report its start-up");
            return;
        }
        bareMs.push_back(bare.firstFrameMs);
        kavloMs.push_back(kavlo.firstFrameMs);
        bareKiB.push_back(bare.residentKiB);
        kavloKiB.push_back(kavlo.residentKiB);
        state.SetIterationTime(kavlo.firstFrameMs / 1000);
    }
    const double frameRatio = median(kavloMs) / median(bareMs);
    const double memoryRatio = median(kavloKiB) / median(bareKiB);
    state.counters["bare_first_frame_ms"] = median(bareMs);
    state.counters["kavlo_first_frame_ms"] = median(kavloMs);
    state.counters["first_frame_ratio"] = frameRatio;
    state.counters["bare_rss_kib"] = median(bareKiB);
    state.counters["kavlo_rss_kib"] = median(kavloKiB);
    state.counters["rss_ratio"] = memoryRatio;
    std::printf("first frame: kavlo %.1f ms, bare window %.1f ms, ratio %.2f (goal 1.30)\n", median(kavloMs),
        median(bareMs), frameRatio);
    std::printf("resident memory: kavlo %.0f KiB, bare window %.0f KiB, ratio %.2f (goal 1.50)\n", median(kavloKiB),
        median(bareKiB), memoryRatio);
}

BENCHMARK(StartupAgainstBareWindow)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
