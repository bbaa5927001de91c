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
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid ws = QUuid::createUuid();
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
        for (int i = 0; i < 6; ++i)
            initial.append(conversation(ws, QStringLiteral("c%1").arg(i), 10 - i));
        model.replaceAll(initial);
        model.publish();
        const QPersistentModelIndex watched = model.index(4); // "c4"

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy conversationsChanged(&model, &ConversationListModel::conversationsChanged);

        for (int i = 0; i < 5; ++i)
            model.find(initial.at(4).id())->unreadCount += 1; // five events on one row
        model.find(initial.at(4).id())->lastActivityAt = at(100);
        model.find(initial.at(1).id())->name = QStringLiteral("renamed");
        model.remove(initial.at(2).id());
        model.remove(initial.at(3).id());
        model.append(conversation(ws, QStringLiteral("x"), 50));
        model.append(conversation(ws, QStringLiteral("y"), 0));
        model.sortByActivity();
        QCOMPARE(model.rowCount(), 6); // views see nothing before publish
        model.publish();

        QCOMPARE(removed.size(), 1); // rows 2 and 3 were contiguous
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(layout.size(), 1);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(conversationsChanged.size(), 1);
        QCOMPARE(names(model),
            (QStringList { QStringLiteral("c4"), QStringLiteral("x"), QStringLiteral("c0"), QStringLiteral("renamed"),
                QStringLiteral("c5"), QStringLiteral("y") }));
        QCOMPARE(watched.row(), 0);
        QCOMPARE(model.data(watched, ConversationListModel::UnreadCountRole).toLongLong(), 5);

        model.publish();
        QCOMPARE(conversationsChanged.size(), 1); // nothing new, nothing sent
    }

    void replacingEverythingIsConsistent()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QUuid ws = QUuid::createUuid();
        model.replaceAll({ conversation(ws, QStringLiteral("a"), 1), conversation(ws, QStringLiteral("b"), 2) });
        model.publish();
        model.replaceAll({ conversation(ws, QStringLiteral("c"), 3) });
        model.publish();
        QCOMPARE(names(model), QStringList { QStringLiteral("c") });
        model.replaceAll({});
        model.publish();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.roleNames().value(ConversationListModel::UnreadCountRole), QByteArray("unreadCount"));
    }
};

KAVLO_TEST(ConversationListModelTest)

} // namespace ConversationListModelSuite
#include "ConversationListModelTest.moc"
