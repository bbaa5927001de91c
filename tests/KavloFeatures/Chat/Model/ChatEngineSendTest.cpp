#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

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

// Overlapping sends -------------------------------------------------------------------------------

//! A composed message written "body#handle,handle|file:size,file:size"; a leading "^" makes it a
//! reply in the welcome thread. "|a.txt:3" is a message of one three-byte file and no text.
struct Composed {
    bool reply = false;
    QString body;
    QStringList mentions;
    QList<std::pair<QString, qint64>> files;
};

Composed composedFrom(const QString &spec)
{
    Composed composed;
    QString rest = spec;
    if (rest.startsWith(u'^')) {
        composed.reply = true;
        rest.remove(0, 1);
    }
    const QString text = rest.section(u'|', 0, 0);
    composed.body = text.section(u'#', 0, 0);
    composed.mentions = text.section(u'#', 1).split(u',', Qt::SkipEmptyParts);
    for (const QString &file : rest.section(u'|', 1).split(u',', Qt::SkipEmptyParts))
        composed.files.append({ file.section(u':', 0, 0), file.section(u':', 1).toLongLong() });
    return composed;
}

QUuid memberID(const QString &handle)
{
    return QUuid::createUuidV5(QUuid(), handle);
}

PendingComposerAttachmentDraft stagedFileOfSize(const QTemporaryDir &dir, int send, const QString &name, qint64 size)
{
    PendingComposerAttachmentDraft staged
        = writtenFile(dir, QStringLiteral("%1-%2").arg(send).arg(name), QByteArray(size, 'x'));
    staged.fileName = name;
    staged.byteSize = size;
    return staged;
}

// A send's fate: "answered" (stored, its answer and its echo arrive), "refused" (the backend
// answers with an error), "stored, timed out" (stored, but only its echo arrives, the send having
// run out of time), "lost in timeout" (not stored; the send runs out of time). "other" is a message
// another device of the same user posts with the content of a send.
QStringList eventsOf(const QStringList &fates, const QList<int> &others)
{
    QStringList events;
    for (qsizetype send = 0; send < fates.size(); ++send) {
        const QString &fate = fates.at(send);
        if (fate == u"answered")
            events << QStringLiteral("answer %1").arg(send) << QStringLiteral("echo %1").arg(send);
        else if (fate == u"refused")
            events << QStringLiteral("refuse %1").arg(send);
        else if (fate == u"stored, timed out")
            events << QStringLiteral("timeout %1").arg(send) << QStringLiteral("echo %1").arg(send);
        else
            events << QStringLiteral("timeout %1").arg(send);
    }
    for (int send : others)
        events << QStringLiteral("other %1").arg(send);
    return events;
}

QStringList texts(const QList<const char *> &utf8)
{
    QStringList list;
    for (const char *text : utf8)
        list.append(QString::fromUtf8(text));
    return list;
}

int sendOf(const QString &event)
{
    return event.section(u' ', 1).toInt();
}

bool isEnding(const QString &event)
{
    return !event.startsWith(u"echo") && !event.startsWith(u"other");
}

//! Sends start a second apart, so a send runs out of time only once every send started before it
//! has ended: the others' answers or timeouts come first.
bool isPossibleOrder(const QStringList &events)
{
    for (qsizetype at = 0; at < events.size(); ++at) {
        if (!events.at(at).startsWith(u"timeout"))
            continue;
        for (qsizetype later = at + 1; later < events.size(); ++later) {
            if (isEnding(events.at(later)) && sendOf(events.at(later)) < sendOf(events.at(at)))
                return false;
        }
    }
    return true;
}

