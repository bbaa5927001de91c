#include "tests/support/TestShards.h"

#include <QList>
#include <QMetaMethod>
#include <QObject>

namespace kavlo::test {

std::optional<std::vector<QByteArray>> shardOf(const QMetaObject &type, const QByteArray &spec)
{
    const QList<QByteArray> parts = spec.split('/');
    bool indexRead = false;
    bool countRead = false;
    const int index = parts.size() == 2 ? parts[0].toInt(&indexRead) : 0;
    const int count = parts.size() == 2 ? parts[1].toInt(&countRead) : 0;
    if (!indexRead || !countRead || count < 1 || index < 0 || index >= count)
        return std::nullopt;
    // Qt Test's own order: every private slot without parameters, the class's bases' first, less the
    // fixtures Qt Test calls around them and the data functions it calls for them.
    static const QList<QByteArray> fixtures { "initTestCase", "cleanupTestCase", "init", "cleanup",
        "initTestCase_data" };
    std::vector<QByteArray> functions;
    int position = 0;
    for (int i = QObject::staticMetaObject.methodCount(); i < type.methodCount(); ++i) {
        const QMetaMethod method = type.method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0)
            continue;
        const QByteArray name = method.name();
        if (fixtures.contains(name) || name.endsWith("_data"))
            continue;
        if (position++ % count == index)
            functions.push_back(name);
    }
    return functions;
}

} // namespace kavlo::test
