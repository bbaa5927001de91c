// The main() of every test executable: runs the classes registered with KAVLO_TEST.

#include "tests/support/KavloTest.h"
#include "tests/support/TestShards.h"

#include <QGuiApplication>
#include <QTest>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kavlo::test {

namespace {

std::map<std::string, TestFactory> &registry()
{
    static std::map<std::string, TestFactory> classes;
    return classes;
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
            const auto functions = kavlo::test::shardOf(*test->metaObject(), spec);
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
        return QTest::qExec(test.get(), int(args.size()), args.data());
    }

    int failures = 0;
    for (const auto &[name, factory] : classes) {
        auto test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
