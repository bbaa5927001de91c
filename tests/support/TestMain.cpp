// The main() of every test executable: runs the classes registered with KAVLO_TEST.

#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"
#include "tests/support/TestShards.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kavlo::test {

namespace {

std::map<std::string, TestFactory> &registry()
{
    static std::map<std::string, TestFactory> classes;
    return classes;
}

//! Runs a class with its output kept in a file as well as where it goes otherwise, and fails it
//! when the output holds a QML warning (`qmlWarnings()`) that no test function expected, or, for a
//! class whose log must stay empty (`Q_CLASSINFO("kavloLog", "empty")`), any warning or critical
//! message at all: Qt Test offers no check for the warnings of every test function of every class,
//! the classes that load QML themselves check each row only, and a message printed outside a row (as
//! a class builds or tears down its window) reaches no row's check (a message a function expects is
//! ignored with `QTest::ignoreMessage` and never logged).
int runClass(QObject &test, std::vector<char *> args)
{
    // Qt Test's older output options (-xml and the like, and -o with a file name alone) cannot be
    // mixed with the "-o file,format" ones the log needs: a run given them goes as asked, unchecked.
    // CTest gives none.
    bool ownOutput = false;
    for (std::size_t index = 1; index < args.size(); ++index) {
        const std::string_view arg = args[index];
        const bool legacyFormat = arg == "-txt" || arg == "-csv" || arg == "-xml" || arg == "-lightxml"
            || arg == "-junitxml" || arg == "-teamcity" || arg == "-tap";
        const bool legacyFile = arg == "-o" && index + 1 < args.size() && !std::strchr(args[index + 1], ',');
        if (legacyFormat || legacyFile)
            return QTest::qExec(&test, int(args.size()), args.data());
        ownOutput = ownOutput || arg == "-o";
    }

    QTemporaryFile log;
    if (!log.open()) {
        qCritical("Cannot create a file for the test log: %s", qPrintable(log.errorString()));
        return 1;
    }
    log.close();
    QByteArray logOption = QFile::encodeName(log.fileName()) + ",txt";
    char outputFlag[] = "-o";
    char consoleOption[] = "-,txt";
    args.insert(args.begin() + 1, { outputFlag, logOption.data() });
    if (!ownOutput)
        args.insert(args.begin() + 3, { outputFlag, consoleOption });
    int failures = QTest::qExec(&test, int(args.size()), args.data());

    if (!log.open())
        return failures + 1;
    const QMetaObject &type = *test.metaObject();
    const int logRule = type.indexOfClassInfo("kavloLog");
    const bool emptyLog = logRule >= 0 && qstrcmp(type.classInfo(logRule).value(), "empty") == 0;
    const QRegularExpression faultRule = emptyLog ? everyWarning() : qmlWarnings();
    QList<QByteArray> faults;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        const bool warning = line.startsWith("QWARN") || (emptyLog && line.startsWith("QCRITICAL"));
        if (warning && faultRule.match(QString::fromUtf8(line)).hasMatch())
            faults.append(line.trimmed());
    }
    if (!faults.isEmpty()) {
        std::fprintf(stderr, "FAIL!  : %s printed %d %s:\n", type.className(), int(faults.size()),
            emptyLog ? "warning(s) in a log that must stay empty" : "QML warning(s) a screen must not print");
        for (const QByteArray &fault : faults)
            std::fprintf(stderr, "   %s\n", fault.constData());
        ++failures;
    }
    return failures;
}

} // namespace

int registerTestClass(const char *name, TestFactory factory)
{
    registry().emplace(name, std::move(factory));
    return 0;
}

} // namespace kavlo::test

int main(int argc, char **argv)
{
    // Tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavlo-tests"));

    auto &classes = kavlo::test::registry();
    if (argc > 1 && argv[1][0] != '-') {
        const auto found = classes.find(argv[1]);
        if (found == classes.end()) {
            qCritical("No test class named %s", argv[1]);
            return 2;
        }
        std::vector<char *> args { argv[0] };
        args.insert(args.end(), argv + 2, argv + argc);
        auto test = found->second();
        // One shard of the class's test functions, when CTest runs a long class as several entries
        // (tests/CMakeLists.txt): the rest of the arguments are Qt Test's options then.
        std::vector<QByteArray> shard;
        if (const QByteArray spec = qgetenv("KAVLO_TEST_SHARD"); !spec.isEmpty()) {
            // The class's measured costs, where tests/CMakeLists.txt names a table of them.
            kavlo::test::ShardCosts costs;
            if (const QString table = qEnvironmentVariable("KAVLO_TEST_SHARD_COSTS"); !table.isEmpty()) {
                const auto read = kavlo::test::readShardCosts(table);
                if (!read) {
                    qCritical("KAVLO_TEST_SHARD_COSTS names no readable table of costs: %s", qPrintable(table));
                    return 2;
                }
                costs = *read;
            }
            const auto functions = kavlo::test::shardOf(*test->metaObject(), spec, costs);
            if (!functions) {
                qCritical("KAVLO_TEST_SHARD must read <index>/<count>, not %s", spec.constData());
                return 2;
            }
            shard = *functions;
            if (shard.empty())
                return 0;
            for (QByteArray &function : shard)
                args.push_back(function.data());
        }
        return kavlo::test::runClass(*test, std::move(args));
    }

    int failures = 0;
    for (const auto &[name, factory] : classes) {
        auto test = factory();
        failures += kavlo::test::runClass(*test, std::vector<char *>(argv, argv + argc));
    }
    return failures == 0 ? 0 : 1;
}
