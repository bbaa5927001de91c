/*
 * Exercises the notification list model and the unread view on top of it by feeding in small
 * hand-made notifications and reading the rows back as text. Each test builds a new model, fills
 * it with a first `install` and then applies a batch or single changes. The result is compared as
 * a string of letters in row order. Where the kind of change matters, the model signals counted
 * since that first install are compared too. Unread rows come before read ones, newest first
 * within each group, and the expected strings follow from that.
 */
#include "KavloFeatures/Notifications/Model/NotificationListModel.h"

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Notifications/Model/UnreadNotificationsModel.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace NotificationListModelSuite {

using namespace kavlo;

namespace {

// These ids end in 1 while the ids from `idOf` are zero after the first field, so a workspace or
// conversation can't be mistaken for a notification.
const QUuid workspaceA { 0xaaaaaaaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
const QUuid workspaceB { 0xbbbbbbbb, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
const QUuid conversationX { 0xcccccccc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };

QUuid idOf(char letter)
{
    // The same letter gives the same id each time, so a later upsert or removal by letter hits the
    // installed row; 'a' becomes an id whose first field is 0x61.
    return QUuid(uint(letter), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

//! A notification named by its letter, created at `minute`.
NotificationItem item(char letter, int minute, bool unread,
    SearchResultDestination destination = SearchResultDestination::dashboard(), QUuid workspaceID = workspaceA)
{
    // Minute 3 becomes 180'000'000 microseconds. The widening to 64 bits has to come before the
    // multiplication: as a 32-bit int the product would overflow from minute 36 on.
    return NotificationItem(idOf(letter), workspaceID, QString(QChar::fromLatin1(letter)), QString(),
        NotificationType::mention, unread, Timestamp::fromMicrosecondsSinceEpoch(qint64(minute) * 60'000'000),
        std::move(destination));
}

//! The letters of the rows, in row order, with "*" after an unread one.
QString rows(const QAbstractItemModel &model)
{
    // Reads only through the abstract model interface, so the same helper serves the list and the
    // filtered view. Unread b above read a gives "b*a".
    QString text;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        text += index.data(NotificationListModel::TitleRole).toString();
        if (index.data(NotificationListModel::IsUnreadRole).toBool())
            text += u'*';
    }
    return text;
}

// The spies count from their construction on, so the tests create them after the first install to
// keep its signals out of the counts.
struct Spies {
    explicit Spies(QAbstractItemModel *model)
        : resets(model, &QAbstractItemModel::modelReset)
        , inserts(model, &QAbstractItemModel::rowsInserted)
        , removals(model, &QAbstractItemModel::rowsRemoved)
        , moves(model, &QAbstractItemModel::rowsMoved)
        , changes(model, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets;
    QSignalSpy inserts;
    QSignalSpy removals;
    QSignalSpy moves;
    QSignalSpy changes;
};

} // namespace

class NotificationListModelTest : public QObject {
    Q_OBJECT

private slots:
    void installSortsUnreadFirstThenNewestInOneReset()
    {
        NotificationListModel model;
        // The tester checks the model's signals and indexes against Qt's rules at each change. It
        // is declared after the model so that it is destroyed first.
        QAbstractItemModelTester tester(&model);
        model.install({ item('a', 1, false), item('b', 2, true) });
        Spies spies(&model);
        // The same ids again: still one reset, never row by row.
        model.install({ item('a', 1, true), item('b', 2, true), item('c', 3, false) });
        // Now a (minute 1) and b (2) are both unread, so the newer b leads; c is the newest of all
        // but already read, so it comes last.
        QCOMPARE(rows(model), QStringLiteral("b*a*c"));
        QCOMPARE(spies.resets.size(), 1);
        QCOMPARE(spies.inserts.size() + spies.removals.size() + spies.moves.size(), 0);
    }

    // Each row gives one event, the row order after it and the exact number of signals of each
    // kind it may cause.
    void aLiveEventChangesOneRow_data()
    {
        QTest::addColumn<QString>("event"); // "+x" upserts x (unread, newest), "-x" removes x, "~a" marks a read
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("changes");
        // Installed: c* (minute 3), b* (2), a (1).
        QTest::newRow("new unread goes first") << "+d"
                                               << "d*c*b*a" << 1 << 0 << 0 << 0;
        QTest::newRow("removal") << "-b"
                                 << "c*a" << 0 << 1 << 0 << 0;
        // Here a jumps from last to first because it is now unread with minute 10. It must be
        // reported as a move plus a data change, not as a removal and an insertion.
        QTest::newRow("read item becomes unread and newest") << "+a"
                                                             << "a*c*b*" << 0 << 0 << 1 << 1;
        // Once read, c drops behind the unread b but stays ahead of a, since its minute 3 is newer
        // than a's 1. That takes one move as well as the data change.
        QTest::newRow("unread item read in place") << "~c"
                                                   << "b*ca" << 0 << 0 << 1 << 1;
        // Removing an id that has no row must leave the model silent.
        QTest::newRow("unknown removal") << "-z"
                                         << "c*b*a" << 0 << 0 << 0 << 0;
    }

    void aLiveEventChangesOneRow()
    {
        QFETCH(QString, event);
        QFETCH(QString, expected);
        QFETCH(int, inserts);
        QFETCH(int, removals);
        QFETCH(int, moves);
        QFETCH(int, changes);
        NotificationListModel model;
        QAbstractItemModelTester tester(&model);
        model.install({ item('a', 1, false), item('b', 2, true), item('c', 3, true) });
        Spies spies(&model);
        // The second character names the notification, the first picks the operation. An upsert
        // with "+" uses minute 10, later than all installed ones, while the last branch uses
        // minute 3, which is c's own time, so only its read state differs.
        const char letter = event.at(1).toLatin1();
        if (event.startsWith(u'+'))
            model.upsert(item(letter, 10, true));
        else if (event.startsWith(u'-'))
            model.remove(idOf(letter));
        else
            model.upsert(item(letter, 3, false));
        QCOMPARE(rows(model), expected);
        // A reset would make an attached view drop its selection and persistent indexes, so a
        // single event must never cause one.
        QCOMPARE(spies.resets.size(), 0);
        QCOMPARE(spies.inserts.size(), inserts);
        QCOMPARE(spies.removals.size(), removals);
        QCOMPARE(spies.moves.size(), moves);
        QCOMPARE(spies.changes.size(), changes);
    }

    void readMarksTouchOnlyTheDestinationInItsWorkspace()
    {
        NotificationListModel model;
        QAbstractItemModelTester tester(&model);
        const SearchResultDestination chat = SearchResultDestination::conversation(conversationX);
        // Only a and d match both the conversation and workspace A: b leads to the dashboard, and
        // c has the same conversation but belongs to workspace B.
        model.install({ item('a', 4, true, chat), item('b', 3, true), item('c', 2, true, chat, workspaceB),
            item('d', 1, true, chat) });
        QVERIFY(model.hasUnread(chat, workspaceA));
        Spies spies(&model);
        QVERIFY(model.markReadLocally(chat, workspaceA));
        // The unread b (3) and c (2) come first, then the newly read a (4) and d (1), each group
        // newest first.
        QCOMPARE(rows(model), QStringLiteral("b*c*ad"));
        QCOMPARE(spies.resets.size(), 0);
        QCOMPARE(model.unreadCount(), 2);
        QVERIFY(!model.hasUnread(chat, workspaceA));
        QVERIFY(model.hasUnread(chat, workspaceB));
        // The result tells whether a row changed, so a second call for the same destination
        // returns false.
        QVERIFY(!model.markReadLocally(chat, workspaceA)); // nothing left to mark
    }

    void theUnreadViewFollowsTheList()
    {
        NotificationListModel model;
        UnreadNotificationsModel unread;
        unread.setSourceModel(&model);
        // The tester watches the filtered view here, so its row signals must stay consistent while
        // the source list changes beneath it.
        QAbstractItemModelTester tester(&unread);
        model.install({ item('a', 1, false), item('b', 2, true) });
        QCOMPARE(rows(unread), QStringLiteral("b*"));
        model.upsert(item('c', 5, true));
        QCOMPARE(rows(unread), QStringLiteral("c*b*"));
        // Only the read state of b changes in the source, yet the view has to drop its row.
        model.upsert(item('b', 2, false));
        QCOMPARE(rows(unread), QStringLiteral("c*"));
        model.replace({});
        QCOMPARE(unread.rowCount(), 0);
    }

    void rolesNameTheDestination()
    {
        NotificationListModel model;
        model.install({ item('a', 1, true, SearchResultDestination::conversation(conversationX)) });
        const QModelIndex row = model.index(0, 0);
        QCOMPARE(row.data(NotificationListModel::DestinationKindRole).toString(), QStringLiteral("conversation"));
        // The destination id is exposed as upper-case text, so code comparing it with another id
        // string must use the same case.
        QCOMPARE(row.data(NotificationListModel::DestinationIDRole).toString(), uppercaseUUIDString(conversationX));
        QCOMPARE(row.data(NotificationListModel::TypeRole).toString(), QStringLiteral("mention"));
        // Role names are what QML delegates bind to, so renaming one breaks them without a compile
        // error.
        QCOMPARE(model.roleNames().value(NotificationListModel::IsUnreadRole), QByteArrayLiteral("isUnread"));
    }
};

KAVLO_TEST(NotificationListModelTest)

} // namespace NotificationListModelSuite
#include "NotificationListModelTest.moc"
