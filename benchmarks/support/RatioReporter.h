#pragma once
//! A console reporter that also prints, for every benchmark run at several sizes, how much slower
//! each larger size is than the smallest: the figure that tells whether an operation keeps its cost
//! as the data grows.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kavlo::bench {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.run_name.args.empty())
                continue;
            auto &sizes = m_timesByFamily[run.run_name.function_name];
            sizes.push_back({ run.run_name.args, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() });
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[family, sizes] : m_timesByFamily) {
            const Sample &smallest = sizes.front();
            if (sizes.size() < 2 || smallest.realTime <= 0 || smallest.cpuTime <= 0)
                continue;
            for (std::size_t i = 1; i < sizes.size(); ++i) {
                std::printf("%s: size %s takes %.2fx the time of size %s (CPU time %.2fx)\n", family.c_str(),
                    sizes[i].size.c_str(), sizes[i].realTime / smallest.realTime, smallest.size.c_str(),
                    sizes[i].cpuTime / smallest.cpuTime);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Sample {
        std::string size; // the benchmark's argument
        double realTime; // per iteration
        double cpuTime;
    };
    // Family name -> its samples, in the order they ran.
    std::map<std::string, std::vector<Sample>> m_timesByFamily;
};

} // namespace kavlo::bench

namespace kavlo::bench {

//! Runs the benchmarks the command line selects with the ratio reporter; the caller has created
//! the application object its benchmarks need.
inline int runBenchmarksWithSizeRatios(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace kavlo::bench
