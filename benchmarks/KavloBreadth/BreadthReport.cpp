/*
 * Collects figures from text lines and turns them into a table and a list of goals. Each accepted
 * line becomes one more sample under its size and key; nothing is summarised until printing, when
 * the samples are sorted afresh for each cell. One constant list of figures decides which keys are
 * accepted, which rows appear and in what order, and the unit decides whether a figure also has a
 * processor-time row. All lines must therefore be taken before the report is printed, and a size
 * or figure with no samples shows as a gap rather than as zero.
 */
#include "benchmarks/KavloBreadth/BreadthReport.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace kavlo::bench {

namespace {

// Decides both the divisor used in printing and whether a processor-time counterpart of the figure
// is accepted and printed.
enum class Unit { milliseconds, megabytes };

// The key must match the word the measuring process prints, character for character, or its line
// is refused. Two leading spaces in a label set a row under the one above it.
struct Figure {
    const char *key;
    const char *label;
    Unit unit;
};

// In the order they are printed. Memory comes from the process in KiB and is printed in MB.
constexpr Figure figures[] = {
    { "startup_ms", "start to the loaded workspace shown", Unit::milliseconds },
    { "peak_kib", "peak memory (VmHWM) at that frame", Unit::megabytes },
    { "client_kib", "  of it the client's, over the store", Unit::megabytes },
    { "store_kib", "the store holding the workspace", Unit::megabytes },
    { "reorder_ms", "a message moving its channel up", Unit::milliseconds },
    { "burst_ms", "a burst of 500 live messages", Unit::milliseconds },
    { "burst_before_kib", "  resident before it", Unit::megabytes },
    { "burst_growth_kib", "  more resident right after it", Unit::megabytes },
    { "burst_left_kib", "  more left after a collection", Unit::megabytes },
    { "switch_ms", "switching conversation", Unit::milliseconds },
    { "tasks_list_ms", "opening Tasks, list", Unit::milliseconds },
    { "tasks_board_ms", "opening Tasks, board", Unit::milliseconds },
    { "tasks_calendar_ms", "opening Tasks, calendar", Unit::milliseconds },
    { "dashboard_ms", "back to the dashboard", Unit::milliseconds },
    { "search_narrow_ms", "a narrow search", Unit::milliseconds },
    { "search_letter_ms", "a one-letter search", Unit::milliseconds },
    { "notifications_ms", "opening the notifications popover", Unit::milliseconds },
    { "seeding_ms", "(seeding the store, not timed above)", Unit::milliseconds },
};

// The actions that must take at most twice as long in the largest workspace as in the smallest.
constexpr const char *actions[] = { "reorder_ms", "burst_ms", "switch_ms", "tasks_list_ms", "tasks_board_ms",
    "tasks_calendar_ms", "dashboard_ms", "search_narrow_ms", "search_letter_ms", "notifications_ms" };

// Null for a key not in the list. The goals use the result unchecked, so each entry of `actions`
// must also stand in `figures`.
const Figure *figure(const std::string &key)
{
    for (const Figure &candidate : figures) {
        if (key == candidate.key)
            return &candidate;
    }
    return nullptr;
}

// A timed figure's processor time: "burst_cpu_ms" for "burst_ms".
std::string processorKey(const std::string &key)
{
    // Cuts three characters without looking at them, so the key has to end in "_ms"; callers pass
    // timed keys only.
    return key.substr(0, key.size() - 3) + "_cpu_ms";
}

bool isTimed(const Figure &figure)
{
    return figure.unit == Unit::milliseconds;
}

// The processor-time keys have no entry of their own; they are derived from the timed ones. So
// "switch_cpu_ms" is accepted through "switch_ms", while a memory figure has only its own key.
bool isKnown(const std::string &key)
{
    return std::any_of(std::begin(figures), std::end(figures), [&key](const Figure &candidate) {
        return key == candidate.key || (isTimed(candidate) && key == processorKey(candidate.key));
    });
}

const char *verdict(bool holds)
{
    return holds ? "holds" : "does not hold";
}

} // namespace

