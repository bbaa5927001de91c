#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace ChatEngineSendSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

MessageDeliveryState::Kind stateOf(const ChatEngine &engine, const QUuid &id)
{
    const auto state = engine.messageDeliveryStates().constFind(id);
    return state == engine.messageDeliveryStates().cend() ? MessageDeliveryState::Kind(-1) : state->kind();
}

Message storedCopy(const ChatEngine &engine, const QUuid &localID, const QUuid &conversationID, double seconds)
{
    const Message *local = engine.messages(conversationID)->find(localID);
    return Message(QUuid::createUuid(), conversationID, local->authorID(), local->body, at(seconds), 0, false, {},
        std::nullopt, local->parentMessageID, {});
}

PendingComposerAttachmentDraft writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot stage a test file");
    return stagedFile(path, name);
}

} // namespace

class ChatEngineSendTest final : public QObject {
    Q_OBJECT

private slots:
    void theRowShowsAtOnce()
    {
        ChatEngineFixture f;
        f.select(f.random);
        QVERIFY(!f.engine->sendComposedMessage(QStringLiteral(" \n "), {}, {}));
        const QUuid mentioned = QUuid::createUuid();
        const auto local = f.engine->sendComposedMessage(QStringLiteral("  hi\nthere \n"), {}, { mentioned });
        QVERIFY(local);
        const Message *row = f.engine->messages(f.random.id())->find(*local);
        QVERIFY(row);
        QCOMPARE(row->body, QStringLiteral("hi\nthere"));
        QCOMPARE(row->createdAt, f.clock.now());
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
        QCOMPARE(f.listed(f.random.id()).lastActivityAt, f.clock.now());
        QCOMPARE(f.engine->conversations()->conversations().first().id(), f.random.id());
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);
        QCOMPARE(f.host.conversations.sendRequests.at(0).draft.mentionedUserIDs, QList<QUuid> { mentioned });
        QCOMPARE(f.host.conversations.sendRequests.at(0).authorID, *f.host.userID);
    }

    void guardsEndTheSendSilently()
    {
        ChatEngineFixture f;
        QVERIFY(!f.engine->sendComposedMessage(QStringLiteral("no selection"), {}, {}));
        f.select(f.general);
        f.host.phase = KavloAppPhase::bootstrapping;
        QVERIFY(!f.engine->sendComposedMessage(QStringLiteral("not ready"), {}, {}));
        f.host.phase = KavloAppPhase::ready;
        f.host.userID.reset();
        QVERIFY(!f.engine->sendComposedMessage(QStringLiteral("nobody"), {}, {}));
        settle();
        QVERIFY(f.host.conversations.sendRequests.isEmpty());
    }

    // The send races a 20 s timer. An answer at 19 s delivers; at 20 s the timer ends the send:
    // the request is aborted and the row fails with the timeout text, keeping its record for a
    // retry. A stored copy that turns up after all (the answer that beat the abort, or the echo
    // of the message the backend stored) takes the failed row's place, and Retry is gone with the
    // record. An own message with the same body dated far from the send is a message of its own.
    void theTimerDecides_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("answer at 19 s") << QStringLiteral("answer") << true;
        QTest::newRow("no answer") << QStringLiteral("nothing") << false;
        QTest::newRow("answer racing the abort") << QStringLiteral("late answer") << true;
        QTest::newRow("echo at 21 s") << QStringLiteral("echo") << true;
        QTest::newRow("same body, another time") << QStringLiteral("unrelated") << false;
    }
    void theTimerDecides()
    {
        QFETCH(QString, after);
        QFETCH(bool, delivered);
        ChatEngineFixture f;
        f.select(f.general);
        f.host.conversations.sends.ignoresStop = after == u"late answer";
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ping"), {}, {});
        settle();
        const Message stored = storedCopy(*f.engine, *local, f.general.id(), 1000.5);
        if (after == u"answer") {
            f.clock.advance(19s);
            f.host.conversations.sends.open(stored);
            settle();
        } else {
            f.clock.advance(20s);
            if (after == u"late answer") {
                f.host.conversations.sends.open(stored);
                settle();
            } else {
                settle();
                QCOMPARE(*f.engine->messageDeliveryStates().constFind(*local),
                    MessageDeliveryState::failed(
                        QStringLiteral("Message send timed out. Check your connection and retry.")));
                QCOMPARE(f.host.conversations.sends.waiting(), 0); // the request was aborted
                QVERIFY(f.engine->pendingMessageSends().contains(*local));
                f.clock.advance(1s);
                if (after == u"echo") {
                    f.apply({ ConversationEvent::messageCreated(stored) });
                } else if (after == u"unrelated") {
                    Message later = stored;
                    later.createdAt = at(1100);
                    f.apply({ ConversationEvent::messageCreated(later) });
                    QVERIFY(f.engine->messages(f.general.id())->contains(later.id()));
                }
            }
        }
        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        if (delivered) {
            QCOMPARE(stateOf(*f.engine, stored.id()), MessageDeliveryState::Kind::delivered);
            QVERIFY(!timeline->contains(*local));
            QVERIFY(timeline->contains(stored.id()));
            QVERIFY(f.engine->pendingMessageSends().isEmpty());
            QVERIFY(!f.engine->messageDeliveryStates().contains(*local));
            f.engine->retrySendMessage(*local); // nothing left to retry
            settle();
            QCOMPARE(f.host.conversations.sendRequests.size(), 1);
        } else {
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            QVERIFY(timeline->contains(*local));
            QVERIFY(f.engine->pendingMessageSends().contains(*local));
        }
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
    }

    void theEchoLeavesOneRow_data()
    {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("echo before success") << true;
        QTest::newRow("echo after success") << false;
    }
    void theEchoLeavesOneRow()
    {
        QFETCH(bool, echoFirst);
        ChatEngineFixture f;
        f.select(f.general);
        f.engine->openThread(f.welcome.id());
        settle();
        const auto local = f.engine->sendComposedMessage(QStringLiteral("reply"), {}, {});
        settle();
        QCOMPARE(f.engine->messages(f.general.id())->find(f.welcome.id())->replyCount, 1);
        const Message stored = storedCopy(*f.engine, *local, f.general.id(), 1000.5);
        if (echoFirst) {
            // The echo is the local row's stored copy: the row becomes it, and the reply counts once.
            f.apply({ ConversationEvent::messageCreated(stored) });
            QCOMPARE(f.engine->messages(f.general.id())->find(f.welcome.id())->replyCount, 1);
            QVERIFY(!f.engine->messages(f.general.id())->contains(*local));
        }
        f.host.conversations.sends.open(stored);
        settle();
        if (!echoFirst)
            f.apply({ ConversationEvent::messageCreated(stored) });
        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        QCOMPARE(timeline->size(), 2);
        QVERIFY(timeline->contains(stored.id()));
        QCOMPARE(timeline->find(f.welcome.id())->replyCount, 1);
        QCOMPARE(f.engine->threadMessages(f.welcome.id())->toList(), QList<Message> { stored });
        QCOMPARE(stateOf(*f.engine, stored.id()), MessageDeliveryState::Kind::delivered);
    }

    // Retrying is for failed rows: a row still sending is not sent a second time.
    void onlyAFailedRowIsRetried()
    {
        ChatEngineFixture f;
        f.select(f.general);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("once"), {}, {});
        settle();
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);

        f.host.conversations.sends.fail(backendError(QStringLiteral("Server unavailable.")));
        settle();
        QCOMPARE(*f.engine->messageDeliveryStates().constFind(*local),
            MessageDeliveryState::failed(QStringLiteral("Server unavailable.")));
        QVERIFY(f.host.captured.isEmpty()); // no staged files, nothing reported
        f.engine->retrySendMessage(*local);
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
        QCOMPARE(f.host.conversations.sendRequests.at(1).draft, f.host.conversations.sendRequests.at(0).draft);
        f.engine->retrySendMessage(QUuid::createUuid());
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
    }

    void stagedFilesAreUploadedAgainOnRetry()
    {
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        const QList<PendingComposerAttachmentDraft> files { writtenFile(dir, QStringLiteral("a.txt"), "aaa"),
            writtenFile(dir, QStringLiteral("b.txt"), "bbbb") };
        const auto local = f.engine->sendComposedMessage(QString(), files, {});
        QVERIFY(local);
        QCOMPARE(f.engine->messages(f.general.id())->find(*local)->attachments.size(), 2);
        settle();
        QCOMPARE(f.host.uploads.uploads.size(), 2);
        QCOMPARE(f.host.uploads.uploads.at(1).data, QByteArray("bbbb"));
        QCOMPARE(f.host.conversations.sendRequests.at(0).draft.attachments.at(0).storageBucket,
            std::optional<QString>(QStringLiteral("message-attachments")));
        f.host.conversations.sends.fail(backendError(QStringLiteral("Server unavailable.")));
        settle();
        QCOMPARE(f.host.captured.size(), 1);
        QCOMPARE(f.host.captured.at(0).context, QStringLiteral("message_attachment_upload_failed"));
        QCOMPARE(f.host.captured.at(0).properties.value(QStringLiteral("attachment_count")), QStringLiteral("2"));
        QVERIFY(f.host.deletedFiles.isEmpty());

        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.uploads.uploads.size(), 4);
        f.host.conversations.sends.open(storedCopy(*f.engine, *local, f.general.id(), 2000));
        settle();
        QCOMPARE(f.host.deletedFiles, files);
    }

    void lostAccessDropsTheConversation()
    {
        ChatEngineFixture f;
        f.select(f.general);
        const auto first = f.engine->sendComposedMessage(QStringLiteral("one"), {}, {});
        const auto second = f.engine->sendComposedMessage(QStringLiteral("two"), {}, {});
        settle();
        const Message secondStored = storedCopy(*f.engine, *second, f.general.id(), 0);
        f.host.conversations.sends.fail(backendError(QStringLiteral("Permission denied for this channel.")));
        settle();
        QVERIFY(!f.engine->conversations()->find(f.general.id()));
        QVERIFY(!f.engine->messageDeliveryStates().contains(*first));
        QCOMPARE(f.host.toasts.size(), 1);
        QCOMPARE(f.host.toasts.at(0).title, QStringLiteral("Channel access changed"));
        QCOMPARE(f.host.reloads.size(), 1);
        // The second send was dropped with the conversation; its late answer changes nothing.
        f.host.conversations.sends.open(secondStored);
        settle();
        QVERIFY(!f.engine->messages(f.general.id()));
        QVERIFY(f.engine->messageDeliveryStates().isEmpty());
    }

    // Reinstalling the open workspace (a recovery reload, a channel archived elsewhere) keeps the
    // sends of conversations still listed, with their rows; their staged files stay while the
    // send runs. A different workspace drops them, and the running send deletes its own files.
    void reinstallingKeepsSendsInFlight()
    {
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        const auto failed = f.engine->sendComposedMessage(QStringLiteral("failed"), {}, {});
        settle();
        f.host.conversations.sends.fail(backendError(QStringLiteral("Server unavailable.")));
        settle();
        const QList<PendingComposerAttachmentDraft> files { writtenFile(dir, QStringLiteral("a.txt"), "a") };
        const auto running = f.engine->sendComposedMessage(QStringLiteral("running"), files, {});
        settle();

        ChatWorkspaceSnapshot same;
        same.workspaceID = f.workspace;
        same.conversations = { f.general, f.random };
        same.messagesByConversation.insert(f.general.id(), { f.welcome });
        f.engine->installWorkspace(same);
        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        QVERIFY(timeline->contains(*failed));
        QVERIFY(timeline->contains(*running));
        QCOMPARE(stateOf(*f.engine, *failed), MessageDeliveryState::Kind::failed);
        QCOMPARE(stateOf(*f.engine, *running), MessageDeliveryState::Kind::sending);
        QVERIFY(f.host.deletedFiles.isEmpty());
        const Message stored = storedCopy(*f.engine, *running, f.general.id(), 2000);
        f.host.conversations.sends.open(stored);
        settle();
        QCOMPARE(stateOf(*f.engine, stored.id()), MessageDeliveryState::Kind::delivered);
        QCOMPARE(f.host.deletedFiles, files);

        // Another workspace: the records go, and the send still running deletes its files itself.
        f.host.deletedFiles.clear();
        const QList<PendingComposerAttachmentDraft> more { writtenFile(dir, QStringLiteral("b.txt"), "b") };
        const auto switched = f.engine->sendComposedMessage(QStringLiteral("switched"), more, {});
        settle();
        ChatWorkspaceSnapshot other;
        other.workspaceID = QUuid::createUuid();
        f.host.workspaceID = other.workspaceID;
        f.engine->installWorkspace(other);
        QVERIFY(f.engine->pendingMessageSends().isEmpty());
        QVERIFY(f.engine->messageDeliveryStates().isEmpty());
        QVERIFY(f.host.deletedFiles.isEmpty());
        QVERIFY(!f.engine->messages(f.general.id()));
        f.host.conversations.sends.fail(backendError(QStringLiteral("Server unavailable.")));
        settle();
        QCOMPARE(f.host.deletedFiles, more);
        QVERIFY(f.engine->messageDeliveryStates().isEmpty());
        Q_UNUSED(switched);
    }
};

KAVLO_TEST(ChatEngineSendTest)

} // namespace ChatEngineSendSuite
#include "ChatEngineSendTest.moc"
