#include "tests/KavloFeatures/Chat/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavlo;
using namespace kavlo::test;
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

    // The send races a 20 s timer. An answer at 19 s delivers; at 21 s the timer has won, and the
    // failure is reported once the cancelled send has returned, its stored message discarded.
    void theTimerDecides_data()
    {
        QTest::addColumn<int>("answerAfterSeconds");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("19 s") << 19 << true;
        QTest::newRow("21 s") << 21 << false;
    }
    void theTimerDecides()
    {
        QFETCH(int, answerAfterSeconds);
        QFETCH(bool, delivered);
        ChatEngineFixture f;
        f.select(f.general);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ping"), {}, {});
        settle();
        if (answerAfterSeconds > 20) {
            f.clock.advance(20s);
            settle();
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending); // the loser is awaited
            f.clock.advance(std::chrono::seconds(answerAfterSeconds - 20));
        } else {
            f.clock.advance(std::chrono::seconds(answerAfterSeconds));
        }
        const Message stored = storedCopy(*f.engine, *local, f.general.id(), 100);
        f.host.conversations.sends.open(stored);
        settle();
        if (delivered) {
            QCOMPARE(stateOf(*f.engine, stored.id()), MessageDeliveryState::Kind::delivered);
            QVERIFY(!f.engine->messages(f.general.id())->contains(*local));
            QVERIFY(f.engine->pendingMessageSends().isEmpty());
        } else {
            QCOMPARE(*f.engine->messageDeliveryStates().constFind(*local),
                MessageDeliveryState::failed(
                    QStringLiteral("Message send timed out. Check your connection and retry.")));
            QVERIFY(!f.engine->messages(f.general.id())->contains(stored.id()));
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
        const Message stored = storedCopy(*f.engine, *local, f.general.id(), 2000);
        if (echoFirst) {
            f.apply({ ConversationEvent::messageCreated(stored) });
            QCOMPARE(f.engine->messages(f.general.id())->find(f.welcome.id())->replyCount, 2);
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
#include "ChatEngineSendTest.moc"
