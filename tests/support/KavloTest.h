#pragma once
//! Registration of Qt Test classes into one executable per module.
//!
//! Each test source ends with `KAVLO_TEST(ClassName)`. The module's executable runs every
//! registered class, or just one when its name is the first argument (CTest runs them that way,
//! one CTest entry per class, so failures are reported per class and run in parallel).
//!
//! A test source keeps everything after its includes, the registration too, in a namespace named
//! after it (`ChatMessageReadsSuite` for ChatMessageReadsTest.cpp); only metatype declarations and
//! specialisations of Qt's or the project's templates stand outside it. The sources of a test
//! executable are compiled in unity batches, several to a translation unit, and fixtures give their
//! helpers the same short names (`workspaceID`, `me`, `Store`): each fixture's namespace keeps them
//! apart.

#include <QObject>

#include <functional>
#include <memory>

namespace kavlo::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

int registerTestClass(const char *name, TestFactory factory);

} // namespace kavlo::test

#define KAVLO_TEST(Class)                                                                                              \
    [[maybe_unused]] static const int kavloTestRegistration_##Class                                                    \
        = ::kavlo::test::registerTestClass(#Class, [] { return std::unique_ptr<QObject>(new Class); });
