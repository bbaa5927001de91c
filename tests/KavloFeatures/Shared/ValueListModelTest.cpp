#include "KavloFeatures/Administration/Model/ArchivedWorkspaceListModel.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace ValueListModelSuite {

using namespace kavlo;
using namespace kavlo::admintest;

namespace {

QList<Workspace> named(const QString &letters, const QHash<QChar, QUuid> &ids, const QString &suffix = {})
{
    QList<Workspace> list;
    for (const QChar letter : letters)
        list.append(workspace(ids.value(letter), QString(letter) + suffix));
    return list;
}

} // namespace

class ValueListModelTest : public QObject {
    Q_OBJECT

private slots:
    void replacingReportsRowChangesNotResets_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("reset");
        QTest::newRow("insert in the middle") << "abd"
                                              << "abcd" << false;
        QTest::newRow("remove") << "abcd"
                                << "acd" << false;
        QTest::newRow("move to the front") << "abcd"
                                           << "dabc" << false;
        QTest::newRow("move to the end") << "abcd"
                                         << "bcda" << false;
        QTest::newRow("reverse") << "abcd"
                                 << "dcba" << false;
        QTest::newRow("mixed") << "abcde"
                               << "xecay" << false;
        QTest::newRow("duplicate in the new list") << "ab"
                                                   << "abb" << false;
        QTest::newRow("nothing shared") << "ab"
                                        << "xy" << true;
        QTest::newRow("to empty") << "ab"
                                  << "" << false;
        QTest::newRow("from empty") << ""
                                    << "ab" << false;
    }

    void replacingReportsRowChangesNotResets()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, reset);
        QHash<QChar, QUuid> ids;
        for (const QChar letter : QStringLiteral("abcdexy"))
            ids.insert(letter, QUuid::createUuid());
        ArchivedWorkspaceListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceAll(named(before, ids));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.replaceAll(named(after, ids));
        QCOMPARE(model.values(), named(after, ids));
        QCOMPARE(resets.size(), reset ? 1 : 0);
    }

    void changedValuesReportOneRowEach()
    {
        QHash<QChar, QUuid> ids;
        for (const QChar letter : QStringLiteral("abc"))
            ids.insert(letter, QUuid::createUuid());
        ArchivedWorkspaceListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceAll(named(QStringLiteral("abc"), ids));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QList<Workspace> renamed = named(QStringLiteral("abc"), ids);
        renamed[1].name = QStringLiteral("renamed");
        model.replaceAll(renamed);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.front().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.index(1).data(ArchivedWorkspaceListModel::NameRole), QVariant(QStringLiteral("renamed")));
    }
};

KAVLO_TEST(ValueListModelTest)

} // namespace ValueListModelSuite
#include "ValueListModelTest.moc"
