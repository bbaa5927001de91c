// Start-up of `kavlo` on the preview backend against the floor: a bare Qt Quick Controls window of
// the same size holding one label (BareQuickWindow). Runs alternate between the two programs, so
// both see the same machine load, after one unmeasured pair that warms the disk cache. Printed for
// each: the time from starting the process to its first drawn frame (Qt's render-loop log, the same
// signal for both), for Kavlo also to its first frame that shows the loaded workspace (its start-up
// probe), and the peak resident memory (VmHWM) up to that moment; each as min/median/max and as the
// ratio of the medians to the floor's first frame and peak. Then Kavlo's steps on the way (the
// probe's "step <name>" lines, and the first frame among them), each as the median time from the
// start to its end and the median time it took after the step before it.
// Goals: first frame at most 1.3 times the floor's, the loaded workspace at most 2.5 times, peak
// memory at most 1.5 times; printed with whether each holds, as information.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <optional>
#include <vector>

#include "benchmarks/support/BenchmarkRun.h"

namespace {

constexpr int startupTimeoutMs = 60'000;

// The goals, as ratios of the medians to the floor's.
constexpr double maximumFirstFrameRatio = 1.3;
constexpr double maximumWorkspaceShownRatio = 2.5;
constexpr double maximumPeakResidentRatio = 1.5;

struct StartupSample {
    std::optional<double> firstFrameMs;
    std::optional<double> workspaceShownMs; // Kavlo only
    std::optional<double> peakResidentKiB;
    // Kavlo only: each step's name and the time it ended, in the order they came.
    std::vector<std::pair<QByteArray, double>> steps;
};

// Qt's render loops log each drawn frame under qt.scenegraph.time.renderloop: "Frame rendered with
// 'software' renderloop ..." (software), "... syncAndRender: frame rendered in ..." (basic and
// threaded).
bool isFrameLog(const QByteArray &line)
{
    return line.contains("rendered with '") || line.contains("frame rendered in");
}

// Starts `program`, reads its output line by line as it comes, and stops it once it has reported
// its peak memory (which it does last).
StartupSample startAndMeasure(const QString &program, const QProcessEnvironment &environment)
{
    StartupSample sample;
    QProcess process;
    process.setProcessEnvironment(environment);
    // One pipe for both: the render-loop log goes to standard error, the probe's lines to standard
    // output, and each line is written whole.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray pending;
    while (!sample.peakResidentKiB && clock.elapsed() < startupTimeoutMs) {
        if (!process.waitForReadyRead(int(startupTimeoutMs - clock.elapsed())) && process.bytesAvailable() == 0)
            break;
        const double now = double(clock.nsecsElapsed()) / 1e6;
        pending += process.readAll();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!sample.firstFrameMs && isFrameLog(line)) {
                sample.firstFrameMs = now;
                sample.steps.emplace_back("first-frame", now);
            } else if (line.startsWith("step ")) {
                sample.steps.emplace_back(line.mid(5), now);
            } else if (line == "workspace-shown") {
                sample.workspaceShownMs = now;
                sample.steps.emplace_back("workspace-shown", now);
            } else if (line.startsWith("peak-rss-kb "))
                sample.peakResidentKiB = line.mid(12).toDouble();
        }
    }
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return sample;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return { values.front(), values[values.size() / 2], values.back() };
}

void printRow(const char *what, const Spread &spread, const char *unit, double floor)
{
    std::printf("  %-34s %8.1f / %8.1f / %8.1f %s   %.2fx the floor\n", what, spread.min, spread.median, spread.max,
        unit, spread.median / floor);
}

