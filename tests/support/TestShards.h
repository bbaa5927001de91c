#pragma once
//! A long test class run by CTest as several entries, each a shard of its test functions
//! (`KAVLO_TEST_SHARD`, set in tests/CMakeLists.txt), so that a two-core machine runs them side by
//! side rather than one after the other at the end of the suite.

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace kavlo::test {

//! The measured time of each test function of a class, in seconds, by its name.
using ShardCosts = std::map<QByteArray, double>;

//! The test functions of `type` that shard `spec` ("<index>/<count>", from 0) runs, in Qt Test's
//! order; the shards together run each once. Without `costs`, every `count`-th one, starting at
//! `index`. With them, the functions are dealt by their cost: the costliest first, each to the
//! shard that has the least so far (the first of those on a tie), so that the shards take about
//! the same time however unevenly the costs lie in Qt Test's order. A function the table does not
//! list counts as the mean of those it lists. Nothing when `spec` does not read so.
std::optional<std::vector<QByteArray>> shardOf(
    const QMetaObject &type, const QByteArray &spec, const ShardCosts &costs = {});

//! Reads a table of costs: a line "<function> <seconds>" each; blank lines and lines starting with
//! '#' say nothing. Nothing when the file cannot be read or a line does not read so.
std::optional<ShardCosts> readShardCosts(const QString &path);

} // namespace kavlo::test
