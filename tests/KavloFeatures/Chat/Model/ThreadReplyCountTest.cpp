// A thread root's reply count as the chat shows it, over the live path: the change stream's events
// and the own send's answer, in every order a live backend delivers them. Once what the backend
// did has arrived, the count shown is the backend's.

#include "KavloData/Mock/MockDemoData.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ThreadReplyCountSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

class ThreadReplyCountTest final : public QObject {
    Q_OBJECT

private slots:
    // Each row is what arrives, in order, with the count the root must show after each step:
    // "reply" is another device's reply (or a second one, "reply2"), "root N" the root's update
    // from the stream with the backend's count N, "send" an own reply composed in the open thread,
    // "echo" its stored copy from the stream, "answer" the send's answer, "expect N" the check.
    // The root starts with the backend's count 3 and none of its replies held, as a root whose
    // replies were never loaded into the timeline.
    void theCountShownIsTheBackends_data()
    {
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QStringLiteral(", ")); };

        QTest::newRow("another device, the reply first") << steps("reply, expect 4, root 4, expect 4");
        QTest::newRow("another device, the root first") << steps("root 4, expect 4, reply, expect 4");
        QTest::newRow("two replies, one root update for both")
            << steps("reply, expect 4, root 5, expect 5, reply2, expect 5");
        QTest::newRow("own reply: answer, echo, root")
            << steps("send, expect 4, answer, expect 4, echo, expect 4, root 4, expect 4");
        QTest::newRow("own reply: answer, root, echo")
            << steps("send, expect 4, answer, expect 4, root 4, expect 4, echo, expect 4");
        QTest::newRow("own reply: echo, answer, root")
            << steps("send, expect 4, echo, expect 4, answer, expect 4, root 4, expect 4");
        QTest::newRow("own reply: echo, root, answer")
            << steps("send, expect 4, echo, expect 4, root 4, expect 4, answer, expect 4");
        QTest::newRow("own reply: root, echo, answer")
            << steps("send, expect 4, root 4, expect 4, echo, expect 4, answer, expect 4");
        QTest::newRow("own reply: root, answer, echo")
            << steps("send, expect 4, root 4, expect 4, answer, expect 4, echo, expect 4");
        QTest::newRow("own reply while another device's arrives")
            << steps("send, expect 4, reply, expect 5, root 5, expect 5, echo, expect 5, answer, expect 5");
        QTest::newRow("own reply after another device's root update")
            << steps("root 4, expect 4, send, expect 5, root 5, expect 5, reply, expect 5, echo, answer, expect 5");
        QTest::newRow("a reply deleted after it arrived")
            << steps("reply, root 4, expect 4, root 3, expect 3, reply2, root 4, expect 4");
        QTest::newRow("a reply deleted before it arrived") << steps("root 4, expect 4, root 3, expect 3");
        QTest::newRow("a held reply deleted, its root first")
            << steps("reply, expect 4, root 3, expect 3, root 4, expect 4, reply2, expect 4");
        // The backend counts fewer replies than the root told of (as the preview's seeded roots do).
        QTest::newRow("the backend recounts after an own reply")
            << steps("send, expect 4, answer, expect 4, root 1, expect 1, echo, expect 1");
        QTest::newRow("the backend recounts, the echo before the root")
            << steps("send, expect 4, echo, expect 4, root 1, expect 1, answer, expect 1");
    }

    void theCountShownIsTheBackends()
    {
        QFETCH(QStringList, steps);
        ChatEngineFixture f;
        const QUuid root = f.welcome.id();
        const QUuid conversationID = f.general.id();
        f.select(f.general);
        Message counted = f.welcome;
        counted.replyCount = 3;
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = f.workspace;
        snapshot.conversations = { f.general, f.random };
        snapshot.messagesByConversation.insert(conversationID, { counted });
        f.engine->installWorkspace(snapshot);
        f.engine->openThread(root);
        settle();
        const auto shown = [&] { return f.engine->messages(conversationID)->find(root)->replyCount; };
        QCOMPARE(shown(), 3);

        const QUuid otherDevice = QUuid::createUuid();
        const Message reply = message(conversationID, 20, root, otherDevice);
        const Message reply2 = message(conversationID, 21, root, otherDevice);
        std::optional<QUuid> local;
        std::optional<Message> stored;
        double seconds = 1000;
        for (const QString &step : std::as_const(steps)) {
            seconds += 1;
            if (step == u"reply") {
                f.apply({ ConversationEvent::messageCreated(reply) });
            } else if (step == u"reply2") {
                f.apply({ ConversationEvent::messageCreated(reply2) });
            } else if (step.startsWith(u"root ")) {
                Message updated = *f.engine->messages(conversationID)->find(root);
                updated.replyCount = step.mid(5).toLongLong();
                f.apply({ ConversationEvent::messageUpdated(updated) });
            } else if (step == u"send") {
                local = f.engine->sendComposedMessage(QStringLiteral("my reply"), {}, {});
                QVERIFY(local);
                settle();
                const Message *row = f.engine->messages(conversationID)->find(*local);
                stored = Message(QUuid::createUuid(), conversationID, row->authorID(), row->body,
                    at(seconds - 1000 + 30), 0, false, {}, std::nullopt, root, {});
            } else if (step == u"echo") {
                f.apply({ ConversationEvent::messageCreated(*stored) });
            } else if (step == u"answer") {
                f.host.conversations.sends.open(*stored);
                settle();
            } else if (step.startsWith(u"expect ")) {
                QVERIFY2(shown() == step.mid(7).toLongLong(),
                    qPrintable(QStringLiteral("%1: shows %2").arg(step).arg(shown())));
                continue;
            } else {
                QFAIL(qPrintable(step));
            }
            settle();
        }
        if (local) {
            // The own reply is one row, delivered, in the conversation and in the thread.
            QVERIFY(!f.engine->messages(conversationID)->contains(*local));
            QVERIFY(f.engine->threadMessages(root)->contains(stored->id()));
            const auto state = f.engine->messageDeliveryStates().constFind(stored->id());
            QVERIFY(state != f.engine->messageDeliveryStates().cend());
            QCOMPARE(state->kind(), MessageDeliveryState::Kind::delivered);
        }
    }

    // The preview's seeded root tells of three replies and holds them: its thread shows them, and
    // an own reply makes four, in the store and on screen alike.
    void thePreviewsSeededRootCountsWhatItHolds()
    {
        using Seed = MockDemoData::Seed;
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.selectConversation(Seed::designConversationID);
        runPendingTurns();
        const MessageTimeline *timeline = model.chat().messages(Seed::designConversationID);
        QVERIFY(timeline);
        std::optional<QUuid> rootID;
        for (qsizetype i = 0; i < timeline->size() && !rootID; ++i) {
            if (timeline->at(i).replyCount == 3)
                rootID = timeline->at(i).id();
        }
        QVERIFY(rootID);
        model.chat().openThread(*rootID);
        runPendingTurns();
        QCOMPARE(model.chat().threadMessages(*rootID)->size(), 3);

        QVERIFY(model.chat().sendComposedMessage(QStringLiteral("A fourth reply"), {}, {}));
        runPendingTurns();
        harness.clock->advance(1s); // the stream's batch is applied
        runPendingTurns();
        qint64 storedCount = -1;
        for (const Message &message : harness.store->messages(Seed::designConversationID)) {
            if (message.id() == *rootID)
                storedCount = message.replyCount;
        }
        QCOMPARE(storedCount, 4);
        QCOMPARE(model.chat().messages(Seed::designConversationID)->find(*rootID)->replyCount, 4);
        QCOMPARE(model.chat().threadMessages(*rootID)->size(), 4);
    }
};

KAVLO_TEST(ThreadReplyCountTest)

} // namespace ThreadReplyCountSuite
#include "ThreadReplyCountTest.moc"
