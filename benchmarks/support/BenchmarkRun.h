#pragma once
//! How every benchmark executable runs: in full, or in the short mode CI uses (`KAVLO_BENCH_SHORT=1`),
//! and with an exit status that says whether every benchmark ran to its end.
//!
//! The short mode proves that each benchmark still runs, not what it measures: every benchmark runs
//! a few iterations (`iterations(n)` for one that fixes its count, a brief minimum time for the
//! others). Data sizes stay as the benchmark names them: a case of 100,000 messages still holds
//! 100,000 in the short mode, it is only measured fewer times.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kavlo::bench {

//! True when `KAVLO_BENCH_SHORT=1` asks for the short mode.
[[nodiscard]] inline bool isShortRun()
{
    const char *value = std::getenv("KAVLO_BENCH_SHORT");
    return value && std::string_view(value) == "1";
}

//! How many iterations a benchmark that fixes its count runs in the short mode.
inline constexpr benchmark::IterationCount shortRunIterations = 2;

//! A fixed iteration count: `full`, or at most `shortRunIterations` in the short mode. Registrations
//! read it when the program starts: `BENCHMARK(x)->Iterations(bench::iterations(400))`.
[[nodiscard]] inline benchmark::IterationCount iterations(benchmark::IterationCount full)
{
    return isShortRun() ? std::min(full, shortRunIterations) : full;
}

//! Google Benchmark's console table, noting whether any run reported an error
//! (`State::SkipWithError`): the program then exits with a failure, so CI sees it. Colours only on
//! a terminal, so a CI log stays plain text.
class Reporter : public benchmark::ConsoleReporter {
public:
    Reporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports)
            m_failed = m_failed || run.error_occurred;
    }

    [[nodiscard]] bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

//! Runs the benchmarks the command line selects through `reporter` and returns the program's exit
//! status: 0 when every one ran to its end, 1 for an unknown argument or a benchmark that reported
//! an error. The caller has created the application object its benchmarks need.
inline int runBenchmarks(int argc, char **argv, Reporter &reporter)
{
    // In the short mode a benchmark without a fixed count stops after a hundredth of a second of
    // measured time; given first, so a --benchmark_min_time on the command line still wins.
    std::vector<char *> arguments(argv, argv + argc);
    static char shortMinimumTime[] = "--benchmark_min_time=0.01";
    if (isShortRun() && !arguments.empty())
        arguments.insert(arguments.begin() + 1, shortMinimumTime);
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

//! The same with the plain console table.
inline int runBenchmarks(int argc, char **argv)
{
    Reporter reporter;
    return runBenchmarks(argc, argv, reporter);
}

} // namespace kavlo::bench
