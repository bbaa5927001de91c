/*
 * Checks that replacing a list model's rows tells views the smallest set of changes, so that
 * selections and other persistent indexes survive. Rows are matched by key, and repeated keys by
 * their occurrence, while equality of the whole row decides whether a kept row was edited. The
 * main test replaces one list by another under Qt's model tester, then works out the expected
 * moves, surviving indexes and edits independently and compares them with the signals. Two further
 * tests cover the switch to a single layout change when too many rows move, and a model of
 * workspaces.
 */
#include "KavloFeatures/Shared/ValueListModel.h"

#include "KavloFeatures/Administration/Model/ArchivedWorkspaceListModel.h"
#include "tests/KavloFeatures/Administration/Model/AdminFakes.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace ValueListModelSuite {

using namespace kavlo;
using namespace kavlo::admintest;

namespace {

// A row is its text; its key is the text in lower case, so "B" is row "b" with another value.
struct Row {
    QString text;

    // Equality is case-sensitive while the key is not. That difference is what lets a test edit a
    // row without replacing it.
    friend bool operator==(const Row &, const Row &) = default;
};

class RowModel final : public ValueListModel<Row, QString> {
public:
    // By default there is no practical limit on single moves, so a test that counts them never
    // meets a layout change. A small limit brings that path into play.
    explicit RowModel(qsizetype mostMoves = std::numeric_limits<qsizetype>::max())
        : m_mostMoves(mostMoves)
    {
    }

protected:
    QString rowID(const Row &row) const override { return row.text.toLower(); }
    QVariant value(const Row &row, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(row.text) : QVariant();
    }
    qsizetype mostRowsMovedOneByOne() const override { return m_mostMoves; }

private:
    qsizetype m_mostMoves;
};

QList<Row> rowsOf(const QStringList &texts)
{
    QList<Row> rows;
    for (const QString &text : texts)
        rows.append({ text });
    return rows;
}

// One row per character, so a whole list can be written as a word: "aBcD" is four rows, two of
// them edited against "abcd".
QStringList letters(const QString &word)
{
    QStringList texts;
    for (const QChar letter : word)
        texts.append(QString(letter));
    return texts;
}

// The most rows of `before` that can stay where they are: those whose order `after` keeps, by a
// plain quadratic count.
qsizetype mostRowsInOrder(const QStringList &before, const QStringList &after)
{
    // For each row that stays, in its old order, the place it takes in `after`. Rows that can keep
    // their place are those whose numbers here already rise.
    QList<qsizetype> ranks;
    QHash<QString, qsizetype> seen;
    QHash<QString, qsizetype> seenAfter;
    QHash<QString, qsizetype> placeAfter;
    // The occurrence number makes repeated keys distinct. For "abab" to "bbaa" the places are
    // b0=0, b1=1, a0=2, a1=3, so the old order reads 2, 0, 3, 1. The longest rising run has two
    // entries, which leaves two of the four rows to move.
    for (qsizetype at = 0; at < after.size(); ++at)
        placeAfter.insert(after.at(at).toLower() + QString::number(seenAfter[after.at(at).toLower()]++), at);
    for (const QString &text : before) {
        const QString slot = text.toLower() + QString::number(seen[text.toLower()]++);
        if (placeAfter.contains(slot))
            ranks.append(placeAfter.value(slot));
    }
    // Entry i becomes the length of the longest rising run that ends at i. Each starts at 1, the
    // row by itself; with no shared rows the list is empty and the result is 0.
    QList<qsizetype> longest(ranks.size(), 1);
    qsizetype best = 0;
    for (qsizetype i = 0; i < ranks.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (ranks.at(j) < ranks.at(i))
                longest[i] = std::max(longest.at(i), longest.at(j) + 1);
        }
        best = std::max(best, longest.at(i));
    }
    return best;
}