// The order is kept as given, and the first size becomes the base of the table's ratios, so the
// caller passes the smallest first.
BreadthReport::BreadthReport(std::vector<Size> sizes)
    : m_sizes(std::move(sizes))
{
}

bool BreadthReport::take(const std::string &size, const QString &line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    // Stays false when the word count is wrong, as no conversion is tried then.
    bool isNumber = false;
    const double value = words.size() == 3 ? words.at(2).toDouble(&isNumber) : 0;
    if (words.size() != 3 || words.at(0) != u"figure" || !isNumber || !isKnown(words.at(1).toStdString()))
        return false;
    // Reached only after every check, so a refused line leaves no empty entry behind. Repeated
    // figures add up as samples, from repetitions and from rounds alike.
    m_samples[size][words.at(1).toStdString()].push_back(value);
    return true;
}

BreadthReport::Spread BreadthReport::spread(const std::string &size, const std::string &key) const
{
    const auto bySize = m_samples.find(size);
    // A missing size or key gives a default Spread, whose `measured` is false; callers test that
    // before using the numbers.
    if (bySize == m_samples.end())
        return {};
    const auto samples = bySize->second.find(key);
    if (samples == bySize->second.end() || samples->second.empty())
        return {};
    // Sorts a copy, which leaves the stored samples in the order they came.
    std::vector<double> sorted = samples->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // With an even count, the mean of the two middle samples: 1, 2, 4, 9 gives middle 2 and a
    // median of (2 + 4) / 2 = 3. With 1, 2, 4 the middle is 1 and the median 2.
    const double median = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    return { sorted.front(), median, sorted.back(), true };
}

const BreadthReport::Size *BreadthReport::size(const std::string &name) const
{
    const auto found = std::find_if(
        m_sizes.begin(), m_sizes.end(), [&name](const Size &candidate) { return candidate.name == name; });
    // The pointer is into `m_sizes`, which does not change after construction, so it holds as long
    // as the report does.
    return found == m_sizes.end() ? nullptr : &*found;
}

void BreadthReport::printRow(const char *label, const char *unit, const std::string &key, double scale) const
{
    // Needs at least one size; `print` returns early when there is none.
    const Size &smallest = m_sizes.front();
    // 37 + 1 + 2 characters make the 40 that the heading line leaves blank, so these widths and
    // the heading's change together.
    std::printf("%-37s %-2s", label, unit);
    const Spread base = spread(smallest.name, key);
    for (const Size &size : m_sizes) {
        const Spread at = spread(size.name, key);
        if (!at.measured) {
            std::printf(" %32s", "-");
            continue;
        }
        char cell[64];
        const int written
            = std::snprintf(cell, sizeof cell, "%.1f (%.1f-%.1f)", at.median / scale, at.min / scale, at.max / scale);
        // The ratio uses the undivided medians, since the scale would cancel out. A zero base gets
        // no ratio, which avoids a division by zero.
        if (&size != &smallest && base.measured && base.median > 0)
            std::snprintf(cell + written, sizeof cell - std::size_t(written), " %.2fx", at.median / base.median);
        std::printf(" %32s", cell);
    }
    std::printf("\n");
}

void BreadthReport::print(int runs) const
{
    if (m_sizes.empty())
        return;
    std::printf("Workspace breadth, %d run%s of each size, interleaved; median (min-max) of every sample, and the "
                "ratio of the medians to the smallest size:\n",
        runs, runs == 1 ? "" : "s");
    for (const Size &size : m_sizes)
        std::printf("  %-8s %s\n", size.name.c_str(), size.description.c_str());
    std::printf("%-40s", "");
    for (const Size &size : m_sizes)
        std::printf(" %32s", size.name.c_str());
    std::printf("\n");
    for (const Figure &figure : figures) {
        const bool timed = isTimed(figure);
        // 1024 takes the KiB samples to the MB shown.
        printRow(figure.label, timed ? "ms" : "MB", figure.key, timed ? 1 : 1024);
    }
    std::printf("The same steps in the processor time of the measuring process (all its threads):\n");
    for (const Figure &figure : figures) {
        if (isTimed(figure))
            printRow(figure.label, "ms", processorKey(figure.key), 1);
    }
    printGoals();
    std::fflush(stdout);
}

