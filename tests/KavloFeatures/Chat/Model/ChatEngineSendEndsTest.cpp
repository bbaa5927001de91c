// Every send ends, and ends once: a row held back while a message that may be its copy is told
// apart shows Retry within a bound; a copy carries its files under the names the upload service
// stored them by; and a message that arrives once a read has shown the send was not stored is
// never taken for it.

#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QTemporaryDir>
#include <QTest>

namespace ChatEngineSendEndsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

const QString timedOut = QStringLiteral("Message send timed out. Check your connection and retry.");

bool isShownAs(const ChatEngine &engine, const QUuid &id, MessageDeliveryState::Kind kind)
{
    const auto state = deliveryStateOf(engine, id);
    return state && state->kind() == kind;
}

// Staged under a name of its own, as the composer stages a picked file: the picked name may hold
// characters a path cannot.
PendingComposerAttachmentDraft staged(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return writtenStagedFile(dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)), name, bytes);
}

//! What the backend stored for a send's request, as a page or the change stream brings it.
Message storedFor(const SendRequest &request, Timestamp createdAt)
{
    return Message(QUuid::createUuid(), request.conversationID, request.authorID, request.draft.body, createdAt, 0,
        false, request.draft.attachments, std::nullopt, request.draft.replyToMessageID, request.draft.mentionedUserIDs);
}

//! The newest page a request asks for, of what the backend holds, older than its cursor.
MessagePage pageOf(QList<Message> holds, const PageRequest &request)
{
    if (request.before)
        holds.removeIf([&](const Message &message) { return !(message.createdAt < *request.before); });
    return newestPageOf(holds, request);
}

void reinstall(ChatEngineFixture &f, const QList<Message> &generalHolds)
{
    ChatWorkspaceSnapshot snapshot;
    snapshot.workspaceID = f.workspace;
    snapshot.conversations = { f.general, f.random };
    snapshot.messagesByConversation.insert(f.general.id(), generalHolds);
    f.engine->installWorkspace(snapshot);
}

} // namespace

// Sends "ok" into #general, lets the send time out and fails each settling read the engine makes, a
// minute apart, as often as it tries them in one outage. Sets `local` to the send and `before` to the
// page reads made before the first of them.
void sendThroughFailedSettlingReads(ChatEngineFixture &f, std::optional<QUuid> &local, qsizetype &before)
{
    f.select(f.general);
    local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
    settle();
    f.clock.advance(20s);
    settle();
    before = f.host.conversations.pageRequests.size();
    for (int failed = 0; failed < ChatEngine::settlingReadFailureLimit; ++failed) {
        f.clock.advance(1min);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), before + failed + 1);
        f.host.conversations.pages.fail(std::make_exception_ptr(std::runtime_error("offline")));
        settle();
    }
}

class ChatEngineSendEndsTest final : public QObject {
    Q_OBJECT

private slots:
    // A send with a file timed out, and the backend holds a message that may be its copy, but its
    // attachments cannot be read: the row shows as sending (a Retry could store the message twice)
    // while the engine reads the message again. Installing the open workspace again does not stop
    // those reads, and whatever they find the row shows failed with Retry once the hold-back has
    // run out. A copy that proves itself later still ends the send.
    void aRowHeldBackForACopyEndsWithinItsBound_data()
    {
        QTest::addColumn<QString>("course");
        QTest::addColumn<bool>("readFindsTheCopy");
        QTest::newRow("the workspace installed again while the read waits")
            << QStringLiteral("reinstall, waiting") << true;
        QTest::newRow("the workspace installed again while the read is out")
            << QStringLiteral("reinstall, out") << true;
        QTest::newRow("every read fails") << QStringLiteral("fails") << false;
        QTest::newRow("every read finds nothing") << QStringLiteral("nothing") << false;
        QTest::newRow("every read finds the attachments still unread") << QStringLiteral("unread") << false;
    }
    void aRowHeldBackForACopyEndsWithinItsBound()
    {
        QFETCH(QString, course);
        QFETCH(bool, readFindsTheCopy);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.select(f.general);
        const QList<PendingComposerAttachmentDraft> files { staged(dir, QStringLiteral("a.txt"), "aaa") };
        const auto local = f.engine->sendComposedMessage(QStringLiteral("report"), files, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        Message bare = storedFor(request, at(1000.5));
        bare.attachments.clear();
        bare.decorationsKnown = false;
        Message read = bare;
        read.attachments = request.draft.attachments;
        read.decorationsKnown = true;
        // The backend holds the message, but cannot read its attachments whichever way it is read.
        f.host.conversations.answersPages = [&](const PageRequest &asked) {
            return std::optional(newestPageOf({ f.welcome, bare }, asked));
        };
        f.clock.advance(20s);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        const Timestamp ended = f.clock.now();

        reinstall(f, { f.welcome, bare });
        settle();
        QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::sending));
        QVERIFY(f.host.conversations.messageReadRequests.isEmpty());

