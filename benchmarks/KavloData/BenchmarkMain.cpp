// The main() of KavloDataBenchmarks. Besides the usual table it prints, for every benchmark that
// runs at several sizes, how much slower each larger size is than the smallest: the figure that
// tells whether an operation keeps its cost as the data grows.

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.run_name.args.empty())
                continue;
            auto &sizes = m_timesByFamily[run.run_name.function_name];
            sizes.emplace_back(run.run_name.args, run.GetAdjustedRealTime());
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[family, sizes] : m_timesByFamily) {
            if (sizes.size() < 2 || sizes.front().second <= 0)
                continue;
            for (std::size_t i = 1; i < sizes.size(); ++i) {
                std::printf("%s: size %s takes %.2fx the time of size %s\n", family.c_str(), sizes[i].first.c_str(),
                    sizes[i].second / sizes.front().second, sizes.front().first.c_str());
            }
        }
        std::fflush(stdout);
    }

private:
    // Family name -> (size argument, real time per iteration), in the order they ran.
    std::map<std::string, std::vector<std::pair<std::string, double>>> m_timesByFamily;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
