// Every send ends, and ends once: a row held back while a message that may be its copy is told
// apart shows Retry within a bound; a copy carries its files under the names the upload service
// stored them by; a copy the backend commits after the read that ruled its attempt out still ends
// the send; and neither a message stored long after that read nor one stored before the write is
// taken for it.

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

//! `message` shows; when `isTheCopy` it ended the send `local` in its row, delivered, and otherwise it
//! is a message of its own beside the send's row, the send still recorded.
void checkWhetherItEndedTheSend(
    const ChatEngineFixture &f, const QUuid &conversationID, const QUuid &local, const Message &message, bool isTheCopy)
{
    const MessageTimeline *timeline = f.engine->messages(conversationID);
    QVERIFY(timeline->contains(message.id()));
    QCOMPARE(f.engine->pendingMessageSends().contains(local), !isTheCopy);
    QCOMPARE(timeline->contains(local), !isTheCopy);
    QCOMPARE(deliveryStateOf(*f.engine, message.id()),
        isTheCopy ? std::optional(MessageDeliveryState::delivered()) : std::nullopt);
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

//! A send of "a" into the conversation at 1010 s, its connection cut at 1010.1 s before the backend
//! committed it, and the settling read at 1012.1 s answered with `holds`. Sets `local` to the send and
//! `request` to its write.
void sendMissedByItsSettlingRead(ChatEngineFixture &f, const QUuid &conversationID, const QList<Message> &holds,
    std::optional<QUuid> &local, std::optional<SendRequest> &request)
{
    f.clock.advance(10s);
    f.host.selectedConversation = conversationID;
    local = f.engine->sendComposedMessage(QStringLiteral("a"), {}, {});
    settle();
    request = f.host.conversations.sendRequests.at(0);
    f.clock.advance(100ms);
    f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("connection reset")));
    settle();
    f.clock.advance(2s);
    settle();
    QCOMPARE(f.host.conversations.pages.waiting(), 1);
    f.host.conversations.pages.open(MessagePage(holds, false));
    settle();
    QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed));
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
    // send was not stored, and the message, posted a quarter of an hour later, is another message. A
    // send that certainly stored nothing (a refusal, or no request sent at all) never takes another
    // message for its copy.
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

    // A copy the backend commits seconds after the settling read: "a" is cut at 1010.1 s, and its
    // copy, stamped 1010.05 s (its transaction's start), commits `lag` after the cut. The settling
    // read 2 s after the cut holds nothing of it, so the row shows failed with Retry. Then the copy
    // arrives, by the stream, the first page of its conversation or a reload, and ends the send: no
    // row offers Retry beside it, and a Retry writes nothing. What stays: a Retry whose write went
    // out before the copy came has stored "a" a second time; both show, and neither row offers Retry.
    void aCopyCommittedAfterTheSettlingReadEndsTheSend_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::chrono::microseconds>("lag");
        QTest::addColumn<bool>("retriedFirst");
        for (const char *path : { "stream", "first page", "reload" }) {
            for (const std::chrono::microseconds lag : { 2500ms, 5000ms, 15000ms }) {
                QTest::addRow("by the %s, committed %.1f s after the cut", path, double(lag.count()) / 1e6)
                    << QString::fromUtf8(path) << lag << false;
            }
        }
        QTest::newRow("by the stream, after a Retry wrote")
            << QStringLiteral("stream") << std::chrono::microseconds(5s) << true;
    }
    void aCopyCommittedAfterTheSettlingReadEndsTheSend()
    {
        QFETCH(QString, path);
        QFETCH(std::chrono::microseconds, lag);
        QFETCH(bool, retriedFirst);
        ChatEngineFixture f;
        const bool firstPage = path == u"first page";
        const QUuid cid = firstPage ? f.random.id() : f.general.id();
        QList<Message> holds;
        if (!firstPage)
            holds.append(f.welcome);
        // The settling read, 2 s after the cut: the copy has not committed yet.
        std::optional<QUuid> local;
        std::optional<SendRequest> request;
        sendMissedByItsSettlingRead(f, cid, holds, local, request);
        if (QTest::currentTestFailed())
            return;
        const Message copy = storedFor(*request, at(1010.05));
        if (retriedFirst) {
            f.engine->retrySendMessage(*local);
            settle();
            QCOMPARE(f.host.conversations.sendRequests.size(), 2);
        }

        f.clock.advance(lag - 2s);
        holds.append(copy);
        if (path == u"stream") {
            f.apply({ ConversationEvent::messageCreated(copy) });
        } else if (firstPage) {
            f.engine->hydrateConversationMessagesIfNeeded(cid);
            settle();
            QCOMPARE(f.host.conversations.pages.waiting(), 1);
            f.host.conversations.pages.open(MessagePage(holds, false));
        } else {
            reinstall(f, holds);
        }
        settle();
        QVERIFY(f.engine->messages(cid)->contains(copy.id()));
        if (retriedFirst) {
            const SendRequest again = f.host.conversations.sendRequests.at(1);
            const Message second = storedFor(again, at(1012.2));
            f.host.conversations.sends.open(second);
            settle();
            QVERIFY(f.engine->messages(cid)->contains(second.id()));
            QCOMPARE(deliveryStateOf(*f.engine, second.id()), MessageDeliveryState::delivered());
        } else {
            QCOMPARE(deliveryStateOf(*f.engine, copy.id()), MessageDeliveryState::delivered());
        }
        QVERIFY(f.engine->messages(cid)->contains(copy.id()));
        QVERIFY(!f.engine->messages(cid)->contains(*local));
        QVERIFY(!f.engine->pendingMessageSends().contains(*local));
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), retriedFirst ? 2 : 1);
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
    }

    // "a"'s copy, committed late, is first seen a minute and a half after the read that missed it,
    // while the engine knows the backend's clock only from times over a quarter of an hour old: as
    // far as they tell, the copy was stored more than `lateCommitWindow` after that read, and the row
    // stays failed beside it. A teammate's message in another conversation then tells the backend's
    // clock as it is: the copy was stamped before the read, and it ends the send.
    void aLateCopySeenLongAfterItsReadEndsTheSendOnceANewerTimeIsKnown()
    {
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        std::optional<QUuid> local;
        std::optional<SendRequest> request;
        sendMissedByItsSettlingRead(f, cid, { f.welcome }, local, request);
        if (QTest::currentTestFailed())
            return;

        f.clock.advance(88s);
        const Message copy = storedFor(*request, at(1010.05));
        f.apply({ ConversationEvent::messageCreated(copy) });
        settle();
        QVERIFY(f.engine->messages(cid)->contains(copy.id()));
        QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed));
        QCOMPARE(deliveryStateOf(*f.engine, copy.id()), std::nullopt);

        f.apply(
            { ConversationEvent::messageCreated(message(f.random.id(), 1100.2, std::nullopt, QUuid::createUuid())) });
        settle();
        QVERIFY(!f.engine->messages(cid)->contains(*local));
        QVERIFY(!f.engine->pendingMessageSends().contains(*local));
        QCOMPARE(deliveryStateOf(*f.engine, copy.id()), MessageDeliveryState::delivered());
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
    }

    // An own message already stored is not the copy of a write made after the backend gave its
    // creation time. "random"'s newest message is the user's own "ok" of 100 s before start-up; its
    // page is not loaded. Five seconds after start-up the user sends "ok" there, offline: the write's
    // timer ends it and the settling read fails. The network comes back and the first page brings
    // the earlier "ok". As far as the backend's times tell, it was stored within the margin before
    // the write; but the backend gave its creation time before the write went out (as the
    // conversation's last activity, in a page, or on the stream, before a reload that kept it in
    // view), so it is a message of its own, and the row offers Retry. A message whose time was
    // never given is taken within the margin, as before; and a last activity the engine set itself
    // from the local row refuses nothing. A busy channel meanwhile (more times given than the engine
    // keeps without looking) makes the engine forget the times no write is judged by, not this one.
    void anOwnMessageStoredBeforeTheWriteIsNotItsCopy_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("busySince"); // teammates' messages in #general after the write
        QTest::addColumn<bool>("isTheCopy");
        QTest::newRow("the conversation's last activity, at start-up") << QStringLiteral("last activity") << 0 << false;
        QTest::newRow("the conversation's last activity, at start-up, a busy channel since")
            << QStringLiteral("last activity") << 600 << false;
        QTest::newRow("the conversation's last activity, on the stream")
            << QStringLiteral("conversation update") << 0 << false;
        QTest::newRow("in a page, before a reload") << QStringLiteral("page") << 0 << false;
        QTest::newRow("on the stream, before a reload") << QStringLiteral("stream") << 0 << false;
        QTest::newRow("never given: the margin's window") << QStringLiteral("never") << 0 << true;
        QTest::newRow("the copy stamped at the local row's time, the last activity it set")
            << QStringLiteral("local row") << 0 << true;
    }
    void anOwnMessageStoredBeforeTheWriteIsNotItsCopy()
    {
        QFETCH(QString, given);
        QFETCH(int, busySince);
        QFETCH(bool, isTheCopy);
        ChatEngineFixture f;
        const QUuid cid = f.random.id();
        const Message earlier(QUuid::createUuid(), cid, *f.host.userID, QStringLiteral("ok"), at(900), 0, false, {},
            std::nullopt, std::nullopt, {});
        // A teammate's message after it, whose time the conversation list carries where the earlier
        // "ok"'s is to come from elsewhere.
        const Message teammate = message(cid, 901, std::nullopt, QUuid::createUuid());
        QList<Message> holds { earlier };
        const auto startUp = [&](Timestamp randomActivity) {
            ChatWorkspaceSnapshot snapshot;
            snapshot.workspaceID = f.workspace;
            Conversation random = f.random;
            random.lastActivityAt = randomActivity;
            snapshot.conversations = { f.general, random };
            snapshot.messagesByConversation.insert(f.general.id(), { f.welcome });
            f.engine->installWorkspace(snapshot);
        };
        if (given == u"last activity") {
            startUp(earlier.createdAt);
        } else if (given == u"conversation update") {
            Conversation random = f.random;
            random.lastActivityAt = earlier.createdAt;
            f.apply({ ConversationEvent::conversationUpserted(random) });
            // The update asks for the conversation's first page, offline: it stays unloaded.
            settle();
            QCOMPARE(f.host.conversations.pages.waiting(), 1);
            f.host.conversations.pages.fail(std::make_exception_ptr(std::runtime_error("offline")));
            settle();
        } else if (given == u"page" || given == u"stream") {
            holds.append(teammate);
            if (given == u"page") {
                f.engine->hydrateConversationMessagesIfNeeded(cid);
                settle();
                f.host.conversations.pages.open(MessagePage(holds, false));
            } else {
                f.apply({ ConversationEvent::messageCreated(earlier), ConversationEvent::messageCreated(teammate) });
            }
            settle();
            QVERIFY(f.engine->messages(cid)->contains(earlier.id()));
            startUp(teammate.createdAt);
            // The reload keeps what showed since its floor, which reaches back further than the
            // margin: the earlier "ok" stays in view, though its page was not read again.
            QVERIFY(f.engine->messages(cid)->contains(earlier.id()));
        }

        f.clock.advance(5s);
        f.host.selectedConversation = cid;
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        const Timestamp rowTime = f.engine->messages(cid)->find(*local)->createdAt;
        QList<ConversationEvent> busy;
        for (int posted = 0; posted < busySince; ++posted) {
            busy.append(ConversationEvent::messageCreated(
                message(f.general.id(), 1005 + posted * 1e-3, std::nullopt, QUuid::createUuid())));
        }
        if (!busy.isEmpty())
            f.apply(busy);
        f.clock.advance(20s);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.conversations.pages.waiting(), 1);
        f.host.conversations.pages.fail(std::make_exception_ptr(std::runtime_error("offline")));
        settle();

        // The network is back; the user opens "random", and every read finds what the backend holds.
        const Message candidate = given == u"local row" ? storedFor(request, rowTime) : earlier;
        if (given == u"local row")
            holds = { candidate };
        f.host.conversations.answersPages
            = [&](const PageRequest &asked) { return std::optional(newestPageOf(holds, asked)); };
        f.engine->hydrateConversationMessagesIfNeeded(cid);
        settle();
        f.clock.advance(4s);
        settle();
        checkWhetherItEndedTheSend(f, cid, *local, candidate, isTheCopy);
        if (QTest::currentTestFailed() || isTheCopy)
            return;
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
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
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("reached");
        // The socket joined again and its catch-up found nothing missed: no message comes, only the
        // word that the stream is in touch.
        QTest::newRow("the change stream is in touch again") << QStringLiteral("in touch") << true;
        // Any request of any service the backend answers with a success status (a read mark, a
        // task call, an upload), as the live client core tells.
        QTest::newRow("another request is answered") << QStringLiteral("answered") << true;
        // A stream that lives while the backend refuses reads brings its events all the same: they
        // are no answer to anything.
        QTest::newRow("a teammate's message on the stream") << QStringLiteral("teammate") << false;
        QTest::newRow("a teammate types") << QStringLiteral("typing") << false;
    }

    // Settling reads that failed as often as they may wait for the backend, and go on once it is
    // reached again, no sooner than their back-off says: then a read that holds no copy rules the
    // attempt out, and an alike message stored past the late-commit window after that read is a
    // message of its own.
    void failedSettlingReadsGoOnOnceTheBackendIsReached()
    {
        QFETCH(QString, word);
        QFETCH(bool, reached);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        std::optional<QUuid> local;
        qsizetype before = 0;
        sendThroughFailedSettlingReads(f, local, before);
        if (QTest::currentTestFailed())
            return;
        f.clock.advance(1h);
        settle();
        const qsizetype failed = before + ChatEngine::settlingReadFailureLimit;
        QCOMPARE(f.host.conversations.pageRequests.size(), failed);

        const Message teammate(QUuid::createUuid(), cid, QUuid::createUuid(), QStringLiteral("back"), f.clock.now(), 0,
            false, {}, std::nullopt, std::nullopt, {});
        if (word == u"in touch")
            f.apply({ ConversationEvent::caughtUp() });
        else if (word == u"answered")
            f.host.reachability.noteReached();
        else if (word == u"teammate")
            f.apply({ ConversationEvent::messageCreated(teammate) });
        else
            f.apply({ ConversationEvent::typingStateChanged(cid, teammate.authorID(), true, std::nullopt) });
        settle();
        const std::chrono::microseconds wait = ChatEngine::settlingReadWait(ChatEngine::settlingReadFailureLimit);
        QCOMPARE(wait, std::chrono::microseconds(2min));
        f.clock.advance(wait - 1us);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), failed);
        f.clock.advance(1us);
        settle();
        if (!reached) {
            f.clock.advance(1h);
            settle();
            QCOMPARE(f.host.conversations.pageRequests.size(), failed);
            QCOMPARE(f.clock.pendingSleeperCount(), 0);
            QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
            return;
        }
        QCOMPARE(f.host.conversations.pageRequests.size(), failed + 1);
        f.host.conversations.pages.open(MessagePage({ f.welcome }, false));
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        f.clock.advance(ChatEngine::lateCommitWindow + 1s);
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

    // The backend refuses every read for hours while the change stream lives, bringing a teammate's
    // typing every ten seconds. However often the backend is reached meanwhile (here the user's
    // other calls are answered every ten seconds too), the settling reads of the timed-out send's
    // conversation that fail stay within their bound: six in the first 122 s, eleven in the first
    // hour, four in each hour after it. With nothing answered they stop at six. The first answered
    // read settles the send.
    void failedReadsStayWithinTheirBoundWhileTheStreamLives_data()
    {
        QTest::addColumn<bool>("othersAnswered");
        QTest::newRow("other calls answered") << true;
        QTest::newRow("nothing answered") << false;
    }
    void failedReadsStayWithinTheirBoundWhileTheStreamLives()
    {
        QFETCH(bool, othersAnswered);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        const QUuid teammate = QUuid::createUuid();
        f.select(f.general);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        f.host.selectedConversation.reset();
        settle();
        f.clock.advance(20s);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));
        // Each read is refused as it goes out; time runs from one timer to the next, a tick of the
        // stream every ten seconds.
        const Timestamp ended = f.clock.now();
        QList<std::chrono::microseconds> failures; // since the send ended
        Timestamp nextTick = ended + 10s;
        while (f.clock.now() < ended + 3h) {
            const std::optional<Timestamp> wake = f.clock.nextWakeTime();
            f.clock.advance((wake && *wake < nextTick ? *wake : nextTick) - f.clock.now());
            settle();
            if (f.clock.now() == nextTick) {
                f.apply({ ConversationEvent::typingStateChanged(cid, teammate, true, std::nullopt) });
                if (othersAnswered)
                    f.host.reachability.noteReached();
                nextTick = nextTick + 10s;
                settle();
            }
            while (f.host.conversations.pages.waiting() > 0) {
                f.host.conversations.pages.fail(liveSendFailure(QStringLiteral("503")));
                failures.append(f.clock.now() - ended);
                settle();
            }
        }
        const auto failedWithin = [&](std::chrono::microseconds span) {
            return qsizetype(std::count_if(failures.cbegin(), failures.cend(), [&](auto at) { return at <= span; }));
        };
        QCOMPARE(failedWithin(122s), qsizetype(ChatEngine::settlingReadFailureLimit));
        if (!othersAnswered) {
            QCOMPARE(failures.size(), qsizetype(ChatEngine::settlingReadFailureLimit));
        } else {
            QVERIFY2(failedWithin(1h) <= 11, qPrintable(QString::number(failedWithin(1h))));
            QVERIFY2(failedWithin(2h) - failedWithin(1h) <= 4, qPrintable(QString::number(failedWithin(2h))));
            QVERIFY2(failedWithin(3h) - failedWithin(2h) <= 4, qPrintable(QString::number(failedWithin(3h))));
            QVERIFY(failedWithin(3h) > failedWithin(2h)); // still tried, a few times an hour
        }
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::failed(timedOut));

        // The backend answers reads again: the next read rules the attempt out, and its back-off
        // starts over.
        f.host.conversations.answersPages
            = [&](const PageRequest &asked) { return std::optional(newestPageOf({ f.welcome }, asked)); };
        f.apply({ ConversationEvent::caughtUp() });
        settle();
        f.clock.advance(ChatEngine::settlingReadLongestWait);
        settle();
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
    }

    // Retry while the attempt may have been stored: the row shows as sending and a read of the
    // conversation decides before anything is written. It goes out the settling read's usual wait
    // after the attempt ended, or at once when that has passed, also while the settling reads wait
    // for the backend after failing as often as they may. A read that fails leaves the row failed
    // with nothing written; one that holds no copy lets the Retry write, once.
    void aRetryReadsBeforeItWrites_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("readFails");
        for (const char *when : { "right after the attempt ended", "while reads back off", "while reads wait" }) {
            QTest::addRow("%s, the read holds no copy", when) << QString::fromUtf8(when) << false;
            QTest::addRow("%s, the read fails", when) << QString::fromUtf8(when) << true;
        }
    }
    void aRetryReadsBeforeItWrites()
    {
        QFETCH(QString, when);
        QFETCH(bool, readFails);
        ChatEngineFixture f;
        std::optional<QUuid> local;
        qsizetype before = 0;
        if (when == u"while reads wait") {
            sendThroughFailedSettlingReads(f, local, before);
            if (QTest::currentTestFailed())
                return;
            f.clock.advance(10min);
            settle();
        } else {
            f.select(f.general);
            local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
            settle();
            f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("connection reset")));
            settle();
            if (when == u"while reads back off") {
                f.clock.advance(2s);
                settle();
                f.host.conversations.pages.fail(liveSendFailure(QStringLiteral("503")));
                settle();
                f.clock.advance(1s); // the next read is 4 s after this failure
                settle();
            }
        }
        QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed));
        const qsizetype reads = f.host.conversations.pageRequests.size();
        const MessageDeliveryState failed = *deliveryStateOf(*f.engine, *local);

        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::sending());
        if (when == u"right after the attempt ended") {
            // Not sooner than the settling read's usual wait after the attempt ended.
            f.clock.advance(2s - 1us);
            settle();
            QCOMPARE(f.host.conversations.pageRequests.size(), reads);
            f.clock.advance(1us);
            settle();
        }
        QCOMPARE(f.host.conversations.pageRequests.size(), reads + 1);
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::sending());
        if (readFails) {
            f.host.conversations.pages.fail(liveSendFailure(QStringLiteral("503")));
            settle();
            QCOMPARE(deliveryStateOf(*f.engine, *local), failed);
            QCOMPARE(f.host.conversations.sendRequests.size(), 1);
            QVERIFY(f.engine->pendingMessageSends().contains(*local));
            return;
        }
        f.host.conversations.pages.open(MessagePage({ f.welcome }, false));
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
        QCOMPARE(deliveryStateOf(*f.engine, *local), MessageDeliveryState::sending());
    }

    // The engine learned the backend's clock; then this machine's wall clock is set, forward or
    // back, by seconds or hours. A send's copy stored half a second later, whose answer is lost,
    // still ends the send; and a row held back for a message that may be its copy still shows
    // Retry once its hold-back has run out, by the time that passed, not by the wall clock.
    void aStepOfTheWallClockChangesNothing_data()
    {
        QTest::addColumn<std::chrono::microseconds>("step");
        QTest::newRow("5 s forward") << std::chrono::microseconds(5s);
        QTest::newRow("2 h forward") << std::chrono::microseconds(2h);
        QTest::newRow("5 s back") << std::chrono::microseconds(-5s);
        QTest::newRow("2 h back") << std::chrono::microseconds(-2h);
    }
    void aStepOfTheWallClockChangesNothing()
    {
        QFETCH(std::chrono::microseconds, step);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        // The backend's clock as the teammate's message tells it: ours when it was posted, before the
        // wall clock was set.
        const Timestamp backendNow = f.clock.now();
        f.apply({ ConversationEvent::messageCreated(message(cid, 1000, std::nullopt, QUuid::createUuid())) });
        f.clock.stepWallClock(step);

        f.select(f.general);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("connection reset")));
        settle();
        const Message copy = storedFor(request, backendNow + 500ms);
        f.apply({ ConversationEvent::messageCreated(copy) });
        QVERIFY(!f.engine->messages(cid)->contains(*local));
        QCOMPARE(deliveryStateOf(*f.engine, copy.id()), MessageDeliveryState::delivered());

        // A send with a file times out; a message that may be its copy comes while its files
        // cannot be read: the row is held back for the hold-back and no longer, whichever way the
        // wall clock is set meanwhile.
        const QList<PendingComposerAttachmentDraft> files { staged(dir, QStringLiteral("a.txt"), "aaa") };
        const auto withFile = f.engine->sendComposedMessage(QStringLiteral("report"), files, {});
        f.host.selectedConversation.reset();
        settle();
        const SendRequest fileRequest = f.host.conversations.sendRequests.at(1);
        f.clock.advance(20s);
        settle();
        Message bare = storedFor(fileRequest, backendNow + 21s);
        bare.attachments.clear();
        bare.decorationsKnown = false;
        f.apply({ ConversationEvent::messageCreated(bare) });
        settle();
        QVERIFY(isShownAs(*f.engine, *withFile, MessageDeliveryState::Kind::sending));
        f.clock.stepWallClock(-step);
        const auto answerReads = [&] {
            while (f.host.conversations.messageReads.waiting() > 0) {
                f.host.conversations.messageReads.open(bare);
                settle();
            }
            while (f.host.conversations.pages.waiting() > 0) {
                f.host.conversations.pages.open(MessagePage({ f.welcome, copy, bare }, false));
                settle();
            }
        };
        f.clock.advance(ChatEngineDurations {}.copyHoldBack - 1s);
        settle();
        answerReads();
        QVERIFY(isShownAs(*f.engine, *withFile, MessageDeliveryState::Kind::sending));
        f.clock.advance(1s);
        settle();
        answerReads();
        QCOMPARE(deliveryStateOf(*f.engine, *withFile), MessageDeliveryState::failed(timedOut));
    }

    // A settling read rules on an attempt only when it began the settling read's usual wait after that
    // attempt ended, whichever send's read it is: "b"'s write is cut a moment before a read of
    // #general goes out for "a", and the backend commits "b" a second after the cut. The read holds
    // no copy of "b" yet, and rules nothing of it: "b"'s copy still ends it, and "b"'s own Retry
    // writes only once a read that waited for it has ruled it out.
    void aReadRulesOnlyOnTheAttemptsItWaitedFor_data()
    {
        QTest::addColumn<QString>("readFor");
        QTest::newRow("a's own first read, 0.1 s after b's cut") << QStringLiteral("a's own read");
        QTest::newRow("a's Retry pulls a's read forward, 0.1 s after b's cut") << QStringLiteral("a's Retry");
        QTest::newRow("b's Retry pressed too, a's read due sooner") << QStringLiteral("both Retries");
    }
    void aReadRulesOnlyOnTheAttemptsItWaitedFor()
    {
        QFETCH(QString, readFor);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.select(f.general);
        const auto a = f.engine->sendComposedMessage(QStringLiteral("a"), {}, {});
        settle();
        f.host.conversations.sends.failCall(0, liveSendFailure(QStringLiteral("connection reset")));
        settle();
        const qsizetype readsBefore = f.host.conversations.pageRequests.size();
        if (readFor == u"a's own read") {
            f.clock.advance(1s);
        } else {
            // "a"'s reads fail at 2 and 6 s; the next would be due at 14 s.
            for (const auto wait : { 2s, 4s }) {
                f.clock.advance(wait);
                settle();
                f.host.conversations.pages.fail(liveSendFailure(QStringLiteral("503")));
                settle();
            }
            f.clock.advance(4s - 900ms);
        }
        settle();
        const auto b = f.engine->sendComposedMessage(QStringLiteral("b"), {}, {});
        settle();
        f.clock.advance(900ms);
        settle();
        f.host.conversations.sends.failCall(1, liveSendFailure(QStringLiteral("connection reset")));
        settle();
        const Timestamp bEnded = f.clock.now();
        if (readFor == u"both Retries") {
            f.clock.advance(50ms);
            settle();
            f.engine->retrySendMessage(*b);
            settle();
            f.clock.advance(50ms);
        } else {
            f.clock.advance(100ms);
        }
        settle();
        if (readFor != u"a's own read") {
            f.engine->retrySendMessage(*a);
            settle();
        }
        // The read for "a" is out 0.1 s after "b"'s cut, and holds neither send's copy.
        QCOMPARE(f.host.conversations.pageRequests.size(), readsBefore + (readFor == u"a's own read" ? 1 : 3));
        f.host.conversations.pages.open(MessagePage({ f.welcome }, false));
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), readFor == u"a's own read" ? 2 : 3);
        for (const SendRequest &request : std::as_const(f.host.conversations.sendRequests).mid(2))
            QCOMPARE(request.draft.body, QStringLiteral("a"));
        const SendRequest bWrite = f.host.conversations.sendRequests.at(1);
        const Message bCopy(QUuid::createUuid(), cid, bWrite.authorID, bWrite.draft.body, bEnded + 1s, 0, false, {},
            std::nullopt, std::nullopt, {});
        if (readFor != u"both Retries") {
            f.clock.advance(900ms);
            settle();
            f.apply({ ConversationEvent::messageCreated(bCopy) });
        } else {
            // "b"'s Retry reads no sooner than its own wait after its cut, and writes nothing before.
            QVERIFY(isShownAs(*f.engine, *b, MessageDeliveryState::Kind::sending));
            const qsizetype reads = f.host.conversations.pageRequests.size();
            f.clock.advance(bEnded + 2s - f.clock.now() - 1us);
            settle();
            QCOMPARE(f.host.conversations.pageRequests.size(), reads);
            f.clock.advance(1us);
            settle();
            QCOMPARE(f.host.conversations.pageRequests.size(), reads + 1);
            f.host.conversations.pages.open(MessagePage({ f.welcome, bCopy }, false));
            settle();
        }
        QVERIFY(!f.engine->messages(cid)->contains(*b));
        QVERIFY(!f.engine->pendingMessageSends().contains(*b));
        QCOMPARE(deliveryStateOf(*f.engine, bCopy.id()), MessageDeliveryState::delivered());
        QCOMPARE(f.host.conversations.sendRequests.size(), readFor == u"a's own read" ? 2 : 3);
    }

    // The backend's clock is learned from the times it gives, so that no step of it refuses the
    // send's own copy: "ok"'s answer is lost, and an own "ok" comes on the stream, stored by the
    // backend at `storedAt` from the write on its clock (set back by `setBack` since the times before).
    // It is the copy unless it was stored before the write by more than the margin the learned bound
    // keeps, as far as the backend's times tell: a time far ahead of the rest counts only once
    // another confirms it, and a write's answer given after a set-back brings the bound down.
    void theBackendsClockIsLearnedFromItsTimes_data()
    {
        QTest::addColumn<QList<int>>("givenBefore"); // seconds from then of the times given before
        QTest::addColumn<int>("setBack"); // seconds the backend's clock was set back since
        QTest::addColumn<bool>("answeredSince"); // a write's answer given after the set-back
        QTest::addColumn<double>("storedAt"); // seconds from the write, on the backend's clock
        QTest::addColumn<bool>("isTheCopy");
        QTest::newRow("set back 5 s between two answers") << QList<int> { 0 } << 5 << false << 0.5 << true;
        QTest::newRow("one time 2 h ahead of the rest") << QList<int> { 0, 7200 } << 0 << false << 0.5 << true;
        QTest::newRow("a time 2 h ahead, confirmed by another")
            << QList<int> { 0, 7200, 7201 } << 0 << false << 0.5 << false;
        QTest::newRow("set back 5 min, a write answered since") << QList<int> { 0 } << 300 << true << 0.5 << true;
        QTest::newRow("stored 11 s before the write") << QList<int> { 0 } << 0 << false << -11.0 << false;
        QTest::newRow("stored 9 s before the write, within the margin")
            << QList<int> { 0 } << 0 << false << -9.0 << true;
    }
    void theBackendsClockIsLearnedFromItsTimes()
    {
        QFETCH(QList<int>, givenBefore);
        QFETCH(int, setBack);
        QFETCH(bool, answeredSince);
        QFETCH(double, storedAt);
        QFETCH(bool, isTheCopy);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        const QUuid teammate = QUuid::createUuid();
        // The backend's clock reads as ours, until it is set back.
        for (const int given : std::as_const(givenBefore))
            f.apply({ ConversationEvent::messageCreated(message(cid, 1000 + given, std::nullopt, teammate)) });
        f.clock.advance(1s);
        f.select(f.general);
        if (answeredSince) {
            f.engine->sendComposedMessage(QStringLiteral("one"), {}, {});
            settle();
            const SendRequest one = f.host.conversations.sendRequests.last();
            f.host.conversations.sends.open(Message(QUuid::createUuid(), cid, one.authorID, one.draft.body,
                at(1001 - setBack), 0, false, {}, std::nullopt, std::nullopt, {}));
            settle();
        }
        f.clock.advance(1s);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.last();
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("connection reset")));
        settle();
        const Message own = storedFor(request, at(1002 - setBack + storedAt));
        f.apply({ ConversationEvent::messageCreated(own) });
        settle();
        QCOMPARE(f.engine->pendingMessageSends().contains(*local), !isTheCopy);
        QCOMPARE(f.engine->messages(cid)->contains(*local), !isTheCopy);
        if (isTheCopy)
            QCOMPARE(deliveryStateOf(*f.engine, own.id()), MessageDeliveryState::delivered());
        else
            QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed));
    }

    // The computer sleeps for an hour. A write out as it fell asleep has been out for the whole sleep
    // when it wakes: its timer has run out, and the read of where its copy would be goes out the
    // settling read's usual wait after waking. And a write made on waking, before any time of the
    // backend's is seen, is judged by the backend's clock as it ran on meanwhile: the user's "ok"
    // from the phone, stored half an hour before that write, is not its copy.
    void timeAsleepCounts()
    {
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.apply({ ConversationEvent::messageCreated(message(cid, 1000, std::nullopt, QUuid::createUuid())) });
        f.select(f.general);
        const auto asleep = f.engine->sendComposedMessage(QStringLiteral("before"), {}, {});
        settle();
        const qsizetype reads = f.host.conversations.pageRequests.size();

        f.clock.suspend(1h);
        settle();
        QVERIFY(isShownAs(*f.engine, *asleep, MessageDeliveryState::Kind::failed));
        f.clock.advance(2s - 1us);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), reads);
        f.clock.advance(1us);
        settle();
        QCOMPARE(f.host.conversations.pageRequests.size(), reads + 1);

        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.last();
        f.host.conversations.sends.failCall(1, liveSendFailure(QStringLiteral("connection reset")));
        settle();
        const Message phone = storedFor(request, at(1000) + 30min);
        f.apply({ ConversationEvent::messageCreated(phone) });
        settle();
        QVERIFY(f.engine->messages(cid)->contains(*local));
        QVERIFY(isShownAs(*f.engine, *local, MessageDeliveryState::Kind::failed));
        QVERIFY(!deliveryStateOf(*f.engine, phone.id()));
        QVERIFY(f.engine->messages(cid)->contains(phone.id()));
    }

    // A message that carries a file under a storage path one of the attempt's uploads wrote is
    // that attempt's copy, whatever else was changed on another device before it was seen: some of
    // its files removed, its text edited. The same file posted from that device, stored under a path
    // of its own, is not.
    void aCopyIsKnownByAnyOfItsFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("byRead"); // brought by the read after the send ended, not the stream
        QTest::addColumn<bool>("isTheCopy");
        for (const bool byRead : { false, true }) {
            const char *path = byRead ? "read" : "stream";
            QTest::addRow("one of two files removed, by the %s", path) << QStringLiteral("removed") << byRead << true;
            QTest::addRow("a file removed and the text edited, by the %s", path)
                << QStringLiteral("removed and edited") << byRead << true;
            QTest::addRow("the same files from another device, by the %s", path)
                << QStringLiteral("other device") << byRead << false;
        }
    }
    void aCopyIsKnownByAnyOfItsFiles()
    {
        QFETCH(QString, change);
        QFETCH(bool, byRead);
        QFETCH(bool, isTheCopy);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.select(f.general);
        const QList<PendingComposerAttachmentDraft> files { staged(dir, QStringLiteral("a.txt"), "aaa"),
            staged(dir, QStringLiteral("b.txt"), "bbbb") };
        const auto local = f.engine->sendComposedMessage(QStringLiteral("report"), files, {});
        f.host.selectedConversation.reset();
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        QCOMPARE(request.draft.attachments.size(), 2);
        Message seen = storedFor(request, at(1000.5));
        if (change == u"other device") {
            for (MessageAttachment &file : seen.attachments)
                file.storageObjectPath = QStringLiteral("phone/") + QUuid::createUuid().toString();
        } else {
            seen.attachments.removeFirst();
        }
        if (change == u"removed and edited") {
            seen.body = QStringLiteral("report, and the rest later");
            seen.isEdited = true;
        }
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("connection reset")));
        settle();
        if (byRead) {
            f.clock.advance(2s);
            settle();
            f.host.conversations.pages.open(MessagePage({ f.welcome, seen }, false));
        } else {
            f.apply({ ConversationEvent::messageCreated(seen) });
        }
        settle();
        checkWhetherItEndedTheSend(f, cid, *local, seen, isTheCopy);
        if (QTest::currentTestFailed())
            return;
        if (isTheCopy) {
            QCOMPARE(f.host.deletedFiles, files);
            f.engine->retrySendMessage(*local);
            settle();
            QCOMPARE(f.host.conversations.sendRequests.size(), 1);
            return;
        }
        QVERIFY(f.host.deletedFiles.isEmpty());
    }
};

KAVLO_TEST(ChatEngineSendEndsTest)

} // namespace ChatEngineSendEndsSuite
#include "ChatEngineSendEndsTest.moc"
