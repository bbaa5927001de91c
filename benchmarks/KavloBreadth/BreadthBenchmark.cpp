// Kavlo in workspaces of 10, 100 and 1,000 conversations of a few short messages each, and in the
// largest: 1,000 conversations, 3,000 members, 20,000 tasks and 2,000 notifications together. Each is
// the preview store seeded broad (BroadPreviewSeed) under the real application model, its real
// workspace load and the program's main window (Main.qml), offscreen, and is measured in a process of
// its own, since peak memory is the process's; the runs go round the sizes in turn, so each size sees
// the same machine load. In each process (BroadWorkspaceWindow): the start to the first frame showing
// the loaded workspace, from the process's start, the seeding of the store left out; peak memory at
// that frame, and how much of it is the client's over the store; one teammate's message that moves the
// bottom channel to the top, through the change stream and the chat engine's batches; switching
// conversation; opening Tasks in each layout and going back to the dashboard; a narrow search and a
// one-letter search; opening the notifications popover; a burst of 500 teammates' messages spread
// over every conversation, with the resident memory before it, right after it and after the QML
// engine's collection and the deletions it asks for. Each step is printed in time and in the process's
// processor time, which a machine busy with other work disturbs less, and each figure as a ratio to
// the smallest size measured; then the goals, as what holds. Only an error fails the benchmark.
//
//   KavloBreadthBenchmarks [--sizes=10,100,1000,largest] [--runs=N] [--repetitions=N] [benchmark options]
//
// --sizes: the sizes measured, smallest first whatever the order given; --runs: rounds over them
// (5; 1 in the short mode); --repetitions: how many times each repeatable step is measured in a
// round (5; 1 in the short mode).

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickStyle>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <vector>

#include "benchmarks/KavloBreadth/BreadthReport.h"
#include "benchmarks/KavloBreadth/BroadWorkspaceWindow.h"
#include "benchmarks/support/BenchmarkRun.h"

using namespace kavlo;
using namespace kavlo::bench;

