/*
 * Checks a list model whose edits are gathered first and shown to the views by publish(). The
 * tests change rows through replaceAll(), find(), append(), remove() and sortByActivity(), then
 * publish and compare the signals sent with the rows shown. Signal spies are attached after a
 * first publish, so that they count only what the edits under test cause. A
 * QAbstractItemModelTester watches each model for signals that don't agree with its rows.
 */
#include "KavloFeatures/Chat/Model/ConversationListModel.h"

#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace ConversationListModelSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// Reads through rowCount() and data() as a view would, so it gives the published rows rather than
// edits still waiting.
QStringList names(const ConversationListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), ConversationListModel::NameRole).toString());
    return out;
}

} // namespace

class ConversationListModelTest final : public QObject {
    Q_OBJECT

private slots:
    void sortsByActivityThenNameStably()
    {
        ConversationListModel model;
        // In this mode a broken model rule, such as a row count that doesn't match the rows
        // announced, is reported as a failure of the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid ws = QUuid::createUuid();
        // The latest activity, 9, goes first. The other three tie at 1 and fall back to the name:
        // "Alpha" and "alpha" are equal without case, so they stay in the order given here, and
        // "beta" follows them.
        model.replaceAll({ conversation(ws, QStringLiteral("beta"), 1), conversation(ws, QStringLiteral("Alpha"), 1),
            conversation(ws, QStringLiteral("new"), 9), conversation(ws, QStringLiteral("alpha"), 1) });
        model.sortByActivity();
        model.publish();
        // Equal names (case aside) keep their previous relative order.
        QCOMPARE(names(model),
            (QStringList {
                QStringLiteral("new"), QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("beta") }));
    }

    // Many edits of one publish reach the views as one signal per kind and one per touched row.
    void aBatchIsPublishedOnce()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid ws = QUuid::createUuid();
        QList<Conversation> initial;
        // Activity falls from 10 for c0 to 5 for c5, so the rows start out in sorted order and
        // later moves come from the edits alone.
        for (int i = 0; i < 6; ++i)
            initial.append(conversation(ws, QStringLiteral("c%1").arg(i), 10 - i));
        model.replaceAll(initial);
        model.publish();
        // A persistent index is kept up to date by the model through removals, insertions and
        // moves, so it tells whether the row kept its identity or was dropped and added again.
        const QPersistentModelIndex watched = model.index(4); // "c4"

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy conversationsChanged(&model, &ConversationListModel::conversationsChanged);

        // The row is looked up by id for every edit instead of keeping the pointer, which need not
        // stay valid once rows are added or removed.
        for (int i = 0; i < 5; ++i)
            model.find(initial.at(4).id())->unreadCount += 1; // five events on one row
        // Activity 100 takes c4 from the fifth row to the top, so this row both moves and changes
        // its contents.
        model.find(initial.at(4).id())->lastActivityAt = at(100);
        model.find(initial.at(1).id())->name = QStringLiteral("renamed");
        model.remove(initial.at(2).id());
        model.remove(initial.at(3).id());
        // The activities are now c4 100, x 50, c0 10, renamed 9, c5 5 and y 0, which is the order
        // expected below. The new rows end up apart, at 1 and 5, yet are announced by a single
        // insertion.
        model.append(conversation(ws, QStringLiteral("x"), 50));
        model.append(conversation(ws, QStringLiteral("y"), 0));
        model.sortByActivity();
        QCOMPARE(model.rowCount(), 6); // views see nothing before publish
        model.publish();

        QCOMPARE(removed.size(), 1); // rows 2 and 3 were contiguous
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(layout.size(), 1);
        // One for c4, whose five count edits and new activity are merged, and one for the renamed
        // row. Rows that merely moved are covered by the layout change.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(conversationsChanged.size(), 1);
        QCOMPARE(names(model),
            (QStringList { QStringLiteral("c4"), QStringLiteral("x"), QStringLiteral("c0"), QStringLiteral("renamed"),
                QStringLiteral("c5"), QStringLiteral("y") }));
        // Followed c4 from row 4 to row 0, so a selection or scroll position held by a view would
        // survive the same batch.
        QCOMPARE(watched.row(), 0);
        QCOMPARE(model.data(watched, ConversationListModel::UnreadCountRole).toLongLong(), 5);