        if (readFindsTheCopy) {
            if (course == u"reinstall, waiting") {
                f.clock.advance(1s);
                reinstall(f, { f.welcome, bare });
                f.clock.advance(1s);
                settle();
            } else {
                f.clock.advance(2s);
                settle();
                QCOMPARE(f.host.conversations.messageReadRequests.size(), 1);
                reinstall(f, { f.welcome, bare });
                settle();
            }
            QCOMPARE(f.host.conversations.messageReadRequests, QList<QUuid> { bare.id() });
            f.host.conversations.messageReads.open(read);
            settle();
            QVERIFY(!f.engine->messages(cid)->contains(*local));
            QVERIFY(isShownAs(*f.engine, read.id(), MessageDeliveryState::Kind::delivered));
            QCOMPARE(f.host.deletedFiles, files);
            QCOMPARE(f.clock.pendingSleeperCount(), 0);
            return;
        }

        // Each read is answered as the row says, a second of virtual time at a time.
        const auto answerReads = [&] {
            while (f.host.conversations.messageReads.waiting() > 0) {
                if (course == u"fails")
                    f.host.conversations.messageReads.fail(std::make_exception_ptr(std::runtime_error("offline")));
                else
                    f.host.conversations.messageReads.open(course == u"unread" ? std::optional(bare) : std::nullopt);
                settle();
            }
        };
        const Timestamp bound = ended + ChatEngineDurations {}.copyHoldBack;
        while (f.clock.now() + 1s < bound) {
            f.clock.advance(1s);
            settle();
            answerReads();
            QVERIFY2(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::sending),
                qPrintable(QStringLiteral("not sending %1 s after the send ended")
                               .arg((f.clock.now() - ended).count() / 1'000'000)));
        }
        QVERIFY(!f.host.conversations.messageReadRequests.isEmpty());
        f.clock.advance(1s);
        settle();
        answerReads();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        // No read after the bound: nothing more is waited for.
        const qsizetype reads = f.host.conversations.messageReadRequests.size();
        f.clock.advance(30min);
        settle();
        answerReads();
        QCOMPARE(f.host.conversations.messageReadRequests.size(), reads);
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        // The attachments come read at last: the copy ends the send, and Retry is gone.
        f.apply({ ConversationEvent::messageUpdated(read) });
        QVERIFY(!f.engine->messages(cid)->contains(*local));
        QVERIFY(isShownAs(*f.engine, read.id(), MessageDeliveryState::Kind::delivered));
        QCOMPARE(f.host.deletedFiles, files);
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);
    }

    // The upload service stores a file under a name of its own: "/", "\" and ":" made "-", spaces
    // around it trimmed. A send that timed out after the backend stored it is ended by its copy,
    // which carries that name; one that was not stored shows Retry, and a retry stores it once.
    void aCopyCarriesItsFilesUnderTheNamesTheyWereStoredBy_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isStored");
        const QList<std::pair<QString, QString>> names { { QStringLiteral("log 10:30.txt"),
                                                             QStringLiteral("log 10-30.txt") },
            { QStringLiteral("plans/q3.pdf"), QStringLiteral("plans-q3.pdf") },
            { QStringLiteral("C:\\notes.txt"), QStringLiteral("C--notes.txt") },
            { QStringLiteral("  report.txt "), QStringLiteral("report.txt") } };
        for (const auto &[picked, stored] : names) {
            QTest::addRow("%s, stored", qPrintable(picked)) << picked << stored << true;
            QTest::addRow("%s, not stored", qPrintable(picked)) << picked << stored << false;
        }
    }
    void aCopyCarriesItsFilesUnderTheNamesTheyWereStoredBy()
    {
        QFETCH(QString, picked);
        QFETCH(QString, stored);
        QFETCH(bool, isStored);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.select(f.general);
        QList<Message> backendHolds { f.welcome };
        f.host.conversations.answersPages
            = [&](const PageRequest &asked) { return std::optional(newestPageOf(backendHolds, asked)); };
        const QList<PendingComposerAttachmentDraft> files { staged(dir, picked, "0123456789") };
        const auto local = f.engine->sendComposedMessage(QString(), files, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        QCOMPARE(request.draft.attachments.size(), 1);
        QCOMPARE(request.draft.attachments.at(0).name, stored);
        QCOMPARE(f.engine->messages(cid)->find(*local)->attachments.at(0).name, picked);
        f.clock.advance(20s);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        if (isStored) {
            const Message copy = storedFor(request, at(1000.5));
            backendHolds.append(copy);
            f.apply({ ConversationEvent::messageCreated(copy) });
            QVERIFY(!f.engine->messages(cid)->contains(*local));
            QVERIFY(isShownAs(*f.engine, copy.id(), MessageDeliveryState::Kind::delivered));
            QCOMPARE(f.host.deletedFiles, files);
            f.engine->retrySendMessage(*local);
            settle();
            QCOMPARE(f.host.conversations.sendRequests.size(), 1);
            QCOMPARE(f.engine->messages(cid)->size(), 2);
            return;
        }
        // The read after the send ended holds no copy: Retry stays, and stores the message once.
        f.clock.advance(2s);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
        const Message retried = storedFor(f.host.conversations.sendRequests.at(1), at(1030));
        QCOMPARE(retried.attachments.at(0).name, stored);
        f.host.conversations.sends.open(retried);
        settle();
        QVERIFY(isShownAs(*f.engine, retried.id(), MessageDeliveryState::Kind::delivered));
        QCOMPARE(f.engine->messages(cid)->size(), 2);
        QCOMPARE(f.host.deletedFiles, files);
    }

    // A send failed in a way that may or may not have stored it. The same user posts the same text
    // from another device. Until a read of the conversation that began after the send ended, that
    // message could be the send's copy and ends the send; once such a read has not held a copy, the
    // send was not stored, and the message is another message. A send that certainly stored
    // nothing (a refusal, or no request sent at all) never takes another message for its copy.
    void aLaterIdenticalMessageIsTakenOnlyWhileItCouldBeTheCopy_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("mayBeStored");
        QTest::addColumn<bool>("inThread");
        const QList<std::pair<const char *, bool>> failures { { "connection refused", true }, { "unknown host", true },
            { "connection reset", true }, { "timer", true }, { "503", true }, { "refused", false },
            { "token refresh failed", false }, { "stopped awaiting its token", false } };
        for (const auto &[failure, mayBeStored] : failures) {
            QTest::addRow("%s", failure) << QString::fromUtf8(failure) << mayBeStored << false;
        }
        // A reply's copy is looked for in its thread.
        QTest::newRow("a reply, connection reset") << QStringLiteral("connection reset") << true << true;
        QTest::newRow("a reply, timer") << QStringLiteral("timer") << true << true;
    }
    void aLaterIdenticalMessageIsTakenOnlyWhileItCouldBeTheCopy()
    {
        QFETCH(QString, failure);
        QFETCH(bool, mayBeStored);
        QFETCH(bool, inThread);
        for (const bool beforeTheRead : { true, false }) {
            ChatEngineFixture f;
            const QUuid cid = f.general.id();
            f.select(f.general);
            const std::optional<QUuid> root = inThread ? std::optional(f.welcome.id()) : std::nullopt;
            if (root) {
                f.engine->openThread(*root);
                settle();
                f.host.conversations.threadPages.open(MessagePage({}, false));
                settle();
            }
            QList<Message> backendHolds { f.welcome };
            f.host.conversations.answersPages
                = [&](const PageRequest &asked) { return std::optional(newestPageOf(backendHolds, asked)); };
            f.host.conversations.stoppedBeforeRequest = failure == u"stopped awaiting its token";
            const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
            settle();
            if (failure == u"timer" || failure == u"stopped awaiting its token")
                f.clock.advance(20s);
            else
                f.host.conversations.sends.fail(liveSendFailure(failure));
            settle();
            QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed));

            const qsizetype reads = f.host.conversations.pageRequests.size();
            if (beforeTheRead) {
                f.clock.advance(1s);
            } else {
                f.clock.advance(2s);
                settle();
                // The read is made only while a copy could still come, where the copy would be.
                QCOMPARE(f.host.conversations.pageRequests.size(), reads + (mayBeStored ? 1 : 0));
                if (mayBeStored)
                    QCOMPARE(f.host.conversations.pageRequests.last().rootMessageID, root);
                f.clock.advance(15min);
            }
            const Message other(QUuid::createUuid(), cid, *f.host.userID, QStringLiteral("ok"), f.clock.now() - 300ms,
                0, false, {}, std::nullopt, root, {});
            backendHolds.append(other);
            f.apply({ ConversationEvent::messageCreated(other) });
            f.clock.advance(5min);
            settle();

            const MessageTimeline *timeline = f.engine->messages(cid);
            const bool taken = mayBeStored && beforeTheRead;
            const QString row = beforeTheRead ? QStringLiteral("before the read") : QStringLiteral("after the read");
            QVERIFY2(timeline->contains(other.id()), qPrintable(row));
            QVERIFY2(timeline->contains(*local) != taken, qPrintable(row));
            QVERIFY2(isShownAs(*f.engine, other.id(), MessageDeliveryState::Kind::delivered) == taken, qPrintable(row));
            QCOMPARE(f.engine->pendingMessageSends().contains(*local), !taken);
            if (!taken) {
                QVERIFY2(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed), qPrintable(row));
                f.engine->retrySendMessage(*local);
                settle();
                QCOMPARE(f.host.conversations.sendRequests.size(), 2);
            }
            QCOMPARE(f.clock.pendingSleeperCount(), f.host.conversations.sends.waiting() > 0 ? 1 : 0);
        }
    }

    // A send timed out in a busy conversation: by the time its settling read goes out, teammates
    // have posted more than a page. The read pages back until it reaches the send's write, and then
    // says whether the send was stored: its copy ends it, or its row stays failed with Retry and a
    // later message with the same words is one of its own. Past `settlingReadPageLimit` pages it
    // reads no further: the send is judged by what those pages held, and no read follows.
    void aSettlingReadPagesBackWithinItsBound_data()
    {
        QTest::addColumn<int>("between"); // messages posted between the write and the read
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("ended");
        QTest::newRow("a page and one, not stored") << messagePageSize + 1 << false << 2 << false;
        QTest::newRow("two pages and one, stored") << 2 * messagePageSize + 1 << true << 3 << true;
        const int past = ChatEngine::settlingReadPageLimit * messagePageSize + 1;
        QTest::newRow("more than the reads go, not stored")
            << past << false << ChatEngine::settlingReadPageLimit << false;
        QTest::newRow("more than the reads go, stored before them")
            << past << true << ChatEngine::settlingReadPageLimit << false;
    }
    void aSettlingReadPagesBackWithinItsBound()
    {
        QFETCH(int, between);
        QFETCH(bool, stored);
        QFETCH(int, pages);
        QFETCH(bool, ended);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        const QUuid teammate = QUuid::createUuid();
        // A teammate's message just now: the backend's clock reads ours.
        QList<Message> holds { f.welcome, message(cid, 1000, std::nullopt, teammate) };
        f.apply({ ConversationEvent::messageCreated(holds.last()) });
        f.host.conversations.answersPages
            = [&](const PageRequest &asked) { return std::optional(pageOf(holds, asked)); };
        // Sent from the channel, which the user then leaves: its teammates' messages mark nothing read.
        f.select(f.general);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        f.host.selectedConversation.reset();
        settle();
        if (stored)
            holds.append(storedFor(f.host.conversations.sendRequests.at(0), at(1000.5)));
        QList<ConversationEvent> posted;
        for (int index = 0; index < between; ++index) {
            holds.append(message(cid, 1001 + index * 0.01, std::nullopt, teammate));
            posted.append(ConversationEvent::messageCreated(holds.last()));
        }
        f.apply(posted);
        f.clock.advance(20s);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        const qsizetype before = f.host.conversations.pageRequests.size();
        f.clock.advance(2s);
        settle();

        // The newest page, then each older one from where the last reached.
        const QList<PageRequest> read = f.host.conversations.pageRequests.mid(before);
        QCOMPARE(read.size(), pages);
        QCOMPARE(read.at(0).before, std::nullopt);
        for (qsizetype page = 1; page < read.size(); ++page) {
            const MessagePage previous = pageOf(holds, read.at(page - 1));
            QCOMPARE(read.at(page).before, std::optional(previous.messages.first().createdAt));
        }
        QCOMPARE(f.engine->pendingMessageSends().contains(*local), !ended);
        if (ended) {
            QVERIFY(isShownAs(*f.engine, holds.at(2).id(), MessageDeliveryState::Kind::delivered));
            QVERIFY(!f.engine->messages(cid)->contains(*local));
            return;
        }
        QVERIFY(f.engine->messages(cid)->contains(*local));
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        // No read follows, and the same words from another device later are a message of their own.
        f.clock.advance(15min);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), before + pages);
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
        const Message other(QUuid::createUuid(), cid, *f.host.userID, QStringLiteral("ok"), f.clock.now(), 0, false, {},
            std::nullopt, std::nullopt, {});
        holds.append(other);
        f.apply({ ConversationEvent::messageCreated(other) });
        f.clock.advance(5min);
        settle();
        QVERIFY(f.engine->messages(cid)->contains(*local));
        QVERIFY(f.engine->messages(cid)->contains(other.id()));
        QCOMPARE(deliveryStateOf(*f.engine, other.id()), std::nullopt);
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
    }

    // The reads that would settle a send that timed out fail, each tried again after twice as long:
    // after `settlingReadFailureLimit` of them no read follows while nothing reaches the backend. The
    // send shows failed with Retry, but the failed reads judged nothing: a message with the same
    // words from another device later ends it as its copy.
    void failedSettlingReadsEnd()
    {
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        std::optional<QUuid> local;
        qsizetype before = 0;
        sendThroughFailedSettlingReads(f, local, before);
        if (QTest::currentTestFailed())
            return;
        f.clock.advance(30min);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), before + ChatEngine::settlingReadFailureLimit);
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        // Failed reads judged nothing: the attempt is still open, and an alike message that comes
        // now (the one case no evidence tells from its copy) ends the send as its copy.
        const Message other(QUuid::createUuid(), cid, *f.host.userID, QStringLiteral("ok"), f.clock.now(), 0, false, {},
            std::nullopt, std::nullopt, {});
        f.apply({ ConversationEvent::messageCreated(other) });
        f.clock.advance(5min);
        settle();
        QVERIFY(!f.engine->messages(cid)->contains(*local));
        QVERIFY(f.engine->messages(cid)->contains(other.id()));
        QCOMPARE(deliveryStateOf(*f.engine, other.id()), MessageDeliveryState::delivered());
        QCOMPARE(deliveryStateOf(*f.engine, *local), std::nullopt);
        QVERIFY(f.engine->pendingMessageSends().isEmpty());
    }

    void failedSettlingReadsGoOnOnceTheBackendIsReached_data()
    {
        QTest::addColumn<bool>("teammatePosts");
        QTest::newRow("the change stream brings a teammate's message") << true;
        // The socket joined again and its catch-up found nothing missed: no message comes, only
        // the word that the stream is in touch.
        QTest::newRow("the change stream reconnects, nothing missed") << false;
    }

    // Settling reads that failed as often as they may wait for the backend and go on once it is
    // reached again; then a read that holds no copy rules the attempt out, and a later alike
    // message is a message of its own.
    void failedSettlingReadsGoOnOnceTheBackendIsReached()
    {
        QFETCH(bool, teammatePosts);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        std::optional<QUuid> local;
        qsizetype before = 0;
        sendThroughFailedSettlingReads(f, local, before);
        if (QTest::currentTestFailed())
            return;
        f.clock.advance(1h);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), before + ChatEngine::settlingReadFailureLimit);

        const Message teammate(QUuid::createUuid(), cid, QUuid::createUuid(), QStringLiteral("back"), f.clock.now(), 0,
            false, {}, std::nullopt, std::nullopt, {});
        f.apply({ teammatePosts ? ConversationEvent::messageCreated(teammate) : ConversationEvent::caughtUp() });
        settle();
        f.clock.advance(1min);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), before + ChatEngine::settlingReadFailureLimit + 1);
        f.host.conversations.pages.open(MessagePage({ teammate }, false));
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        const Message other(QUuid::createUuid(), cid, *f.host.userID, QStringLiteral("ok"), f.clock.now(), 0, false, {},
            std::nullopt, std::nullopt, {});
        f.apply({ ConversationEvent::messageCreated(other) });
        f.clock.advance(5min);
        settle();
        QVERIFY(f.engine->messages(cid)->contains(*local));
        QCOMPARE(deliveryStateOf(*f.engine, other.id()), std::nullopt);
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
    }
};

KAVLO_TEST(ChatEngineSendEndsTest)

} // namespace ChatEngineSendEndsSuite
#include "ChatEngineSendEndsTest.moc"
