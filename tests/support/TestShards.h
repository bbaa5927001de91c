#pragma once
//! A long test class run by CTest as several entries, each a shard of its test functions
//! (`KAVLO_TEST_SHARD`, set in tests/CMakeLists.txt), so that a two-core machine runs them side by
//! side rather than one after the other at the end of the suite.

#include <QByteArray>
#include <QMetaObject>

#include <optional>
#include <vector>

namespace kavlo::test {

//! The test functions of `type` that shard `spec` ("<index>/<count>", from 0) runs: every
//! `count`-th one in Qt Test's order, starting at `index`, so the shards together run each once.
//! Nothing when `spec` does not read so.
std::optional<std::vector<QByteArray>> shardOf(const QMetaObject &type, const QByteArray &spec);

} // namespace kavlo::test