        model.publish();
        QCOMPARE(conversationsChanged.size(), 1); // nothing new, nothing sent
    }

    // A row tells a change by what it shows: a channel's members show in no row (a public channel
    // lists the whole workspace), so a channel whose member list alone changed is no change; the
    // participants of a direct message name it, so theirs is; and a count or a name always is.
    void aChangeIsWhatARowShows_data()
    {
        QTest::addColumn<bool>("isDirectMessage");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("toldChanged");
        // Each edit is tried on both kinds. Only the participants row has a different outcome for
        // them, which is why it passes isDirectMessage as its expected value too.
        for (const bool isDirectMessage : { false, true }) {
            const char *name = isDirectMessage ? "direct message" : "channel";
            QTest::addRow("a %s's participants", name)
                << isDirectMessage << QStringLiteral("participants") << isDirectMessage;
            QTest::addRow("a %s's unread count", name) << isDirectMessage << QStringLiteral("unread") << true;
            QTest::addRow("a %s's name", name) << isDirectMessage << QStringLiteral("name") << true;
            QTest::addRow("a %s's topic", name) << isDirectMessage << QStringLiteral("topic") << true;
            QTest::addRow("a %s archived", name) << isDirectMessage << QStringLiteral("archived") << true;
            QTest::addRow("a %s replaced by an equal copy", name) << isDirectMessage << QStringLiteral("copy") << false;
        }
    }
    void aChangeIsWhatARowShows()
    {
        QFETCH(bool, isDirectMessage);
        const ConversationKind kind = isDirectMessage ? ConversationKind::directMessage : ConversationKind::channel;
        QFETCH(QString, edit);
        QFETCH(bool, toldChanged);
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid ws = QUuid::createUuid();
        QList<QUuid> members;
        // A long list, as a channel open to a whole workspace would have, shared by the four rows.
        for (int member = 0; member < 3000; ++member)
            members.append(QUuid::createUuid());
        QList<Conversation> initial;
        for (int i = 0; i < 4; ++i) {
            // Activity falls from 10 to 7 and the test never sorts, so the edited conversation
            // stays at row 2, where the checks look for it.
            Conversation listed = conversation(ws, QStringLiteral("c%1").arg(i), 10 - i);
            listed.kind = kind;
            listed.participantIDs = members;
            initial.append(listed);
        }
        model.replaceAll(initial);
        model.publish();
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy conversationsChanged(&model, &ConversationListModel::conversationsChanged);

        // Points into the model's own list: writing through it changes the held conversation,
        // while the views hear of it at publish().
        Conversation *edited = model.find(initial.at(2).id());
        if (edit == QLatin1String("participants")) {
            // Appending to a copy leaves members at 3000, so the last check can expect exactly one
            // more than that.
            QList<QUuid> others = members;
            others.append(QUuid::createUuid());
            edited->participantIDs = others;
        } else if (edit == QLatin1String("unread")) {
            edited->unreadCount += 1;
        } else if (edit == QLatin1String("name")) {
            edited->name = QStringLiteral("renamed");
        } else if (edit == QLatin1String("topic")) {
            edited->topic = QStringLiteral("a topic");
        } else if (edit == QLatin1String("archived")) {
            edited->archivedAt = at(11);
        } else {
            // Equal, and sharing nothing with what was shown: as a stream's copy of it is.
            Conversation copy = Conversation(edited->id(), edited->workspaceID(), edited->name, edited->topic,
                edited->kind, edited->isPrivate, QList<QUuid>(members.cbegin(), members.cend()), edited->unreadCount,
                edited->lastActivityAt, edited->archivedAt);
            *edited = copy;
        }
        model.publish();
        // Both signals go together: a publish that finds no visible difference sends neither the
        // row's change nor the summary signal.
        QCOMPARE(changed.size(), toldChanged ? 1 : 0);
        QCOMPARE(conversationsChanged.size(), toldChanged ? 1 : 0);
        if (toldChanged)
            QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 2);
        // What the list holds is the edit, told or not.
        QCOMPARE(model.conversations().at(2).participantIDs.size(),
            edit == QLatin1String("participants") ? members.size() + 1 : members.size());
    }

    void replacingEverythingIsConsistent()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid ws = QUuid::createUuid();
        model.replaceAll({ conversation(ws, QStringLiteral("a"), 1), conversation(ws, QStringLiteral("b"), 2) });
        model.publish();
        // Neither old row is in the new list, so this publish has to take out two rows and bring
        // in one.
        model.replaceAll({ conversation(ws, QStringLiteral("c"), 3) });
        model.publish();
        QCOMPARE(names(model), QStringList { QStringLiteral("c") });
        // An empty list is a valid replacement and leaves a model with no rows.
        model.replaceAll({});
        model.publish();
        QCOMPARE(model.rowCount(), 0);
        // Delegates bind to the role by this string, so renaming it breaks them without a compile
        // error.
        QCOMPARE(model.roleNames().value(ConversationListModel::UnreadCountRole), QByteArray("unreadCount"));
    }
};

KAVLO_TEST(ConversationListModelTest)

} // namespace ConversationListModelSuite
#include "ConversationListModelTest.moc"
