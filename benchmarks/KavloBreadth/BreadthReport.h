#pragma once
//! The breadth benchmark's figures across the workspace sizes of one run: the table, each figure as a
//! ratio to the smallest size measured, and the goals as what holds and what does not.

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace kavlo::bench {

class BreadthReport final {
public:
    //! A size as measured: its name on the command line, how it is described, its conversations.
    struct Size {
        std::string name;
        std::string description;
        int conversations = 0;
    };

    explicit BreadthReport(std::vector<Size> sizes);

    //! Takes one line a measuring process printed ("figure <key> <value>"); false for any other line.
    bool take(const std::string &size, const QString &line);

    //! Prints the table and the goals to standard output.
    void print(int runs) const;

private:
    struct Spread {
        double min = 0, median = 0, max = 0;
        bool measured = false;
    };
    [[nodiscard]] Spread spread(const std::string &size, const std::string &key) const;
    [[nodiscard]] const Size *size(const std::string &name) const;
    //! One figure's row: each size's median (min-max) in `unit` (the samples divided by `scale`),
    //! and after the first size the ratio of its median to the first size's.
    void printRow(const char *label, const char *unit, const std::string &key, double scale) const;
    void printGoals() const;

    std::vector<Size> m_sizes;
    // Size name -> figure key -> every sample of it.
    std::map<std::string, std::map<std::string, std::vector<double>>> m_samples;
};

} // namespace kavlo::bench
