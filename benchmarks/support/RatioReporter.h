#pragma once
//! A console reporter that also prints, for every benchmark run with several arguments, how much
//! slower each run is than the first: the figure that tells whether an operation keeps its cost as
//! the data grows. The argument is named as the benchmark names it (`ArgName("held")` for the
//! messages held, `ArgName("batch")` for a batch size), so a ratio says what grew.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/support/BenchmarkRun.h"

namespace kavlo::bench {

class RatioReporter final : public Reporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        Reporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.run_name.args.empty())
                continue;
            auto &sizes = m_timesByFamily[run.run_name.function_name];
            sizes.push_back({ run.run_name.args, run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() });
        }
    }

    void Finalize() override
    {
        Reporter::Finalize();
        for (const auto &[family, sizes] : m_timesByFamily) {
            const Sample &smallest = sizes.front();
            if (sizes.size() < 2 || smallest.realTime <= 0 || smallest.cpuTime <= 0)
                continue;
            for (std::size_t i = 1; i < sizes.size(); ++i) {
                std::printf("%s: %s takes %.2fx the time of %s (CPU time %.2fx)\n", family.c_str(),
                    describe(sizes[i].size).c_str(), sizes[i].realTime / smallest.realTime,
                    describe(smallest.size).c_str(), sizes[i].cpuTime / smallest.cpuTime);
            }
        }
        std::fflush(stdout);
    }

    //! "held:100000/batch:64" as "held 100000, batch 64"; an unnamed argument is called "argument".
    [[nodiscard]] static std::string describe(const std::string &arguments)
    {
        std::string text;
        std::size_t start = 0;
        while (start <= arguments.size()) {
            const std::size_t end = std::min(arguments.find('/', start), arguments.size());
            const std::string argument = arguments.substr(start, end - start);
            const std::size_t colon = argument.find(':');
            if (!text.empty())
                text += ", ";
            text += colon == std::string::npos ? "argument " + argument
                                               : argument.substr(0, colon) + ' ' + argument.substr(colon + 1);
            start = end + 1;
        }
        return text;
    }

private:
    struct Sample {
        std::string size; // the benchmark's arguments as the run names them, e.g. "held:100000"
        double realTime; // per iteration
        double cpuTime;
    };
    // Family name -> its samples, in the order they ran.
    std::map<std::string, std::vector<Sample>> m_timesByFamily;
};

} // namespace kavlo::bench

namespace kavlo::bench {

//! Runs the benchmarks the command line selects with the ratio reporter (see `runBenchmarks`); the
//! caller has created the application object its benchmarks need.
inline int runBenchmarksWithSizeRatios(int argc, char **argv)
{
    RatioReporter reporter;
    return runBenchmarks(argc, argv, reporter);
}

} // namespace kavlo::bench