void StartupAgainstBareWindow(benchmark::State &state)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KAVLO_APP_MODE"));
    environment.insert(QStringLiteral("KAVLO_STARTUP_PROBE"), QStringLiteral("1"));
    QString rules = environment.value(QStringLiteral("QT_LOGGING_RULES"));
    if (!rules.isEmpty())
        rules += QLatin1Char(';');
    environment.insert(
        QStringLiteral("QT_LOGGING_RULES"), rules + QStringLiteral("qt.scenegraph.time.renderloop=true"));

    auto runPair = [&environment](StartupSample &bare, StartupSample &kavlo) {
        // A socket of its own, so a Kavlo the user runs is not asked to come forward instead.
        environment.insert(QStringLiteral("KAVLO_INSTANCE_SOCKET"),
            QStringLiteral("kavlo-bench-") + QUuid::createUuid().toString(QUuid::Id128));
        bare = startAndMeasure(QStringLiteral(BARE_QUICK_WINDOW_EXECUTABLE), environment);
        kavlo = startAndMeasure(QStringLiteral(KAVLO_EXECUTABLE), environment);
        return bare.firstFrameMs && bare.peakResidentKiB && kavlo.firstFrameMs && kavlo.workspaceShownMs
            && kavlo.peakResidentKiB;
    };

    StartupSample bare, kavlo;
    if (!runPair(bare, kavlo)) {
        state.SkipWithError("a program did not report its start-up (first frame, loaded workspace or peak memory)");
        return;
    }
    std::vector<double> bareMs, bareKiB, kavloMs, kavloWorkspaceMs, kavloKiB;
    // Each step's end and its part (from the step before it in the same run), by step name, in the
    // order the steps first came.
    std::vector<QByteArray> stepNames;
    std::vector<std::vector<double>> stepEnds, stepParts;
    for (auto _ : state) {
        if (!runPair(bare, kavlo)) {
            state.SkipWithError("a program did not report its start-up (first frame, loaded workspace or peak memory)");
            return;
        }
        bareMs.push_back(*bare.firstFrameMs);
        bareKiB.push_back(*bare.peakResidentKiB);
        kavloMs.push_back(*kavlo.firstFrameMs);
        kavloWorkspaceMs.push_back(*kavlo.workspaceShownMs);
        kavloKiB.push_back(*kavlo.peakResidentKiB);
        double previous = 0;
        for (const auto &[name, at] : kavlo.steps) {
            auto found = std::find(stepNames.begin(), stepNames.end(), name);
            if (found == stepNames.end()) {
                stepNames.push_back(name);
                stepEnds.emplace_back();
                stepParts.emplace_back();
                found = stepNames.end() - 1;
            }
            const auto index = std::size_t(found - stepNames.begin());
            stepEnds[index].push_back(at);
            stepParts[index].push_back(at - previous);
            previous = at;
        }
        state.SetIterationTime(*kavlo.firstFrameMs / 1000);
    }
    const Spread floorFrame = spreadOf(bareMs);
    const Spread floorPeak = spreadOf(bareKiB);
    const Spread frame = spreadOf(kavloMs);
    const Spread workspace = spreadOf(kavloWorkspaceMs);
    const Spread peak = spreadOf(kavloKiB);
    state.counters["floor_first_frame_ms"] = floorFrame.median;
    state.counters["first_frame_ratio"] = frame.median / floorFrame.median;
    state.counters["workspace_shown_ratio"] = workspace.median / floorFrame.median;
    state.counters["peak_rss_ratio"] = peak.median / floorPeak.median;

    std::printf("Start-up, %zu runs of each program, interleaved (min / median / max):\n", bareMs.size());
    printRow("floor: first frame", floorFrame, "ms", floorFrame.median);
    printRow("kavlo: first frame", frame, "ms", floorFrame.median);
    printRow("kavlo: loaded workspace shown", workspace, "ms", floorFrame.median);
    printRow("floor: peak resident (VmHWM)", { floorPeak.min / 1024, floorPeak.median / 1024, floorPeak.max / 1024 },
        "MB", floorPeak.median / 1024);
    printRow("kavlo: peak resident (VmHWM)", { peak.min / 1024, peak.median / 1024, peak.max / 1024 }, "MB",
        floorPeak.median / 1024);
    std::printf("Kavlo's steps (median end from the start / median part after the step before / its part of the "
                "floor's first frame):\n");
    for (std::size_t i = 0; i < stepNames.size(); ++i) {
        const double part = spreadOf(stepParts[i]).median;
        std::printf("  %-34s %8.1f ms %8.1f ms   %.2fx\n", stepNames[i].constData(), spreadOf(stepEnds[i]).median, part,
            part / floorFrame.median);
    }
    std::printf("Goals (information; the benchmark fails only on an error):\n");
    const auto goal = [](const char *what, double ratio, double most) {
        std::printf("  %s at most %.2fx: %.2fx, %s\n", what, most, ratio, ratio <= most ? "holds" : "does not hold");
    };
    goal("first frame", frame.median / floorFrame.median, maximumFirstFrameRatio);
    goal("loaded workspace", workspace.median / floorFrame.median, maximumWorkspaceShownRatio);
    goal("peak memory", peak.median / floorPeak.median, maximumPeakResidentRatio);
    std::fflush(stdout);
}

BENCHMARK(StartupAgainstBareWindow)
    ->Iterations(kavlo::bench::iterations(9))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return kavlo::bench::runBenchmarks(argc, argv);
}