//! What is wrong with the sends' rows right now, or an empty text. A send still recorded shows its
//! own row (sending or failed) or a stored message standing in for it, never another send's; a
//! send whose record is gone shows its own stored message as delivered; only the files of sends
//! whose message is stored have been deleted.
QString sendRowsProblem(const ChatEngine &engine, const QUuid &conversationID, const QList<QUuid> &locals,
    const QList<Message> &stored, const QList<QList<PendingComposerAttachmentDraft>> &files,
    const QList<PendingComposerAttachmentDraft> &deleted)
{
    const MessageTimeline *timeline = engine.messages(conversationID);
    const QHash<QUuid, MessageDeliveryState> &states = engine.messageDeliveryStates();
    const auto isRecorded = [&](qsizetype send) { return engine.pendingMessageSends().contains(locals.at(send)); };
    qsizetype standInsNeeded = 0;
    QList<PendingComposerAttachmentDraft> deletable;
    for (qsizetype send = 0; send < locals.size(); ++send) {
        if (isRecorded(send)) {
            if (!timeline->contains(locals.at(send))) {
                ++standInsNeeded;
                continue;
            }
            const auto state = states.constFind(locals.at(send));
            if (state == states.cend() || state->kind() == MessageDeliveryState::Kind::delivered)
                return QStringLiteral("send %1 is recorded, but its row is neither sending nor failed").arg(send);
        } else {
            if (timeline->contains(locals.at(send)))
                return QStringLiteral("send %1 has ended, but its local row stays").arg(send);
            const auto state = states.constFind(stored.at(send).id());
            if (!timeline->contains(stored.at(send).id()) || state == states.cend()
                || state->kind() != MessageDeliveryState::Kind::delivered)
                return QStringLiteral("send %1 has ended without showing its stored message delivered").arg(send);
            deletable.append(files.at(send));
        }
    }
    qsizetype standIns = 0;
    for (auto state = states.cbegin(); state != states.cend(); ++state) {
        const qsizetype local = locals.indexOf(state.key());
        qsizetype owner = -1;
        for (qsizetype send = 0; send < stored.size(); ++send) {
            if (stored.at(send).id() == state.key())
                owner = send;
        }
        switch (state->kind()) {
        case MessageDeliveryState::Kind::sending:
            if (local >= 0)
                break;
            ++standIns;
            if (owner >= 0 && (!isRecorded(owner) || timeline->contains(locals.at(owner))))
                return QStringLiteral("the stored message of send %1 stands in for another send").arg(owner);
            break;
        case MessageDeliveryState::Kind::failed:
            if (local < 0)
                return QStringLiteral("a stored message shows as failed");
            break;
        case MessageDeliveryState::Kind::delivered:
            if (owner < 0 || isRecorded(owner))
                return QStringLiteral("a message shows as delivered that no ended send stored");
            break;
        }
    }
    if (standIns != standInsNeeded)
        return QStringLiteral("%1 recorded sends show no row of their own, %2 messages stand in")
            .arg(standInsNeeded)
            .arg(standIns);
    for (const PendingComposerAttachmentDraft &file : deleted) {
        if (!deletable.contains(file))
            return QStringLiteral("the staged file %1 of a send not stored was deleted").arg(file.fileName);
    }
    return {};
}