void BreadthReport::printGoals() const
{
    // -1 stands for no ratio: either side has no samples, or the smaller median is zero. `line`
    // prints that as not measured.
    const auto ratio = [this](const char *key, const char *larger, const char *smaller) {
        const Spread large = spread(larger, key);
        const Spread small = spread(smaller, key);
        return large.measured && small.measured && small.median > 0 ? large.median / small.median : -1.0;
    };
    // Judged on the time; the processor time's ratio beside it shows how much of it is the load of
    // the machine.
    const auto line = [&ratio](const char *goal, const std::string &key, const char *larger, double most) {
        // The goals compare with the size named "10", not with the first size measured. With only
        // 100 and 1000 measured, the table has ratios but these goals are not measured.
        const double time = ratio(key.c_str(), larger, "10");
        const double processor = ratio(processorKey(key).c_str(), larger, "10");
        if (time < 0)
            std::printf("  %s: not measured\n", goal);
        else
            std::printf("  %s: %.2fx (processor time %.2fx), %s\n", goal, time, processor, verdict(time <= most));
    };

    std::printf("Goals (information; the benchmark fails only on an error):\n");
    std::printf(" 1,000 conversations against 10:\n");
    line("loaded workspace at most 2.00x", "startup_ms", "1000", 2.0);
    const Size *ten = size("10");
    const Size *thousand = size("1000");
    const Spread clientTen = spread("10", "client_kib");
    const Spread clientThousand = spread("1000", "client_kib");
    const Spread storeTen = spread("10", "store_kib");
    const Spread storeThousand = spread("1000", "store_kib");
    if (ten && thousand && clientTen.measured && clientThousand.measured && storeTen.measured
        && storeThousand.measured) {
        // Dividing the growth by the added conversations drops the fixed cost both sizes share.
        // With 990 added, a client growth of 29,700 KiB is 30 each and a store growth of 14,850 is
        // 15 each, so 15 lies beyond the messages and the goal holds.
        const double added = thousand->conversations - ten->conversations;
        const double client = (clientThousand.median - clientTen.median) / added;
        const double messages = (storeThousand.median - storeTen.median) / added;
        std::printf("  client memory at most 20 KB a conversation beyond its messages: %.1f KB a conversation more, "
                    "%.1f KB of it its messages as the store holds them, so %.1f KB beyond, %s\n",
            client, messages, client - messages, verdict(client - messages <= 20));
    } else {
        std::printf("  client memory at most 20 KB a conversation beyond its messages: not measured\n");
    }
    line("one reordering message at most 1.50x", "reorder_ms", "1000", 1.5);
    line("a burst of 500 at most 3.00x", "burst_ms", "1000", 3.0);
    const Spread before = spread("1000", "burst_before_kib");
    const Spread left = spread("1000", "burst_left_kib");
    if (before.measured && left.measured && before.median > 0) {
        // `burst_left_kib` is already a difference from the memory before, so it is divided as it
        // is: 5,120 left over 102,400 before is 5.0%, which holds. Ending below the starting
        // memory gives a negative share, which also holds.
        const double share = left.median / before.median;
        std::printf("  memory after the burst back within 10%% of before: %.1f MB more than the %.1f MB before "
                    "(%.1f%%), %s\n",
            left.median / 1024, before.median / 1024, 100 * share, verdict(share <= 0.10));
    } else {
        std::printf("  memory after the burst back within 10%% of before: not measured\n");
    }
    std::printf(" the largest workspace against 10 conversations, every action at most 2.00x:\n");
    for (const char *key : actions)
        line(figure(key)->label, key, "largest", 2.0);
}

} // namespace kavlo::bench
