/*
 * Splits a test class's functions into shards and reads the cost table that balances them. shardOf
 * checks the spec, lists the functions from the class's meta-object, gives each a shard number and
 * returns those with the asked index. Each call works out the whole split anew, so shards fit
 * together only when their calls use the same count and costs.
 */
#include "tests/support/TestShards.h"

#include <QFile>
#include <QList>
#include <QMetaMethod>
#include <QObject>

#include <algorithm>
#include <numeric>

namespace kavlo::test {

namespace {

// Qt Test's own order: every private slot without parameters, the class's bases' first, less the
// fixtures Qt Test calls around them and the data functions it calls for them.
std::vector<QByteArray> testFunctions(const QMetaObject &type)
{
    static const QList<QByteArray> fixtures { "initTestCase", "cleanupTestCase", "init", "cleanup",
        "initTestCase_data" };
    std::vector<QByteArray> functions;
    // Method indices count inherited methods first, so starting at QObject's count skips QObject's
    // own.
    for (int i = QObject::staticMetaObject.methodCount(); i < type.methodCount(); ++i) {
        const QMetaMethod method = type.method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0)
            continue;
        const QByteArray name = method.name();
        if (fixtures.contains(name) || name.endsWith("_data"))
            continue;
        functions.push_back(name);
    }
    return functions;
}

} // namespace

std::optional<std::vector<QByteArray>> shardOf(const QMetaObject &type, const QByteArray &spec, const ShardCosts &costs)
{
    const QList<QByteArray> parts = spec.split('/');
    bool indexRead = false;
    bool countRead = false;
    const int index = parts.size() == 2 ? parts[0].toInt(&indexRead) : 0;
    const int count = parts.size() == 2 ? parts[1].toInt(&countRead) : 0;
    // A failed parse leaves its flag false, so "1" and "a/2" end here, as does "2/2", whose
    // indices are 0 and 1.
    if (!indexRead || !countRead || count < 1 || index < 0 || index >= count)
        return std::nullopt;
    const std::vector<QByteArray> functions = testFunctions(type);
    std::vector<int> shardOfFunction(functions.size());
    if (costs.empty()) {
        for (std::size_t i = 0; i < functions.size(); ++i)
            shardOfFunction[i] = int(i % std::size_t(count));
    } else {
        const double mean = std::accumulate(costs.begin(), costs.end(), 0.0, [](double sum, const auto &entry) {
            return sum + entry.second;
        }) / double(costs.size());
        std::vector<double> cost(functions.size());
        for (std::size_t i = 0; i < functions.size(); ++i) {
            const auto found = costs.find(functions[i]);
            cost[i] = found != costs.end() ? found->second : mean;
        }
        std::vector<std::size_t> byCost(functions.size());
        std::iota(byCost.begin(), byCost.end(), std::size_t(0));
        // Stable, so that functions of equal cost keep Qt Test's order and every call deals them
        // alike.
        std::stable_sort(
            byCost.begin(), byCost.end(), [&cost](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
        std::vector<double> load(std::size_t(count), 0.0);
        for (const std::size_t function : byCost) {
            // With costs 5, 4, 3, 2 and two shards, 5 goes to shard 0, 4 and 3 to shard 1, then 2
            // to shard 0: 7 each.
            const auto lightest = std::min_element(load.begin(), load.end());
            *lightest += cost[function];
            shardOfFunction[function] = int(lightest - load.begin());
        }
    }
    std::vector<QByteArray> shard;
    // Walking the functions, not byCost, restores Qt Test's order. With more shards than functions
    // some shards are empty, which is not the nullopt of a bad spec.
    for (std::size_t i = 0; i < functions.size(); ++i) {
        if (shardOfFunction[i] == index)
            shard.push_back(functions[i]);
    }
    return shard;
}

std::optional<ShardCosts> readShardCosts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    ShardCosts costs;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Tabs and runs of spaces become one space, so columns may be aligned.
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool read = false;
        const double seconds = fields.size() == 2 ? fields[1].toDouble(&read) : 0;
        if (!read || seconds < 0)
            return std::nullopt;
        // A function listed twice keeps its last time.
        costs[fields[0]] = seconds;
    }
    return costs;
}

} // namespace kavlo::test