namespace {

struct Size {
    const char *name;
    const char *description;
    BroadPreviewSeed::Breadth breadth;
};

constexpr Size sizes[] = {
    { "10", "10 conversations", { .conversations = 10 } },
    { "100", "100 conversations", { .conversations = 100 } },
    { "1000", "1,000 conversations", { .conversations = 1000 } },
    { "largest", "1,000 conversations, 3,000 members, 20,000 tasks, 2,000 notifications",
        { .conversations = 1000, .members = 3000, .tasks = 20'000, .notifications = 2000 } },
};

constexpr int burstSize = 500;
// A query that finds nearly everything: conversations, tasks and people.
const QString oneLetter = QStringLiteral("a");

const Size *sizeNamed(std::string_view name)
{
    for (const Size &size : sizes) {
        if (name == size.name)
            return &size;
    }
    return nullptr;
}

struct Options {
    std::vector<const Size *> sizes;
    int runs = isShortRun() ? 1 : 5;
    int repetitions = isShortRun() ? 1 : 5;
    // In a measuring process: its size, and when the benchmark started it (steady clock).
    const Size *measure = nullptr;
    std::chrono::nanoseconds startedAt {};
};

std::optional<std::string_view> valueOf(std::string_view argument, std::string_view option)
{
    if (argument.substr(0, option.size()) != option)
        return std::nullopt;
    return argument.substr(option.size());
}

// Takes this benchmark's own options out of the command line, leaving Google Benchmark's; nothing
// when one is malformed.
std::optional<Options> takeOptions(int &argc, char **argv)
{
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const auto list = valueOf(argument, "--sizes=")) {
            const QStringList names = QString::fromUtf8(list->data(), qsizetype(list->size())).split(u',');
            for (const QString &name : names) {
                if (!sizeNamed(name.toStdString()))
                    return std::nullopt;
            }
            options.sizes.clear();
            for (const Size &size : sizes) {
                if (names.contains(QString::fromLatin1(size.name)))
                    options.sizes.push_back(&size);
            }
        } else if (const auto runs = valueOf(argument, "--runs=")) {
            options.runs = std::atoi(std::string(*runs).c_str());
        } else if (const auto repetitions = valueOf(argument, "--repetitions=")) {
            options.repetitions = std::atoi(std::string(*repetitions).c_str());
        } else if (const auto measure = valueOf(argument, "--measure=")) {
            options.measure = sizeNamed(*measure);
            if (!options.measure)
                return std::nullopt;
        } else if (const auto startedAt = valueOf(argument, "--started-at=")) {
            options.startedAt = std::chrono::nanoseconds(std::atoll(std::string(*startedAt).c_str()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (options.sizes.empty()) {
        for (const Size &size : sizes)
            options.sizes.push_back(&size);
    }
    if (options.runs < 1 || options.repetitions < 1)
        return std::nullopt;
    return options;
}

void printFigure(const std::string &key, double value)
{
    std::printf("figure %s %.3f\n", key.c_str(), value);
    std::fflush(stdout);
}

// A step's time as `<key>_ms`, its processor time as `<key>_cpu_ms`.
void printTook(const std::string &key, const BroadWorkspaceWindow::Took &took)
{
    printFigure(key + "_ms", took.ms);
    printFigure(key + "_cpu_ms", took.processorMs);
}

// One size in this process: everything the header lists, each figure printed as it is measured.
void measure(const Size &size, std::chrono::nanoseconds startedAt, int repetitions)
{
    BroadWorkspaceWindow workspace(size.breadth);
    const BroadWorkspaceWindow::StartUp start = workspace.start();
    printTook("startup",
        { std::chrono::duration<double, std::milli>(start.shownAt - startedAt).count() - start.seeding.ms,
            start.processorMs });
    printTook("seeding", start.seeding);
    printFigure("peak_kib", start.peakKiB);
    printFigure("client_kib", start.clientKiB);
    printFigure("store_kib", start.storeKiB);
    workspace.settle();

    for (int i = 0; i < repetitions; ++i)
        printTook("reorder", workspace.reorderingMessage());

    // The chat screen is built by the first conversation shown; what is timed is moving between two.
    const auto [first, second] = workspace.twoConversations();
    workspace.switchTo(first);
    for (int i = 0; i < repetitions; ++i)
        printTook("switch", workspace.switchTo(i % 2 == 0 ? second : first));
    workspace.openDashboard();

    // Tasks' documents, each layout's among them, are read on their first visit, once a run.
    const char *const layouts[] = { "list", "board", "calendar" };
    for (const char *layout : layouts) {
        workspace.openTasks(QString::fromLatin1(layout));
        workspace.openDashboard();
    }
    for (int i = 0; i < repetitions; ++i) {
        for (const char *layout : layouts) {
            printTook(std::string("tasks_") + layout, workspace.openTasks(QString::fromLatin1(layout)));
            printTook("dashboard", workspace.openDashboard());
        }
    }

    // Each narrow search follows the panel's recent results, so its answer changes what is shown.
    workspace.presentSearch();
    for (int i = 0; i < repetitions; ++i) {
        printTook("search_narrow", workspace.search(BroadPreviewSeed::uniqueChannelName.toString()));
        workspace.search(QString());
    }
    printTook("search_letter", workspace.search(oneLetter));
    workspace.dismissSearch();

    // The popover's document is read when it first opens, once a run.
    workspace.openNotifications();
    workspace.closeNotifications();
    for (int i = 0; i < repetitions; ++i) {
        printTook("notifications", workspace.openNotifications());
        workspace.closeNotifications();
    }

    const BroadWorkspaceWindow::Burst burst = workspace.burst(burstSize);
    printTook("burst", burst.took);
    printFigure("burst_before_kib", burst.residentBeforeKiB);
    printFigure("burst_growth_kib", burst.residentAfterKiB - burst.residentBeforeKiB);
    printFigure("burst_left_kib", burst.residentCollectedKiB - burst.residentBeforeKiB);
}

int runMeasuringProcess(int argc, char **argv, const Options &options)
{
    // Ends with the benchmark that started it, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program sets itself up.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kavlo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kavlo"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    try {
        measure(*options.measure, options.startedAt, options.repetitions);
    } catch (const std::exception &error) {
        std::printf("error %s\n", error.what());
        std::fflush(stdout);
        return 1;
    }
    return 0;
}

Options options;

void WorkspaceBreadth(benchmark::State &state)
{
    std::vector<BreadthReport::Size> measured;
    for (const Size *size : options.sizes)
        measured.push_back({ size->name, size->description, size->breadth.conversations });
    BreadthReport report(measured);
    // The measuring processes keep their settings and runtime files out of the user's.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("KAVLO_APP_MODE"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

    for (auto _ : state) {
        const auto round = std::chrono::steady_clock::now();
        for (const Size *size : options.sizes) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const auto startedAt = std::chrono::steady_clock::now().time_since_epoch();
            process.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--measure=%1").arg(QString::fromLatin1(size->name)),
                    QStringLiteral("--started-at=%1").arg(qint64(startedAt.count())),
                    QStringLiteral("--repetitions=%1").arg(options.repetitions) });
            std::string failure;
            if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
                failure = "the measuring process did not end";
            const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
            for (const QByteArray &line : lines) {
                const QString text = QString::fromUtf8(line).trimmed();
                if (text.startsWith(u"error "))
                    failure = text.mid(6).toStdString();
                else if (!text.isEmpty() && !report.take(size->name, text))
                    std::printf("%s\n", qPrintable(text));
            }
            if (failure.empty() && process.exitCode() != 0)
                failure = "the measuring process failed";
            if (!failure.empty()) {
                state.SkipWithError((std::string(size->name) + ": " + failure).c_str());
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - round).count());
    }
    report.print(int(state.iterations()));
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> taken = takeOptions(argc, argv);
    if (!taken) {
        std::fprintf(stderr,
            "usage: %s [--sizes=10,100,1000,largest] [--runs=N] [--repetitions=N] [benchmark options]\n", argv[0]);
        return 1;
    }
    options = *taken;
    if (options.measure)
        return runMeasuringProcess(argc, argv, options);
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("WorkspaceBreadth", WorkspaceBreadth)
        ->Iterations(options.runs)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    return runBenchmarks(argc, argv);
}