// The ids come from the caller, so two lists built from the same map hold the same workspaces even
// when their names differ.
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
    // One replacement under the model tester: the rows end as wanted, each row that stays is
    // followed by its persistent index, no reset but for a list with nothing in common, the fewest
    // moves (every row of the longest run already in order stays), and a change for exactly the rows
    // whose value changed. -1 leaves a count to those checks (the random cases).
    void replacingMakesTheFewestRowChanges_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("insertions");
        QTest::addColumn<int>("moves");
        QTest::addColumn<bool>("reset");

        // The counts are signals, not rows: neighbouring rows that come or go together count once.
        const auto add = [](const char *name, const QString &before, const QString &after, int removals, int insertions,
                             int moves, bool reset = false) {
            QTest::newRow(name) << letters(before) << letters(after) << removals << insertions << moves << reset;
        };
        add("unchanged", QStringLiteral("abcd"), QStringLiteral("abcd"), 0, 0, 0);
        add("edited", QStringLiteral("abcd"), QStringLiteral("aBcD"), 0, 0, 0);
        add("insert in the middle", QStringLiteral("abd"), QStringLiteral("abcd"), 0, 1, 0);
        // "bc" and "ef" are four new rows but two runs, hence two insertions.
        add("two runs inserted", QStringLiteral("ad"), QStringLiteral("abcdef"), 0, 2, 0);
        add("a run removed", QStringLiteral("abcdef"), QStringLiteral("aef"), 1, 0, 0);
        add("two runs removed", QStringLiteral("abcdef"), QStringLiteral("acf"), 2, 0, 0);
        add("move to the front", QStringLiteral("abcd"), QStringLiteral("dabc"), 0, 0, 1);
        add("move to the end", QStringLiteral("abcd"), QStringLiteral("bcda"), 0, 0, 1);
        add("swap", QStringLiteral("abcd"), QStringLiteral("adcb"), 0, 0, 2);
        // No two rows keep their order, so one stays and the other five move.
        add("reversal", QStringLiteral("abcdef"), QStringLiteral("fedcba"), 0, 0, 5);
        add("moved and edited", QStringLiteral("abcd"), QStringLiteral("Dabc"), 0, 0, 1);
        // "b" and "d" go as separate runs, "x" and "y" come as separate runs. Of the staying a, c
        // and e, whose order is reversed, one keeps its place and two move; "E" is also an edit.
        add("mixed", QStringLiteral("abcde"), QStringLiteral("xEcay"), 2, 2, 2);
        add("a duplicate key added", QStringLiteral("ab"), QStringLiteral("abb"), 0, 1, 0);
        add("a duplicate key dropped", QStringLiteral("abb"), QStringLiteral("ab"), 1, 0, 0);
        add("duplicates reordered", QStringLiteral("abab"), QStringLiteral("bbaa"), 0, 0, 2);
        // An empty side has nothing in common with the other either, yet it is expected as a plain
        // insertion or removal. Only two non-empty lists without a shared key make a reset.
        add("from empty", QString(), QStringLiteral("ab"), 0, 1, 0);
        add("to empty", QStringLiteral("ab"), QString(), 1, 0, 0);
        add("both empty", QString(), QString(), 0, 0, 0);
        add("nothing shared", QStringLiteral("ab"), QStringLiteral("xy"), 0, 0, 0, true);

        // Seeded permutations of 300 rows, some gone, some new, some edited.
        for (const quint32 seed : { 1u, 7u, 42u, 2026u }) {
            // A fixed seed gives the same lists on every run, so a failure can be repeated.
            QRandomGenerator random(seed);
            QStringList before;
            for (int number = 0; number < 300; ++number)
                before.append(QStringLiteral("k%1").arg(number));
            QStringList after;
            for (const QString &text : std::as_const(before)) {
                // About one row in ten goes, one in ten is edited by changing its case, and one in
                // ten gets a new row after it.
                const quint32 fate = random.bounded(10u);
                if (fate == 0)
                    continue; // gone
                after.append(fate == 1 ? text.toUpper() : text);
                // The list has grown since any earlier new row, so its size gives an unused
                // number, and the "n" keeps the key apart from the "k" rows.
                if (fate == 2)
                    after.append(QStringLiteral("n%1").arg(after.size())); // new
            }
            std::shuffle(after.begin(), after.end(), random);
            QTest::addRow("random permutation, seed %u", seed) << before << after << -1 << -1 << -1 << false;
            // Most rows in order, a few moved: the moves are the rows out of place only.
            QStringList nearly = before;
            // Each step moves one row, so at most five are out of place. Nothing is added, dropped
            // or edited, hence the two zeros in the row below.
            for (int swap = 0; swap < 5; ++swap)
                nearly.move(int(random.bounded(300u)), int(random.bounded(300u)));
            QTest::addRow("a few rows moved, seed %u", seed) << before << nearly << 0 << 0 << -1 << false;
        }
    }

    void replacingMakesTheFewestRowChanges()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, removals);
        QFETCH(int, insertions);
        QFETCH(int, moves);
        QFETCH(bool, reset);
        RowModel model;
        // The tester follows the model's signals from here on and turns a broken model contract
        // into a test failure. It is attached before the first fill so that this is checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceAll(rowsOf(before));
        // One persistent index per old row, taken before the replacement. The model must keep them
        // up to date through its moves and removals.
        QList<QPersistentModelIndex> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row));
        // The spies are attached after the first fill, so they count the second replacement alone.
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layoutSpy(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy removeSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moveSpy(&model, &QAbstractItemModel::rowsMoved);
        QSet<int> changedRows;
        // Collects the single rows out of the reported ranges. They are compared below with places
        // in `after`, so a change must be reported under the row's final number, not the one it
        // had before the moves.
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &first, const QModelIndex &last) {
            for (int row = first.row(); row <= last.row(); ++row) {
                QVERIFY2(!changedRows.contains(row), "a row told changed twice");
                changedRows.insert(row);
            }
        });

        model.replaceAll(rowsOf(after));

        QCOMPARE(model.values(), rowsOf(after));
        QCOMPARE(resetSpy.size(), reset ? 1 : 0);
        QCOMPARE(layoutSpy.size(), 0);
        if (removals >= 0)
            QCOMPARE(removeSpy.size(), removals);
        if (insertions >= 0)
            QCOMPARE(insertSpy.size(), insertions);
        if (moves >= 0)
            QCOMPARE(moveSpy.size(), moves);
        // After a reset no old row survives, so the checks on moves, indexes and edits have
        // nothing to compare.
        if (reset)
            return;
        // Only the rows out of the longest run in order moved.
        QHash<QString, qsizetype> beforeKeys;
        QHash<QString, qsizetype> afterKeys;
        qsizetype staying = 0;
        for (const QString &text : std::as_const(after))
            ++afterKeys[text.toLower()];
        for (const QString &text : std::as_const(before)) {
            // A key stays as many times as both lists hold it. In "abb" to "ab" one "a" and one
            // "b" stay and the second "b" counts as gone.
            if (beforeKeys[text.toLower()]++ < afterKeys.value(text.toLower()))
                ++staying;
        }
        QCOMPARE(qsizetype(moveSpy.size()), staying - mostRowsInOrder(before, after));
        // Each row that stays is still the one its index names, on its new row.
        QHash<QString, qsizetype> seen;
        for (qsizetype row = 0; row < before.size(); ++row) {
            const QString key = before.at(row).toLower();
            const QPersistentModelIndex &index = shown.at(row);
            // With repeated keys it is the later occurrences that go, so the index of the first
            // "b" must survive and that of the second must not.
            if (seen[key]++ >= afterKeys.value(key)) {
                QVERIFY(!index.isValid());
                continue;
            }
            QVERIFY(index.isValid());
            // Only the key is compared, since the text itself may have been edited.
            QCOMPARE(index.data().toString().toLower(), key);
        }
        // A change told for each staying row whose value changed, and for no other row.
        QSet<int> edited;
        QHash<QString, qsizetype> seenAfter;
        QHash<QString, QStringList> beforeTexts;
        for (const QString &text : std::as_const(before))
            beforeTexts[text.toLower()].append(text);
        for (qsizetype row = 0; row < after.size(); ++row) {
            const QString key = after.at(row).toLower();
            const qsizetype occurrence = seenAfter[key]++;
            // The nth row of a key is compared with the nth of that key before. An occurrence
            // beyond the old count is a new row, which the insertion already announced; testing
            // that first also keeps at() in range.
            if (occurrence < beforeTexts.value(key).size() && beforeTexts.value(key).at(occurrence) != after.at(row))
                edited.insert(int(row));
        }
        QCOMPARE(changedRows, edited);
    }

    // Past the most moves a model takes one by one, the order changes in one layout change, the new
    // rows coming in one insertion at the end just before it; the persistent indexes follow.
    void manyMovesAreOneLayoutChange()
    {
        // At most two rows may be moved singly.
        RowModel model(2);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replaceAll(rowsOf(letters(QStringLiteral("abcdef"))));
        const QPersistentModelIndex watched = model.index(1); // "b"
        QSignalSpy layoutSpy(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy insertSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moveSpy(&model, &QAbstractItemModel::rowsMoved);

        model.replaceAll(rowsOf(letters(QStringLiteral("fxedcyba"))));

        // All six old rows are reversed, so five would have to move, which is over the limit of
        // two. "x" and "y" end up apart, but still arrive in one insertion because the layout
        // change puts them in place.
        QCOMPARE(model.values(), rowsOf(letters(QStringLiteral("fxedcyba"))));
        QCOMPARE(layoutSpy.size(), 1);
        QCOMPARE(insertSpy.size(), 1);
        QCOMPARE(moveSpy.size(), 0);
        // "b" started on row 1, and its index must follow it through the layout change.
        QCOMPARE(watched.row(), 6);

        // Two rows out of place are still moved one by one.
        model.replaceAll(rowsOf(letters(QStringLiteral("xfedcyab"))));
        QCOMPARE(model.values(), rowsOf(letters(QStringLiteral("xfedcyab"))));
        // The spies count over both replacements, so a layout count still at 1 means that this one
        // made none. Two moves equal the limit, which shows that the limit itself is still
        // allowed.
        QCOMPARE(layoutSpy.size(), 1);
        QCOMPARE(moveSpy.size(), 2);
        QCOMPARE(watched.row(), 7);
    }

    void changedValuesReportOneRowEach()
    {
        // Random ids, made once and used for both lists, so the second list holds the same
        // workspaces and only a name differs.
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
        // The signal's first argument is the top left index of the changed range. Only the middle
        // workspace was renamed, so it must name row 1.
        QCOMPARE(changes.front().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.index(1).data(ArchivedWorkspaceListModel::NameRole), QVariant(QStringLiteral("renamed")));
    }
};

KAVLO_TEST(ValueListModelTest)

} // namespace ValueListModelSuite
#include "ValueListModelTest.moc"