QStringList sortedIDs(const QList<PendingComposerAttachmentDraft> &files)
{
    QStringList ids;
    for (const PendingComposerAttachmentDraft &file : files)
        ids.append(file.id.toString());
    ids.sort();
    return ids;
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
    // of the message the backend stored, however far the server's clock is off) takes the failed
    // row's place, and Retry is gone with the record. An own message with another body is a message
    // of its own.
    void theTimerDecides_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("answer at 19 s") << QStringLiteral("answer") << true;
        QTest::newRow("no answer") << QStringLiteral("nothing") << false;
        QTest::newRow("answer racing the abort") << QStringLiteral("late answer") << true;
        QTest::newRow("echo at 21 s") << QStringLiteral("echo") << true;
        QTest::newRow("echo, server 30 s behind") << QStringLiteral("echo -30") << true;
        QTest::newRow("echo, server 5 min behind") << QStringLiteral("echo -300") << true;
        QTest::newRow("echo, server 5 min ahead") << QStringLiteral("echo 300") << true;
        QTest::newRow("another own message") << QStringLiteral("unrelated") << false;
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
        const double serverClockAhead = after.startsWith(u"echo ") ? after.section(u' ', 1).toDouble() : 0;
        const Message stored = storedCopy(*f.engine, *local, f.general.id(), 1000.5 + serverClockAhead);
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
                if (after.startsWith(u"echo")) {
                    f.apply({ ConversationEvent::messageCreated(stored) });
                } else if (after == u"unrelated") {
                    const Message other(QUuid::createUuid(), f.general.id(), stored.authorID(), QStringLiteral("pong"),
                        at(1021), 0, false, {}, std::nullopt, std::nullopt, {});
                    f.apply({ ConversationEvent::messageCreated(other) });
                    QVERIFY(f.engine->messages(f.general.id())->contains(other.id()));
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

    // Sends overlap: each ends as one row, its own stored message (delivered) or its failed row
    // with Retry, whichever order the answers, the timeouts and the change stream's copies come
    // in, and whatever the server's clock says. A copy stands in for a send only when it can be
    // that send's alone; a send's own answer, when one comes, decides.
    void overlappingSendsEndAsTheirOwnRows_data()
    {
        QTest::addColumn<QStringList>("composed");
        QTest::addColumn<QStringList>("fates");
        QTest::addColumn<QList<int>>("others");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("serverClockAhead"); // seconds

        struct Scenario {
            const char *name;
            QList<const char *> composed;
            QList<const char *> fates;
            QList<int> others;
        };
        const char *answered = "answered";
        const char *refused = "refused";
        const char *storedTimedOut = "stored, timed out";
        const char *lost = "lost in timeout";
        const QList<Scenario> scenarios {
            { "two bodies", { "one", "two" }, { answered, answered }, {} },
            { "equal bodies", { "same", "same" }, { answered, answered }, {} },
            { "two files", { "|a.txt:3", "|b.txt:4" }, { answered, answered }, {} },
            { "first file times out, stored", { "|a.txt:3", "|b.txt:4" }, { storedTimedOut, answered }, {} },
            { "first file refused", { "|a.txt:3", "|b.txt:4" }, { refused, answered }, {} },
            { "equal files, second refused", { "|a.txt:3", "|a.txt:3" }, { answered, refused }, {} },
            { "same name, other size", { "|a.txt:3", "|a.txt:5" }, { storedTimedOut, answered }, {} },
            { "equal bodies, first lost", { "same", "same" }, { lost, answered }, {} },
            { "equal bodies, second lost", { "same", "same" }, { answered, lost }, {} },
            { "equal bodies, first refused", { "same", "same" }, { refused, answered }, {} },
            { "equal bodies, first stored late", { "same", "same" }, { storedTimedOut, answered }, {} },
            { "equal replies, second stored late", { "^same", "^same" }, { answered, storedTimedOut }, {} },
            { "both stored late", { "one", "two" }, { storedTimedOut, storedTimedOut }, {} },
            { "other mentions", { "hi @ana#ana", "hi @ana" }, { storedTimedOut, answered }, {} },
            { "three equal bodies", { "same", "same", "same" }, { answered, answered, answered }, {} },
            { "three files", { "|a.txt:3", "|b.txt:4", "|a.txt:3" }, { storedTimedOut, answered, refused }, {} },
            { "three, two equal", { "same", "same", "other" }, { lost, answered, storedTimedOut }, {} },
            { "three with text and files", { "look|a.txt:3", "look|a.txt:3,b.txt:4", "look" },
                { answered, storedTimedOut, answered }, {} },
            { "another device, answered", { "hi" }, { answered }, { 0 } },
            { "another device, refused", { "hi" }, { refused }, { 0 } },
            { "another device, two sends", { "hi", "hi" }, { answered, answered }, { 0 } },
        };
        const int offsets[] = { 300, -300, -30, 0 };
        std::size_t row = 0;
        for (const Scenario &scenario : scenarios) {
            const QStringList composed = texts(scenario.composed);
            const QStringList fates = texts(scenario.fates);
            QStringList events = eventsOf(fates, scenario.others);
            std::sort(events.begin(), events.end());
            do {
                if (!isPossibleOrder(events))
                    continue;
                const int offset = offsets[row++ % std::size(offsets)];
                QTest::addRow(
                    "%s: %s; server %+d s", scenario.name, qPrintable(events.join(QStringLiteral(", "))), offset)
                    << composed << fates << scenario.others << events << offset;
            } while (std::next_permutation(events.begin(), events.end()));
        }
    }
    void overlappingSendsEndAsTheirOwnRows()
    {
        QFETCH(QStringList, composed);
        QFETCH(QStringList, fates);
        QFETCH(QList<int>, others);
        QFETCH(QStringList, events);
        QFETCH(int, serverClockAhead);
        const std::chrono::seconds skew(serverClockAhead);
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        const QUuid cid = f.general.id();

        QList<QUuid> locals;
        QList<Timestamp> startedAt;
        QList<QList<PendingComposerAttachmentDraft>> files;
        for (qsizetype send = 0; send < composed.size(); ++send) {
            const Composed message = composedFrom(composed.at(send));
            if (message.reply)
                f.engine->openThread(f.welcome.id());
            else
                f.engine->closeThread();
            QList<PendingComposerAttachmentDraft> staged;
            for (const auto &[name, size] : message.files)
                staged.append(stagedFileOfSize(dir, int(send), name, size));
            QList<QUuid> mentions;
            for (const QString &handle : message.mentions)
                mentions.append(memberID(handle));
            startedAt.append(f.clock.now());
            const auto local = f.engine->sendComposedMessage(message.body, staged, mentions);
            QVERIFY(local);
            locals.append(*local);
            files.append(staged);
            settle();
            f.clock.advance(1s);
        }
        QCOMPARE(f.host.conversations.sendRequests.size(), composed.size());
        // What the backend stores for each send, dated by the server's clock.
        QList<Message> stored;
        for (qsizetype send = 0; send < composed.size(); ++send) {
            const SendRequest &request = f.host.conversations.sendRequests.at(send);
            stored.append(Message(QUuid::createUuid(), cid, request.authorID, request.draft.body,
                startedAt.at(send) + skew + 500ms, 0, false, request.draft.attachments, std::nullopt,
                request.draft.replyToMessageID, request.draft.mentionedUserIDs));
        }
        qsizetype fromOtherDevice = 0;
        for (const QString &event : std::as_const(events)) {
            const int send = sendOf(event);
            if (event.startsWith(u"answer")) {
                f.host.conversations.sends.openCall(send, stored.at(send));
                settle();
            } else if (event.startsWith(u"refuse")) {
                f.host.conversations.sends.failCall(send, backendError(QStringLiteral("Server unavailable.")));
                settle();
            } else if (event.startsWith(u"timeout")) {
                f.clock.advance(startedAt.at(send) + 20s - f.clock.now());
                settle();
            } else if (event.startsWith(u"echo")) {
                f.apply({ ConversationEvent::messageCreated(stored.at(send)) });
            } else {
                const Message &same = stored.at(send);
                QList<MessageAttachment> attachments;
                for (const MessageAttachment &attachment : same.attachments) {
                    attachments.append(
                        MessageAttachment(QUuid::createUuid(), attachment.kind, attachment.name, attachment.caption,
                            attachment.byteSize, attachment.storageBucket, attachment.storageObjectPath));
                }
                f.apply({ ConversationEvent::messageCreated(
                    Message(QUuid::createUuid(), cid, same.authorID(), same.body, f.clock.now() + skew, 0, false,
                        attachments, std::nullopt, same.parentMessageID, same.mentionedUserIDs)) });
                ++fromOtherDevice;
            }
            const QString problem = sendRowsProblem(*f.engine, cid, locals, stored, files, f.host.deletedFiles);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(event, problem)));
        }

        const MessageTimeline *timeline = f.engine->messages(cid);
        QList<PendingComposerAttachmentDraft> storedFiles;
        for (qsizetype send = 0; send < composed.size(); ++send) {
            const bool isStored = fates.at(send) == u"answered" || fates.at(send) == u"stored, timed out";
            QCOMPARE(f.engine->pendingMessageSends().contains(locals.at(send)), !isStored);
            if (isStored) {
                QVERIFY(timeline->contains(stored.at(send).id()));
                QCOMPARE(stateOf(*f.engine, stored.at(send).id()), MessageDeliveryState::Kind::delivered);
                storedFiles.append(files.at(send));
            } else {
                QVERIFY(timeline->contains(locals.at(send)));
                QCOMPARE(stateOf(*f.engine, locals.at(send)), MessageDeliveryState::Kind::failed);
            }
        }
        // Nothing shows twice: the welcome message, one row per send, the other device's messages.
        QCOMPARE(timeline->size(), 1 + composed.size() + fromOtherDevice);
        QCOMPARE(sortedIDs(f.host.deletedFiles), sortedIDs(storedFiles));
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
    }

    // A send that ran out of time may have been stored. Its copy ends it whenever it shows up,
    // while its retry runs too, unless the retry's own answer is another stored message: then
    // both show, each once.
    void aTimedOutSendsCopyEndsIt_data()
    {
        QTest::addColumn<QString>("retry");
        QTest::addColumn<bool>("copyDuringRetry");
        QTest::addColumn<QString>("shows"); // what the send's row ends as
        QTest::newRow("copy, no retry") << QString() << false << QStringLiteral("copy");
        QTest::newRow("copy while the retry runs, retry stored")
            << QStringLiteral("answered") << true << QStringLiteral("retry and copy");
        QTest::newRow("copy while the retry runs, retry refused")
            << QStringLiteral("refused") << true << QStringLiteral("copy");
        QTest::newRow("copy while the retry runs, retry times out")
            << QStringLiteral("timeout") << true << QStringLiteral("copy");
        QTest::newRow("copy after the retry was refused")
            << QStringLiteral("refused") << false << QStringLiteral("copy");
        QTest::newRow("no copy, retry refused") << QStringLiteral("refused") << false << QStringLiteral("failed");
    }
    void aTimedOutSendsCopyEndsIt()
    {
        QFETCH(QString, retry);
        QFETCH(bool, copyDuringRetry);
        QFETCH(QString, shows);
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        const QList<PendingComposerAttachmentDraft> files { stagedFileOfSize(dir, 0, QStringLiteral("a.txt"), 3) };
        const auto local = f.engine->sendComposedMessage(QStringLiteral("report"), files, {});
        settle();
        const SendRequest first = f.host.conversations.sendRequests.at(0);
        const Message copy(QUuid::createUuid(), f.general.id(), first.authorID, first.draft.body, at(700), 0, false,
            first.draft.attachments, std::nullopt, std::nullopt, {});
        f.clock.advance(20s);
        settle();
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);

        const bool copyComes = shows != u"failed";
        if (!retry.isEmpty()) {
            f.engine->retrySendMessage(*local);
            settle();
            QCOMPARE(f.host.conversations.sendRequests.size(), 2);
            if (copyComes && copyDuringRetry)
                f.apply({ ConversationEvent::messageCreated(copy) });
            QVERIFY(f.host.deletedFiles.isEmpty()); // the retry's own answer is still to come
            const SendRequest &second = f.host.conversations.sendRequests.at(1);
            const Message retried(QUuid::createUuid(), f.general.id(), second.authorID, second.draft.body, at(730), 0,
                false, second.draft.attachments, std::nullopt, std::nullopt, {});
            if (retry == u"answered") {
                f.host.conversations.sends.open(retried);
                settle();
                QCOMPARE(stateOf(*f.engine, retried.id()), MessageDeliveryState::Kind::delivered);
                QVERIFY(f.engine->messages(f.general.id())->contains(retried.id()));
            } else if (retry == u"refused") {
                f.host.conversations.sends.fail(backendError(QStringLiteral("Server unavailable.")));
                settle();
            } else {
                f.clock.advance(20s);
                settle();
            }
        }
        if (copyComes && !copyDuringRetry)
            f.apply({ ConversationEvent::messageCreated(copy) });

        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        if (shows == u"failed") {
            QVERIFY(timeline->contains(*local));
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            QVERIFY(f.engine->pendingMessageSends().contains(*local));
            QVERIFY(f.host.deletedFiles.isEmpty());
            QCOMPARE(timeline->size(), 2);
            return;
        }
        QVERIFY(!timeline->contains(*local));
        QVERIFY(f.engine->pendingMessageSends().isEmpty());
        QCOMPARE(f.host.deletedFiles, files);
        QVERIFY(timeline->contains(copy.id()));
        if (shows == u"copy") {
            QCOMPARE(stateOf(*f.engine, copy.id()), MessageDeliveryState::Kind::delivered);
            QCOMPARE(timeline->size(), 2);
        } else {
            // Both attempts were stored: the copy of the first is a message of its own.
            QVERIFY(!f.engine->messageDeliveryStates().contains(copy.id()));
            QCOMPARE(timeline->size(), 3);
        }
        f.engine->retrySendMessage(*local); // no Retry left
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), retry.isEmpty() ? 1 : 2);
    }

    // The change stream can report a message before its files are read; the update that brings
    // them lets the copy end the timed-out send it belongs to.
    void aCopyWhoseFilesComeLaterEndsItsSend()
    {
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        const QList<PendingComposerAttachmentDraft> files { stagedFileOfSize(dir, 0, QStringLiteral("a.txt"), 3) };
        const auto local = f.engine->sendComposedMessage(QString(), files, {});
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        Message copy(QUuid::createUuid(), f.general.id(), request.authorID, QString(), at(1300), 0, false, {},
            std::nullopt, std::nullopt, {});
        f.clock.advance(20s);
        settle();
        f.apply({ ConversationEvent::messageCreated(copy) });
        QVERIFY(f.engine->pendingMessageSends().contains(*local)); // no file yet: not this send's
        QVERIFY(f.host.deletedFiles.isEmpty());
        copy.attachments = request.draft.attachments;
        f.apply({ ConversationEvent::messageUpdated(copy) });
        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        QVERIFY(!timeline->contains(*local));
        QCOMPARE(timeline->size(), 2);
        QCOMPARE(stateOf(*f.engine, copy.id()), MessageDeliveryState::Kind::delivered);
        QCOMPARE(f.host.deletedFiles, files);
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
