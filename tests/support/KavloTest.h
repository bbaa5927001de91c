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

#include "tests/support/EventWait.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <memory>

// Qt Test's QTRY_* macros give up after 5 s of wall-clock time. The conditions they wait for come
// after a few turns of the event loop, but on a loaded two-core machine with the sanitizers a turn
// that draws a frame or starts a process can take seconds: a limit a slow run can cross fails a test
// that is right. Here only a hang reaches the limit.
#define KAVLO_TRY_TIMEOUT 60000
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, KAVLO_TRY_TIMEOUT)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, KAVLO_TRY_TIMEOUT)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, KAVLO_TRY_TIMEOUT)

// And they look again only every 50 ms, sleeping in between (EventWait.h): the loop below waits in the
// event loop and looks again after each turn. `qt_test_i` is how long it waited, as Qt Test's failure
// message expects.
#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                                                       \
    const int qt_test_i = ::kavlo::test::waitWhileNot(                                                                 \
        [&]() -> bool { return (QTest::runningTest() && QTest::currentTestFailed()) || (expr); }, (timeoutValue));     \
    static_cast<void>(qt_test_i);                                                                                      \
    static_cast<void>(step);

namespace kavlo::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

int registerTestClass(const char *name, TestFactory factory);

} // namespace kavlo::test

#define KAVLO_TEST(Class)                                                                                              \
    [[maybe_unused]] static const int kavloTestRegistration_##Class                                                    \
        = ::kavlo::test::registerTestClass(#Class, [] { return std::unique_ptr<QObject>(new Class); });
