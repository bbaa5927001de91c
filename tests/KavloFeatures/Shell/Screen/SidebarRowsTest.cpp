#include "KavloFeatures/Shell/Screen/SidebarRows.h"

#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

namespace SidebarRowsSuite {

using namespace kavlo;
using Kind = SidebarListRow::Kind;

namespace {

// A channel known by one letter: its id and title come from the letter.
QUuid idOf(QChar letter)
{
    return QUuid(uint(letter.unicode()), 0x5151, 0x5151, 1, 2, 3, 4, 5, 6, 7, 8);
}

// The channels `letters` names, in that order; those in `bumped` with a count one higher.
QList<SidebarListRow> channels(const QString &letters, const QString &bumped = {})
{
    QList<SidebarListRow> rows;
    for (const QChar letter : letters) {
        SidebarListRow row = SidebarListRow::conversation(Kind::channel, idOf(letter), QString(letter));
        row.badge = bumped.contains(letter) ? 2 : 1;
        rows.append(row);
    }
    return rows;
}

QString lettersOf(const SidebarRows &rows)
{
    QString letters;
    for (const SidebarListRow &row : rows.rows())
        letters += row.title;
    return letters;
}

} // namespace

class SidebarRowsTest final : public QObject {
    Q_OBJECT

private slots:
    // The shown rows become the wanted ones through the fewest row signals: one move per row that
    // changed its place (a conversation that moves up its group is one move, whatever the group's
    // length), one insertion or removal per run of rows that came or went, one change per row whose
    // values changed; never a reset or a layout change, so a list view keeps every other row's
    // delegate, and a row keeps its identity (its persistent index) wherever it goes.
    void aChangeIsToldInTheRowsItTouches_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("bumped");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("changes");
        QTest::newRow("nothing changes") << "abcdefghij"
                                         << "abcdefghij"
                                         << "" << 0 << 0 << 0 << 0;
        QTest::newRow("a count changes in place") << "abcdefghij"
                                                  << "abcdefghij"
                                                  << "c" << 0 << 0 << 0 << 1;
        QTest::newRow("one moves to the top") << "abcdefghij"
                                              << "habcdefgij"
                                              << "h" << 0 << 0 << 1 << 1;
        QTest::newRow("one moves to the bottom") << "abcdefghij"
                                                 << "bcdefghija"
                                                 << "" << 0 << 0 << 1 << 0;
        QTest::newRow("three move to the top") << "abcdefghij"
                                               << "jfcabdeghi"
                                               << "jfc" << 0 << 0 << 3 << 3;
        QTest::newRow("one comes at the top") << "abcdefghij"
                                              << "kabcdefghij"
                                              << "" << 0 << 1 << 0 << 0;
        QTest::newRow("two runs come") << "abcdefghij"
                                       << "abklcdefmghij"
                                       << "" << 0 << 2 << 0 << 0;
        QTest::newRow("one comes and another moves up") << "abcdefghij"
                                                        << "gkabcdefhij"
                                                        << "g" << 0 << 1 << 1 << 1;
        QTest::newRow("one goes") << "abcdefghij"
                                  << "abcdfghij"
                                  << "" << 1 << 0 << 0 << 0;
        QTest::newRow("two runs go") << "abcdefghij"
                                     << "adefgij"
                                     << "" << 2 << 0 << 0 << 0;
        QTest::newRow("every one replaced") << "abcdefghij"
                                            << "klmnop"
                                            << "" << 1 << 1 << 0 << 0;
        QTest::newRow("the first rows come") << ""
                                             << "abcdef"
                                             << "" << 0 << 1 << 0 << 0;
        QTest::newRow("the order reversed") << "abcdefghij"
                                            << "jihgfedcba"
                                            << "" << 0 << 0 << 9 << 0;
    }
    void aChangeIsToldInTheRowsItTouches()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, bumped);
        QFETCH(int, removals);
        QFETCH(int, insertions);
        QFETCH(int, moves);
        QFETCH(int, changes);
        SidebarRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.replace(channels(before));
        QCOMPARE(lettersOf(rows), before);
        QList<QPersistentModelIndex> kept;
        for (int row = 0; row < rows.rowCount(); ++row)
            kept.append(rows.index(row));

        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&rows, &QAbstractItemModel::layoutChanged);
        rows.replace(channels(after, bumped));

        QCOMPARE(lettersOf(rows), after);
        QCOMPARE(rows.rows(), channels(after, bumped));
        QCOMPARE(removed.count(), removals);
        QCOMPARE(inserted.count(), insertions);
        QCOMPARE(moved.count(), moves);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(reset.count() + layout.count(), 0);
        for (const QList<QVariant> &change : std::as_const(changed)) {
            const QModelIndex at = change.at(0).value<QModelIndex>();
            QCOMPARE(change.at(1).value<QModelIndex>(), at);
            QVERIFY(bumped.contains(rows.rows().at(at.row()).title));
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int> { SidebarRows::BadgeRole });
        }
        // Each row that stayed is where its persistent index says; the others' indexes are gone.
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const QChar letter = before.at(i);
            if (!after.contains(letter)) {
                QVERIFY(!kept.at(i).isValid());
                continue;
            }
            QVERIFY(kept.at(i).isValid());
            QCOMPARE(kept.at(i).row(), after.indexOf(letter));
            QCOMPARE(rows.data(kept.at(i), SidebarRows::ConversationIDRole).toString(),
                idOf(letter).toString(QUuid::WithoutBraces));
        }
    }

    // The keys step over the rows that do not act, and stop at the first and last that do; Tab's row
    // is the selected one, else the first that acts.
    void theKeysStepOverRowsThatDoNotAct_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("to");
        // Rows: dashboard, tasks, new channel (disabled), a, b, new DM, settings.
        QTest::newRow("down onto a row that acts") << 0 << 1 << 1;
        QTest::newRow("down past the disabled row") << 1 << 1 << 3;
        QTest::newRow("up past the disabled row") << 3 << -1 << 1;
        QTest::newRow("down at the last row") << 6 << 1 << 6;
        QTest::newRow("up at the first row") << 0 << -1 << 0;
        QTest::newRow("to the last") << 2 << 7 << 6;
        QTest::newRow("to the first") << 5 << -7 << 0;
        QTest::newRow("from no row, down") << -1 << 1 << 0;
    }
    void theKeysStepOverRowsThatDoNotAct()
    {
        QFETCH(int, from);
        QFETCH(int, delta);
        QFETCH(int, to);
        SidebarRows rows;
        QList<SidebarListRow> list { SidebarListRow::fixed(Kind::dashboard, QStringLiteral("Dashboard"), {}),
            SidebarListRow::fixed(Kind::tasks, QStringLiteral("Tasks"), {}),
            SidebarListRow::fixed(Kind::newChannel, QStringLiteral("New channel"), {}) };
        list.last().isEnabled = false;
        list += channels(QStringLiteral("ab"));
        list += { SidebarListRow::fixed(Kind::newDirectMessage, QStringLiteral("New DM"), {}),
            SidebarListRow::fixed(Kind::settings, QStringLiteral("Settings"), {}) };
        rows.replace(list);
        QCOMPARE(rows.rowAfter(from, delta), to);

        // No row selected: the first that acts is Tab's; then the selected one.
        QCOMPARE(rows.currentRow(), 0);
        QSignalSpy current(&rows, &SidebarRows::currentRowChanged);
        list[4].isSelected = true;
        rows.replace(list);
        QCOMPARE(rows.currentRow(), 4);
        QCOMPARE(current.count(), 1);
    }
};

KAVLO_TEST(SidebarRowsTest)

} // namespace SidebarRowsSuite
#include "SidebarRowsTest.moc"
