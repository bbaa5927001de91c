/*
 * Checks that replacing the whole list of a row model reaches its views as separate row changes,
 * and that each role returns the right field. Short tokens are turned into project rows, with the
 * same letter always giving the same identity, so a test can tell a changed row from a different
 * one. The model is filled with one list, signal spies are attached, and a second list is put in.
 * The number of signals of each kind is then compared with the data row, along with the final
 * contents.
 */
#include "KavloFeatures/Tasks/View/ProjectManagementRowModel.h"

#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace ProjectManagementRowModelSuite {

using namespace kavlo;

namespace {

// The letter's code is written in decimal and padded to 12 digits as the last group of the id: 'a'
// is 97, which gives 000000000097. Decimal digits are also valid hex, so the string parses, and
// different letters give different ids.
QUuid idOf(QChar letter)
{
    return QUuid::fromString(
        QStringLiteral("{00000000-0000-4000-8000-%1}").arg(int(letter.unicode()), 12, 10, QLatin1Char('0')));
}

// A row per token: its letter names the project, and marks after it change what the row shows: "'"
// a new name, "*" the row chosen, "+" one task more.
QList<ProjectListRow> rowsFrom(const QStringList &tokens)
{
    // A token must start with its letter, so it can't be empty. "b'" gives the name "Project b
    // v2", "c*" is project c selected, and "a+" has a count of 2 and the text "2 tasks". The marks
    // never touch the id.
    QList<ProjectListRow> rows;
    for (const QString &token : tokens) {
        const QChar letter = token.at(0);
        const qint64 count = token.contains(u'+') ? 2 : 1;
        rows.append({ idOf(letter),
            QStringLiteral("Project %1%2").arg(letter).arg(token.contains(u'\'') ? QStringLiteral(" v2") : QString()),
            QString(), token.contains(u'*'), count, QStringLiteral("%1 tasks").arg(count) });
    }
    return rows;
}

} // namespace

class ProjectManagementRowModelTest : public QObject {
    Q_OBJECT

private slots:
    // Each change of the card's rows is reported as the smallest row change, never a reset, so a row's
    // delegate (and the keys on it) outlives it; an equal list tells nobody.
    void aChangeTouchesOnlyTheRowsItChanges_data()
    {
        // The four numbers count signals, not fields: "a+" alters both the count and its text, yet
        // expects one change.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        const QStringList abc { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
        QTest::newRow("nothing changed") << abc << abc << 0 << 0 << 0 << 0;
        QTest::newRow("rename") << abc << QStringList { QStringLiteral("a"), QStringLiteral("b'"), QStringLiteral("c") }
                                << 1 << 0 << 0 << 0;
        QTest::newRow("a row chosen") << abc
                                      << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c*") }
                                      << 1 << 0 << 0 << 0;
        // Two changes, because a loses the mark and b gains it.
        QTest::newRow("the choice moves on")
            << QStringList { QStringLiteral("a*"), QStringLiteral("b"), QStringLiteral("c") }
            << QStringList { QStringLiteral("a"), QStringLiteral("b*"), QStringLiteral("c") } << 2 << 0 << 0 << 0;
        QTest::newRow("a task counted") << abc
                                        << QStringList { QStringLiteral("a+"), QStringLiteral("b"),
                                               QStringLiteral("c") }
                                        << 1 << 0 << 0 << 0;
        // Renamed into another place in the order.
        QTest::newRow("rename and reorder")
            << abc << QStringList { QStringLiteral("c'"), QStringLiteral("a"), QStringLiteral("b") } << 1 << 0 << 0
            << 1;
        QTest::newRow("insert") << abc
                                << QStringList { QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("b"),
                                       QStringLiteral("c") }
                                << 0 << 1 << 0 << 0;
        QTest::newRow("remove") << abc << QStringList { QStringLiteral("a"), QStringLiteral("c") } << 0 << 0 << 1 << 0;
        // Filling an empty model has to arrive as an insert too, though a reset would leave the
        // same rows.
        QTest::newRow("the first project") << QStringList() << QStringList { QStringLiteral("a") } << 0 << 1 << 0 << 0;
        QTest::newRow("the last project gone")
            << QStringList { QStringLiteral("a") } << QStringList() << 0 << 0 << 1 << 0;
    }
    void aChangeTouchesOnlyTheRowsItChanges()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, changed);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        ProjectManagementRowModel model;
        // Attached before the first fill, so it checks the model's consistency through both
        // replacements and reports any breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceAll(rowsFrom(before));
        // The spies are created after the first fill, so its signals are not counted.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

        model.replaceAll(rowsFrom(after));

        // The contents are compared as well, since the right number of signals could still leave
        // wrong rows. For "rename and reorder", c' has to end up first after one change and one
        // move, with no remove and insert in their place.
        QCOMPARE(model.values(), rowsFrom(after));
        QCOMPARE(changes.size(), changed);
        QCOMPARE(inserts.size(), inserted);
        QCOMPARE(removals.size(), removed);
        QCOMPARE(moves.size(), moved);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
    }

    // What a row's delegate reads, by the role names the card binds to.
    void rolesReadTheRow()
    {
        ProjectManagementRowModel model;
        // The name, summary and task text all differ, so a role that returned the wrong one of
        // them would be noticed.
        ProjectListRow row { idOf(u'a'), QStringLiteral("Launch"), QStringLiteral("Ship it"), true, 3,
            QStringLiteral("3 tasks") };
        model.replaceAll({ row });
        const QHash<int, QByteArray> names = model.roleNames();
        // Finds the role number from its name, the way a QML delegate addresses it, so the numbers
        // themselves may change freely.
        const auto read = [&](const QByteArray &role) { return model.data(model.index(0), names.key(role)); };
        // The id is expected as text without braces, here 00000000-0000-4000-8000-000000000097.
        QCOMPARE(read("projectID").toString(), idOf(u'a').toString(QUuid::WithoutBraces));
        QCOMPARE(read("name").toString(), QStringLiteral("Launch"));
        QCOMPARE(read("summary").toString(), QStringLiteral("Ship it"));
        QCOMPARE(read("isSelected").toBool(), true);
        QCOMPARE(read("taskCountText").toString(), QStringLiteral("3 tasks"));
    }
};

KAVLO_TEST(ProjectManagementRowModelTest)

} // namespace ProjectManagementRowModelSuite
#include "ProjectManagementRowModelTest.moc"
