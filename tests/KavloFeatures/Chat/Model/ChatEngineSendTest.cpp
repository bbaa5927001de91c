#include "KavloCore/Services/StoredMessageIncompleteError.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"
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

// A send's fate: "answered" (stored, its answer and its copy arrive), "refused" (the backend
// answers with an error), "stored, timed out" (stored, but the send runs out of time: only its copy
// arrives), "lost in timeout" (not stored; the send runs out of time), "stored, <failure>" (stored,
// but the send ends with one of `liveSendFailure`'s failures that leave no answer to read),
// "lost, <failure>" (the same failure, not stored), "refused by the backend" (the live backend's
// refusal). "other" is a message another device of the same user posts with the content of a send.
//
// The copies of stored sends arrive by one path: "stream" (one change-stream echo each), or all at
// once with a "reload" of the workspace, the "first page" of a conversation not loaded before, or
// an "older page".
bool isStoredFate(const QString &fate)
{
    return fate == u"answered" || fate.startsWith(u"stored, ");
}

//! The failure that ends a send with this fate without its timer, or none.
std::optional<QString> failureOf(const QString &fate)
{
    if (fate == u"refused by the backend")
        return QStringLiteral("refused");
    if ((fate.startsWith(u"stored, ") || fate.startsWith(u"lost, ")) && !fate.endsWith(u"timed out"))
        return fate.section(QStringLiteral(", "), 1);
    return std::nullopt;
}

QStringList eventsOf(const QStringList &fates, const QList<int> &others, const QString &path)
{
    const bool streamed = path == u"stream";
    QStringList events;
    for (qsizetype send = 0; send < fates.size(); ++send) {
        const QString &fate = fates.at(send);
        if (fate == u"answered")
            events << QStringLiteral("answer %1").arg(send);
        else if (fate == u"refused")
            events << QStringLiteral("refuse %1").arg(send);
        else if (failureOf(fate))
            events << QStringLiteral("fail %1").arg(send);
        else
            events << QStringLiteral("timeout %1").arg(send);
        if (streamed && isStoredFate(fate))
            events << QStringLiteral("echo %1").arg(send);
    }
    for (int send : others)
        events << QStringLiteral("other %1").arg(send);
    if (!streamed)
        events << path;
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
    return event.startsWith(u"answer") || event.startsWith(u"refuse") || event.startsWith(u"fail")
        || event.startsWith(u"timeout");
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

//! What the checks know of the sends of one table row.
struct Sends {
    QList<QUuid> locals;
    //! What the backend stores (or would store) for each send.
    QList<Message> stored;
    QList<bool> isStored;
    //! Sends composed alike carry the same message: whichever of them a copy ends, the timeline
    //! shows the same. Each send's class is the first send composed like it.
    QList<qsizetype> classes;
    QList<QList<PendingComposerAttachmentDraft>> files;

    [[nodiscard]] qsizetype ownerOf(const QUuid &messageID) const
    {
        for (qsizetype send = 0; send < stored.size(); ++send) {
            if (stored.at(send).id() == messageID)
                return send;
        }
        return -1;
    }
};

//! What is wrong with the sends' rows right now, or an empty text. A send still recorded shows its
//! own row (sending or failed) or a stored message standing in for it, never another send's; a
//! send whose record is gone shows a stored message of its own (or of a send composed alike) as
//! delivered, and only that many sends of a kind end as there are stored; only the files of ended
//! sends have been deleted. After a reload, the delivered marks of earlier sends are gone.
QString sendRowsProblem(const ChatEngine &engine, const QUuid &conversationID, const Sends &sends,
    const QList<PendingComposerAttachmentDraft> &deleted, bool deliveredMarksDropped)
{
    const MessageTimeline *timeline = engine.messages(conversationID);
    const QHash<QUuid, MessageDeliveryState> &states = engine.messageDeliveryStates();
    const auto isRecorded
        = [&](qsizetype send) { return engine.pendingMessageSends().contains(sends.locals.at(send)); };
    qsizetype standInsNeeded = 0;
    QHash<qsizetype, qsizetype> ended;
    QHash<qsizetype, qsizetype> storedOfClass;
    QHash<qsizetype, qsizetype> shownOfClass;
    QList<PendingComposerAttachmentDraft> deletable;
    for (qsizetype send = 0; send < sends.locals.size(); ++send) {
        const qsizetype kind = sends.classes.at(send);
        if (sends.isStored.at(send))
            ++storedOfClass[kind];
        if (timeline->contains(sends.stored.at(send).id()))
            ++shownOfClass[kind];
        if (isRecorded(send)) {
            if (!timeline->contains(sends.locals.at(send))) {
                ++standInsNeeded;
                continue;
            }
            const auto state = states.constFind(sends.locals.at(send));
            if (state == states.cend() || state->kind() == MessageDeliveryState::Kind::delivered)
                return QStringLiteral("send %1 is recorded, but its row is neither sending nor failed").arg(send);
        } else {
            if (timeline->contains(sends.locals.at(send)))
                return QStringLiteral("send %1 has ended, but its local row stays").arg(send);
            ++ended[kind];
            deletable.append(sends.files.at(send));
        }
    }
    qsizetype standIns = 0;
    QHash<qsizetype, qsizetype> delivered;
    for (auto state = states.cbegin(); state != states.cend(); ++state) {
        const qsizetype local = sends.locals.indexOf(state.key());
        const qsizetype owner = sends.ownerOf(state.key());
        switch (state->kind()) {
        case MessageDeliveryState::Kind::sending: {
            if (local >= 0)
                break;
            ++standIns;
            if (owner < 0)
                break;
            bool awaited = false;
            for (qsizetype send = 0; send < sends.locals.size(); ++send) {
                awaited = awaited
                    || (sends.classes.at(send) == sends.classes.at(owner) && isRecorded(send)
                        && !timeline->contains(sends.locals.at(send)));
            }
            if (!awaited)
                return QStringLiteral("the stored message of send %1 stands in for another send").arg(owner);
            break;
        }
        case MessageDeliveryState::Kind::failed:
            if (local < 0)
                return QStringLiteral("a stored message shows as failed");
            break;
        case MessageDeliveryState::Kind::delivered:
            if (owner < 0)
                return QStringLiteral("a message shows as delivered that no send stored");
            ++delivered[sends.classes.at(owner)];
            break;
        }
    }
    if (standIns != standInsNeeded)
        return QStringLiteral("%1 recorded sends show no row of their own, %2 messages stand in")
            .arg(standInsNeeded)
            .arg(standIns);
    for (auto kind = storedOfClass.cbegin(); kind != storedOfClass.cend(); ++kind) {
        const qsizetype endedOfClass = ended.value(kind.key());
        if (endedOfClass > *kind)
            return QStringLiteral("more sends like send %1 ended than were stored").arg(kind.key());
        if (delivered.value(kind.key()) > endedOfClass)
            return QStringLiteral("a message like send %1 shows as delivered for a send still recorded")
                .arg(kind.key());
        if (shownOfClass.value(kind.key()) < endedOfClass
            || (!deliveredMarksDropped && delivered.value(kind.key()) < endedOfClass))
            return QStringLiteral("a send like send %1 has ended without showing a stored message delivered")
                .arg(kind.key());
    }
    for (auto kind = ended.cbegin(); kind != ended.cend(); ++kind) {
        if (!storedOfClass.contains(kind.key()))
            return QStringLiteral("send %1 ended, but nothing like it was stored").arg(kind.key());
    }
    for (const PendingComposerAttachmentDraft &file : deleted) {
        if (!deletable.contains(file))
            return QStringLiteral("the staged file %1 of a send not stored was deleted").arg(file.fileName);
    }
    return {};
}

//! Installs the fixture's workspace again, `general` holding `messages`, with older messages to load
//! before them when `olderToLoad`.
void reinstall(ChatEngineFixture &f, const QList<Message> &messages, bool olderToLoad = false)
{
    ChatWorkspaceSnapshot snapshot;
    snapshot.workspaceID = f.workspace;
    snapshot.conversations = { f.general, f.random };
    snapshot.messagesByConversation.insert(f.general.id(), messages);
    if (olderToLoad) {
        ConversationPaginationState older;
        older.hasOlderMessages = true;
        older.oldestLoadedAt = at(5);
        snapshot.paginationByConversation.insert(f.general.id(), older);
    }
    f.engine->installWorkspace(snapshot);
}

//! Brings `messages` into view by a path other than the change stream: a "reload" of the workspace
//! (whose page of `general` holds them), the "first page" of a conversation, an "older page" (the
//! conversation has one to load), a "single read" of each, or the first "thread page" of the open
//! thread (asked for when it opened).
void bring(ChatEngineFixture &f, const QString &path, const QUuid &conversationID, const QList<Message> &messages)
{
    if (path == u"reload") {
        reinstall(f, messages);
    } else if (path == u"first page") {
        f.engine->mergeFirstPage(conversationID, MessagePage(messages, false));
    } else if (path == u"older page") {
        f.engine->loadOlderMessages(conversationID);
        settle();
        f.host.conversations.pages.open(MessagePage(messages, false));
        settle();
    } else if (path == u"single read") {
        for (const Message &message : messages)
            f.engine->insertLookedUpMessage(message);
    } else if (path == u"thread page") {
        f.host.conversations.threadPages.open(MessagePage(messages, false));
        settle();
    } else {
        throw std::logic_error("no such path");
    }
}

QStringList sortedIDs(const QList<PendingComposerAttachmentDraft> &files)
{
    QStringList ids;
    for (const PendingComposerAttachmentDraft &file : files)
        ids.append(file.id.toString());
    ids.sort();
    return ids;
}

//! A send with a file whose attempt timed out, in the general channel of `f`: in the welcome
//! message's thread for the "thread page" path, with an older page to load for the "older page"
//! path. `bare` is its copy as it comes while its attachments cannot be read.
struct TimedOutFileSend {
    std::optional<QUuid> local;
    SendRequest request;
    QList<PendingComposerAttachmentDraft> files;
    bool inThread = false;
    Message bare;
};

TimedOutFileSend timedOutFileSend(ChatEngineFixture &f, const QTemporaryDir &dir, const QString &path)
{
    f.select(f.general);
    if (path == u"older page")
        reinstall(f, { f.welcome }, true);
    // The thread page is the first page of the thread the reply is sent in.
    const bool inThread = path == u"thread page";
    if (inThread) {
        f.engine->openThread(f.welcome.id());
        settle();
    }
    const QList<PendingComposerAttachmentDraft> files { stagedFileOfSize(dir, 0, QStringLiteral("a.txt"), 3) };
    const std::optional<QUuid> local = f.engine->sendComposedMessage(QStringLiteral("report"), files, {});
    settle();
    const SendRequest request = f.host.conversations.sendRequests.at(0);
    f.clock.advance(20s);
    settle();
    Message bare(QUuid::createUuid(), f.general.id(), request.authorID, request.draft.body, at(1000.5), 0, false, {},
        std::nullopt, request.draft.replyToMessageID, {});
    bare.decorationsKnown = false;
    return TimedOutFileSend { local, request, files, inThread, std::move(bare) };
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

    // The row being sent stands after what the user has seen, whatever this machine's clock says. A
    // teammate posted 30 s before the send, on the backend's clock, which the engine learned from it,
    // while this machine's wall clock is `behind` (2 min slow, or a day): the failed row is the last
    // row of its timeline, and of its thread for a reply, and stays so as the wall clock steps either
    // way. It stands after a message the user sees that a node two hours ahead dated (the clock
    // bound holds that time aside), and no earlier than the backend's time the engine learned from
    // another conversation. The message Retry stores replaces it with the backend's time.
    void theRowBeingSentStandsAfterWhatWasSeen_data()
    {
        QTest::addColumn<std::chrono::microseconds>("behind");
        QTest::addColumn<QString>("teammate"); // where the teammate's message is, and how it is dated
        QTest::newRow("2 min slow") << std::chrono::microseconds(2min) << QStringLiteral("timeline");
        QTest::newRow("a day behind") << std::chrono::microseconds(24h) << QStringLiteral("timeline");
        QTest::newRow("a day behind, a reply in its thread")
            << std::chrono::microseconds(24h) << QStringLiteral("thread");
        QTest::newRow("after a message dated 2 h ahead") << std::chrono::microseconds(0) << QStringLiteral("2 h ahead");
        QTest::newRow("a day behind, the backend's time learned from another conversation")
            << std::chrono::microseconds(24h) << QStringLiteral("another conversation");
    }
    void theRowBeingSentStandsAfterWhatWasSeen()
    {
        QFETCH(std::chrono::microseconds, behind);
        QFETCH(QString, teammate);
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.select(f.general);
        std::optional<QUuid> root;
        if (teammate == u"thread") {
            root = f.welcome.id();
            f.engine->openThread(*root);
            settle();
            f.host.conversations.threadPages.open(MessagePage({}, false));
            settle();
        }
        // The backend's clock reads as ours did before it was set back: 1000 s.
        const Message posted(QUuid::createUuid(), teammate == u"another conversation" ? f.random.id() : cid,
            QUuid::createUuid(), QStringLiteral("from a teammate"), at(teammate == u"2 h ahead" ? 1000 + 7200 : 1000),
            0, false, {}, std::nullopt, root, {});
        f.apply({ ConversationEvent::messageCreated(posted) });
        f.clock.stepWallClock(-behind);
        f.clock.advance(30s);
        const auto local = f.engine->sendComposedMessage(QStringLiteral("ok"), {}, {});
        settle();
        f.host.conversations.sends.fail(liveSendFailure(QStringLiteral("refused")));
        settle();
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
        const Timestamp stamped = f.engine->messages(cid)->find(*local)->createdAt;
        const auto standsLast = [&] {
            const MessageTimeline *timeline = f.engine->messages(cid);
            const MessageTimeline *thread = root ? f.engine->threadMessages(*root) : nullptr;
            return timeline->last().id() == *local && (!root || (thread && thread->last().id() == *local))
                && timeline->find(*local)->createdAt == stamped;
        };
        QVERIFY(standsLast());
        QVERIFY(!(stamped < at(1030)));
        for (const std::chrono::microseconds step :
            { std::chrono::microseconds(24h), std::chrono::microseconds(-48h), std::chrono::microseconds(24h) }) {
            f.clock.stepWallClock(step);
            f.clock.advance(1s);
            settle();
            QVERIFY(standsLast());
        }

        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
        const SendRequest again = f.host.conversations.sendRequests.at(1);
        const Message stored(QUuid::createUuid(), cid, again.authorID, again.draft.body, at(1033.5), 0, false, {},
            std::nullopt, again.draft.replyToMessageID, {});
        f.host.conversations.sends.open(stored);
        settle();
        const MessageTimeline *timeline = f.engine->messages(cid);
        QVERIFY(!timeline->contains(*local));
        QCOMPARE(timeline->find(stored.id())->createdAt, at(1033.5));
        QCOMPARE(stateOf(*f.engine, stored.id()), MessageDeliveryState::Kind::delivered);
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
        QList<Message> backendHolds { f.welcome };
        f.host.conversations.answersPages
            = [&](const PageRequest &request) { return std::optional(newestPageOf(backendHolds, request)); };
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
                    backendHolds.append(stored);
                    f.apply({ ConversationEvent::messageCreated(stored) });
                } else if (after == u"unrelated") {
                    const Message other(QUuid::createUuid(), f.general.id(), stored.authorID(), QStringLiteral("pong"),
                        at(1021), 0, false, {}, std::nullopt, std::nullopt, {});
                    backendHolds.append(other);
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
            // A read of the conversation after the send ended finds no copy: the row stays as it is.
            const qsizetype reads = f.host.conversations.pageRequests.size();
            f.clock.advance(1min);
            settle();
            QCOMPARE(f.host.conversations.pageRequests.size(), reads + 1);
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            QVERIFY(f.engine->messages(f.general.id())->contains(*local));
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
    // with Retry, whichever order the answers, the failures, the timeouts and the copies come in,
    // by whichever path the copies come, and whatever the server's clock says. A send that ends
    // without an answer to read (its timer, a lost connection, a cut answer, a gateway's status)
    // may be stored: its copy ends it. A copy stands in for a send only when it can be that send's
    // alone, or when the sends it can be are composed alike and none awaits an answer any more; a
    // send's own answer, when one comes, decides.
    void overlappingSendsEndAsTheirOwnRows_data()
    {
        QTest::addColumn<QStringList>("composed");
        QTest::addColumn<QStringList>("fates");
        QTest::addColumn<QList<int>>("others");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("serverClockAhead"); // seconds

        struct Scenario {
            QString name;
            QStringList composed;
            QStringList fates;
            QList<int> others;
            QString path = QStringLiteral("stream");
        };
        const char *answered = "answered";
        const char *refused = "refused";
        const char *storedTimedOut = "stored, timed out";
        const char *lost = "lost in timeout";
        QList<Scenario> scenarios;
        const auto add
            = [&](const char *name, QList<const char *> composed, QList<const char *> fates, QList<int> others = {}) {
                  scenarios.append(Scenario { QString::fromUtf8(name), texts(composed), texts(fates), others });
              };
        add("two bodies", { "one", "two" }, { answered, answered });
        add("equal bodies", { "same", "same" }, { answered, answered });
        add("two files", { "|a.txt:3", "|b.txt:4" }, { answered, answered });
        add("first file times out, stored", { "|a.txt:3", "|b.txt:4" }, { storedTimedOut, answered });
        add("first file refused", { "|a.txt:3", "|b.txt:4" }, { refused, answered });
        add("equal files, second refused", { "|a.txt:3", "|a.txt:3" }, { answered, refused });
        add("same name, other size", { "|a.txt:3", "|a.txt:5" }, { storedTimedOut, answered });
        add("equal bodies, first lost", { "same", "same" }, { lost, answered });
        add("equal bodies, second lost", { "same", "same" }, { answered, lost });
        add("equal bodies, first refused", { "same", "same" }, { refused, answered });
        add("equal bodies, first stored late", { "same", "same" }, { storedTimedOut, answered });
        add("equal replies, second stored late", { "^same", "^same" }, { answered, storedTimedOut });
        add("both stored late", { "one", "two" }, { storedTimedOut, storedTimedOut });
        add("other mentions", { "hi @ana#ana", "hi @ana" }, { storedTimedOut, answered });
        add("three equal bodies", { "same", "same", "same" }, { answered, answered, answered });
        add("three files", { "|a.txt:3", "|b.txt:4", "|a.txt:3" }, { storedTimedOut, answered, refused });
        add("three, two equal", { "same", "same", "other" }, { lost, answered, storedTimedOut });
        add("three with text and files", { "look|a.txt:3", "look|a.txt:3,b.txt:4", "look" },
            { answered, storedTimedOut, answered });
        // One file sent twice beside a pair that holds it once. The fake upload stores a file under
        // its name, so every a.txt has one storage path: a stored file must pair with one sent file,
        // never with both, or the first send takes the second's copy.
        add("a file twice and a pair holding it", { "look|a.txt:3,a.txt:3", "look|a.txt:3,b.txt:4" },
            { storedTimedOut, storedTimedOut });
        add("another device, answered", { "hi" }, { answered }, { 0 });
        add("another device, refused", { "hi" }, { refused }, { 0 });
        add("another device, two sends", { "hi", "hi" }, { answered, answered }, { 0 });

        // Each way a send can end without an answer to read, stored or not, with text or a file,
        // its copy coming by each path; and the backend's refusal, beside another device's message.
        const QStringList paths { QStringLiteral("stream"), QStringLiteral("reload"), QStringLiteral("first page"),
            QStringLiteral("older page") };
        const QStringList failures { QStringLiteral("timed out"), QStringLiteral("connection reset"),
            QStringLiteral("host unreachable"), QStringLiteral("network lost"), QStringLiteral("cut answer"),
            QStringLiteral("unreadable answer"), QStringLiteral("502"), QStringLiteral("503"), QStringLiteral("504") };
        for (const QString &path : paths) {
            for (const QString &content : { QStringLiteral("ping"), QStringLiteral("|a.txt:3") }) {
                for (const QString &failure : failures) {
                    for (const char *outcome : { "stored", "lost" }) {
                        const QString fate = failure == u"timed out" && QString::fromUtf8(outcome) == u"lost"
                            ? QStringLiteral("lost in timeout")
                            : QString::fromUtf8(outcome) + QStringLiteral(", ") + failure;
                        scenarios.append(
                            Scenario { QStringLiteral("%1 %2").arg(content, fate), { content }, { fate }, {}, path });
                    }
                }
                scenarios.append(Scenario { QStringLiteral("%1 refused by the backend, another device").arg(content),
                    { content }, { QStringLiteral("refused by the backend") }, { 0 }, path });
            }
            // Sends composed alike, each ending without an answer, some stored: whichever copy ends
            // whichever send, each shows once.
            const QList<QStringList> alike { { QStringLiteral("stored, timed out"),
                                                 QStringLiteral("stored, timed out") },
                { QStringLiteral("stored, timed out"), QStringLiteral("lost in timeout") },
                { QStringLiteral("lost in timeout"), QStringLiteral("stored, timed out") },
                { QStringLiteral("stored, connection reset"), QStringLiteral("stored, 503") },
                { QStringLiteral("lost, connection reset"), QStringLiteral("stored, 503") },
                { QStringLiteral("stored, connection reset"), QStringLiteral("lost, 503") },
                { QStringLiteral("lost, cut answer"), QStringLiteral("lost in timeout") } };
            for (const QStringList &fates : alike) {
                for (const QString &content : { QStringLiteral("same"), QStringLiteral("|a.txt:3") }) {
                    scenarios.append(Scenario { QStringLiteral("alike %1: %2").arg(content, fates.join(u"; ")),
                        { content, content }, fates, {}, path });
                }
            }
            // One send alike still awaits its answer: a copy may be its own.
            const QString answer = QStringLiteral("answered");
            for (const QStringList &fates : { QStringList { QStringLiteral("stored, network lost"), answer },
                     QStringList { QStringLiteral("lost, network lost"), answer },
                     QStringList { answer, QStringLiteral("stored, 504") } }) {
                scenarios.append(Scenario { QStringLiteral("alike, one answered: %1").arg(fates.join(u"; ")),
                    { QStringLiteral("same"), QStringLiteral("same") }, fates, {}, path });
            }
        }

        const int offsets[] = { 300, -300, -30, 0 };
        std::size_t row = 0;
        for (const Scenario &scenario : std::as_const(scenarios)) {
            QStringList events = eventsOf(scenario.fates, scenario.others, scenario.path);
            std::sort(events.begin(), events.end());
            const QString via = scenario.path == u"stream" ? QString() : QStringLiteral(" via ") + scenario.path;
            do {
                if (!isPossibleOrder(events))
                    continue;
                const int offset = offsets[row++ % std::size(offsets)];
                QTest::addRow("%s%s: %s; server %+d s", qPrintable(scenario.name), qPrintable(via),
                    qPrintable(events.join(QStringLiteral(", "))), offset)
                    << scenario.composed << scenario.fates << scenario.others << scenario.path << events << offset;
            } while (std::next_permutation(events.begin(), events.end()));
        }
    }
    void overlappingSendsEndAsTheirOwnRows()
    {
        QFETCH(QStringList, composed);
        QFETCH(QStringList, fates);
        QFETCH(QList<int>, others);
        QFETCH(QString, path);
        QFETCH(QStringList, events);
        QFETCH(int, serverClockAhead);
        const std::chrono::seconds skew(serverClockAhead);
        QTemporaryDir dir;
        ChatEngineFixture f;
        // The first page comes for a conversation not loaded before; an older page for one that
        // has older messages to load.
        const Conversation &conversation = path == u"first page" ? f.random : f.general;
        const QUuid cid = conversation.id();
        QList<Message> held; // what the conversation holds besides the sends and other devices
        if (path == u"older page")
            reinstall(f, { f.welcome }, true);
        if (cid == f.general.id())
            held.append(f.welcome);
        f.select(conversation);

        Sends sends;
        QList<Timestamp> startedAt;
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
            sends.locals.append(*local);
            sends.files.append(staged);
            sends.isStored.append(isStoredFate(fates.at(send)));
            sends.classes.append(composed.indexOf(composed.at(send)));
            settle();
            f.clock.advance(1s);
        }
        QCOMPARE(f.host.conversations.sendRequests.size(), composed.size());
        // What the backend stores for each send, dated by the server's clock.
        for (qsizetype send = 0; send < composed.size(); ++send) {
            const SendRequest &request = f.host.conversations.sendRequests.at(send);
            sends.stored.append(Message(QUuid::createUuid(), cid, request.authorID, request.draft.body,
                startedAt.at(send) + skew + 500ms, 0, false, request.draft.attachments, std::nullopt,
                request.draft.replyToMessageID, request.draft.mentionedUserIDs));
        }
        // What the backend holds for the conversation now: what it held, the stored sends, and what
        // other devices posted.
        QList<Message> posted;
        const auto backendHolds = [&] {
            QList<Message> all = held + posted;
            for (qsizetype send = 0; send < composed.size(); ++send) {
                if (sends.isStored.at(send))
                    all.append(sends.stored.at(send));
            }
            std::sort(all.begin(), all.end(), messagePrecedes);
            return all;
        };
        // A read of the newest page, which a send ended without an answer is settled by, finds what
        // the backend holds then.
        f.host.conversations.answersPages = [&](const PageRequest &request) -> std::optional<MessagePage> {
            if (request.before)
                return std::nullopt;
            return newestPageOf(backendHolds(), request);
        };
        bool reloaded = false;
        for (const QString &event : std::as_const(events)) {
            const int send = sendOf(event);
            if (event.startsWith(u"answer")) {
                f.host.conversations.sends.openCall(send, sends.stored.at(send));
                settle();
            } else if (event.startsWith(u"refuse")) {
                f.host.conversations.sends.failCall(send, backendError(QStringLiteral("Server unavailable.")));
                settle();
            } else if (event.startsWith(u"fail")) {
                f.host.conversations.sends.failCall(send, liveSendFailure(*failureOf(fates.at(send))));
                settle();
            } else if (event.startsWith(u"timeout")) {
                f.clock.advance(startedAt.at(send) + 20s - f.clock.now());
                settle();
            } else if (event.startsWith(u"echo")) {
                f.apply({ ConversationEvent::messageCreated(sends.stored.at(send)) });
            } else if (event == path) {
                bring(f, path, cid, backendHolds());
                reloaded = reloaded || path == u"reload";
            } else {
                const Message &same = sends.stored.at(send);
                QList<MessageAttachment> attachments;
                for (const MessageAttachment &attachment : same.attachments) {
                    attachments.append(
                        MessageAttachment(QUuid::createUuid(), attachment.kind, attachment.name, attachment.caption,
                            attachment.byteSize, attachment.storageBucket, attachment.storageObjectPath));
                }
                posted.append(Message(QUuid::createUuid(), cid, same.authorID(), same.body, f.clock.now() + skew, 0,
                    false, attachments, std::nullopt, same.parentMessageID, same.mentionedUserIDs));
                f.apply({ ConversationEvent::messageCreated(posted.last()) });
            }
            const QString problem = sendRowsProblem(*f.engine, cid, sends, f.host.deletedFiles, reloaded);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(event, problem)));
        }

        // The reads that settle the sends ended without an answer, and the ends of their hold-backs:
        // five minutes pass, what each wake-up starts (the read of its own a send gets when the read
        // for another did not wait for it) running before the next.
        const Timestamp until = f.clock.now() + 5min;
        while (const std::optional<Timestamp> next = f.clock.nextWakeTime()) {
            if (until < *next)
                break;
            f.clock.advance(*next - f.clock.now());
            settle();
        }
        f.clock.advance(until - f.clock.now());
        settle();
        const QString problem = sendRowsProblem(*f.engine, cid, sends, f.host.deletedFiles, reloaded);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("in the end: %1").arg(problem)));

        // Each send is its stored message (or one of a send composed alike), or failed with Retry
        // when not stored.
        const MessageTimeline *timeline = f.engine->messages(cid);
        QList<PendingComposerAttachmentDraft> endedFiles;
        QHash<qsizetype, qsizetype> storedOfClass;
        QHash<qsizetype, qsizetype> endedOfClass;
        for (qsizetype send = 0; send < composed.size(); ++send) {
            storedOfClass[sends.classes.at(send)] += sends.isStored.at(send) ? 1 : 0;
            endedOfClass[sends.classes.at(send)] += 0;
            if (!f.engine->pendingMessageSends().contains(sends.locals.at(send))) {
                ++endedOfClass[sends.classes.at(send)];
                endedFiles.append(sends.files.at(send));
                continue;
            }
            QVERIFY(timeline->contains(sends.locals.at(send)));
            QCOMPARE(stateOf(*f.engine, sends.locals.at(send)), MessageDeliveryState::Kind::failed);
        }
        QCOMPARE(endedOfClass, storedOfClass);
        // Nothing shows twice: what the conversation held, one row per send, the other devices'.
        QCOMPARE(timeline->size(), held.size() + composed.size() + posted.size());
        QCOMPARE(sortedIDs(f.host.deletedFiles), sortedIDs(endedFiles));
        QCOMPARE(f.clock.pendingSleeperCount(), 0);
    }

    // A send that ran out of time may have been stored. Its copy ends it whenever it shows up. A
    // Retry pressed meanwhile writes nothing until a read of the conversation has ruled the timed-out
    // attempt out: the row shows as sending while the read, due two seconds after the attempt
    // ended, is out. A copy found first ends the send; a read that fails, or that does not end within
    // the send's timer, leaves the row failed with nothing written (and the copy still ends it when
    // it comes). A copy committed after a read had not held it (late) ends the send too, when it
    // comes after the Retry's write was refused; it shows beside the Retry's message only when that
    // write stored one.
    void aTimedOutSendsCopyEndsIt_data()
    {
        QTest::addColumn<QString>("retryRead"); // what the Retry's read meets; empty: no Retry
        QTest::addColumn<QString>("retryWrite"); // how the Retry's write ends, when it writes
        QTest::addColumn<QString>("shows"); // what the send's row ends as
        QTest::newRow("copy, no retry") << QString() << QString() << QStringLiteral("copy");
        QTest::newRow("copy while the retry reads")
            << QStringLiteral("copy first") << QString() << QStringLiteral("copy");
        QTest::newRow("the retry's read finds the copy")
            << QStringLiteral("copy") << QString() << QStringLiteral("copy");
        QTest::newRow("the retry's read fails, the copy comes later")
            << QStringLiteral("failure") << QString() << QStringLiteral("copy");
        QTest::newRow("the retry's read outlasts the timer, the copy comes later")
            << QStringLiteral("no answer") << QString() << QStringLiteral("copy");
        QTest::newRow("no copy read, retry stored, the copy committed late")
            << QStringLiteral("nothing") << QStringLiteral("answered") << QStringLiteral("retry and copy");
        QTest::newRow("no copy read, retry refused, the copy committed late")
            << QStringLiteral("nothing") << QStringLiteral("refused") << QStringLiteral("copy");
        QTest::newRow("no copy, retry refused")
            << QStringLiteral("nothing") << QStringLiteral("refused") << QStringLiteral("failed");
    }
    void aTimedOutSendsCopyEndsIt()
    {
        QFETCH(QString, retryRead);
        QFETCH(QString, retryWrite);
        QFETCH(QString, shows);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        f.select(f.general);
        const QList<PendingComposerAttachmentDraft> files { stagedFileOfSize(dir, 0, QStringLiteral("a.txt"), 3) };
        const auto local = f.engine->sendComposedMessage(QStringLiteral("report"), files, {});
        settle();
        const SendRequest first = f.host.conversations.sendRequests.at(0);
        const Message copy(QUuid::createUuid(), cid, first.authorID, first.draft.body, at(1000.5), 0, false,
            first.draft.attachments, std::nullopt, std::nullopt, {});
        f.clock.advance(20s);
        settle();
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);

        const bool copyComes = shows != u"failed";
        if (!retryRead.isEmpty()) {
            f.engine->retrySendMessage(*local);
            settle();
            // Sending, and nothing written, while the read it waits for is due and out.
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
            QCOMPARE(f.host.conversations.sendRequests.size(), 1);
            QVERIFY(f.host.uploads.uploads.size() == 1);
            if (retryRead == u"copy first")
                f.apply({ ConversationEvent::messageCreated(copy) });
            f.clock.advance(1s);
            settle();
            QCOMPARE(f.host.conversations.pages.waiting(), 0);
            f.clock.advance(1s);
            settle();
            QCOMPARE(f.host.conversations.pages.waiting(), retryRead == u"copy first" ? 0 : 1);
            QCOMPARE(stateOf(*f.engine, *local),
                retryRead == u"copy first" ? MessageDeliveryState::Kind(-1) : MessageDeliveryState::Kind::sending);
            if (retryRead == u"copy") {
                f.host.conversations.pages.open(MessagePage({ f.welcome, copy }, false));
                settle();
            } else if (retryRead == u"failure") {
                f.host.conversations.pages.fail(std::make_exception_ptr(std::runtime_error("offline")));
                settle();
                QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            } else if (retryRead == u"no answer") {
                f.clock.advance(ChatEngineDurations {}.messageSendTimeout - 1us);
                settle();
                QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
                f.clock.advance(1us);
                settle();
                QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            } else if (retryRead == u"nothing") {
                f.host.conversations.pages.open(MessagePage({ f.welcome }, false));
                settle();
                // The attempt was not stored, as far as any read can tell: the Retry writes now.
                QCOMPARE(f.host.conversations.sendRequests.size(), 2);
                QCOMPARE(f.host.uploads.uploads.size(), 2);
                const SendRequest &second = f.host.conversations.sendRequests.at(1);
                const Message retried(QUuid::createUuid(), cid, second.authorID, second.draft.body, at(1030), 0, false,
                    second.draft.attachments, std::nullopt, std::nullopt, {});
                if (retryWrite == u"answered") {
                    f.host.conversations.sends.open(retried);
                    settle();
                    QCOMPARE(stateOf(*f.engine, retried.id()), MessageDeliveryState::Kind::delivered);
                } else {
                    f.host.conversations.sends.fail(backendError(QStringLiteral("Server unavailable.")));
                    settle();
                    QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
                }
            }
            if (retryRead != u"nothing")
                QCOMPARE(f.host.conversations.sendRequests.size(), 1);
        }
        if (copyComes && retryRead != u"copy first" && retryRead != u"copy")
            f.apply({ ConversationEvent::messageCreated(copy) });

        const MessageTimeline *timeline = f.engine->messages(cid);
        if (shows == u"failed") {
            QVERIFY(timeline->contains(*local));
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            QVERIFY(f.engine->pendingMessageSends().contains(*local));
            QVERIFY(f.host.deletedFiles.isEmpty());
            QCOMPARE(timeline->size(), 2);
            QVERIFY(!f.engine->messageDeliveryStates().contains(copy.id()));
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
            // Both attempts were stored, the first after a read had not held it: its copy is a message
            // of its own.
            QVERIFY(!f.engine->messageDeliveryStates().contains(copy.id()));
            QCOMPARE(timeline->size(), 3);
        }
        f.engine->retrySendMessage(*local); // no Retry left
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), retryWrite.isEmpty() ? 1 : 2);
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

    // A backend without the send procedure stores the message, then its mentions and attachments,
    // one after the other. When the message is stored and the rest is not, the send has stored it:
    // the row becomes the message as stored, its files go, no Retry is offered, and a notice says
    // what was not recorded.
    void aMessageStoredIncompleteShowsAsSent_data()
    {
        QTest::addColumn<bool>("afterTheTimer");
        QTest::newRow("answered in time") << false;
        QTest::newRow("answered as the timer ran out") << true;
    }
    void aMessageStoredIncompleteShowsAsSent()
    {
        QFETCH(bool, afterTheTimer);
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        f.host.conversations.sends.ignoresStop = afterTheTimer;
        const QList<PendingComposerAttachmentDraft> files { stagedFileOfSize(dir, 0, QStringLiteral("a.txt"), 3) };
        const QUuid mentioned = QUuid::createUuid();
        const auto local = f.engine->sendComposedMessage(QStringLiteral("report"), files, { mentioned });
        settle();
        if (afterTheTimer) {
            f.clock.advance(20s);
            settle();
        }
        const Message stored(QUuid::createUuid(), f.general.id(), *f.host.userID, QStringLiteral("report"), at(1000.5),
            0, false, {}, std::nullopt, std::nullopt, { mentioned });
        const QString notice = QStringLiteral("Your message was sent, but its attachments could not be saved.");
        f.host.conversations.sends.fail(std::make_exception_ptr(StoredMessageIncompleteError(stored, notice)));
        settle();

        const MessageTimeline *timeline = f.engine->messages(f.general.id());
        QVERIFY(!timeline->contains(*local));
        QCOMPARE(*timeline->find(stored.id()), stored);
        QCOMPARE(stateOf(*f.engine, stored.id()), MessageDeliveryState::Kind::delivered);
        QVERIFY(f.engine->pendingMessageSends().isEmpty());
        QCOMPARE(f.host.deletedFiles, files);
        QCOMPARE(f.host.toasts.size(), 1);
        QCOMPARE(f.host.toasts.at(0).title, QStringLiteral("Message partly saved"));
        QCOMPARE(f.host.toasts.at(0).detail, notice);
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);
    }

    // A copy whose attachments are still being read cannot yet tell whose it is. Meanwhile the
    // send it may be shows as sending, never failed with Retry beside it (Retry would store the
    // message twice); once they are read the copy ends the send, or the send fails again when
    // they show another message. The read comes as an update, or as the change stream's insert of a
    // message a page brought first.
    void aCopyWhoseAttachmentsAreStillReadHoldsBackRetry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isTheSendsCopy");
        QTest::addColumn<bool>("readByInsert");
        for (const char *path : { "stream", "reload", "first page", "older page", "single read", "thread page" }) {
            for (const bool byInsert : { false, true }) {
                const char *read = byInsert ? "read by the stream's insert" : "read by an update";
                QTest::addRow("%s, the send's copy, %s", path, read) << QString::fromUtf8(path) << true << byInsert;
                QTest::addRow("%s, another message, %s", path, read) << QString::fromUtf8(path) << false << byInsert;
            }
        }
    }
    void aCopyWhoseAttachmentsAreStillReadHoldsBackRetry()
    {
        QFETCH(QString, path);
        QFETCH(bool, isTheSendsCopy);
        QFETCH(bool, readByInsert);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        const auto [local, request, files, inThread, bare] = timedOutFileSend(f, dir, path);
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);

        // The copy, as it comes while its attachments cannot be read.
        if (path == u"stream")
            f.apply({ ConversationEvent::messageCreated(bare) });
        else
            bring(f, path, cid, inThread ? QList<Message> { bare } : QList<Message> { f.welcome, bare });
        const MessageTimeline *timeline = f.engine->messages(cid);
        QVERIFY((inThread ? f.engine->threadMessages(f.welcome.id()) : timeline)->contains(bare.id()));
        QVERIFY(timeline->contains(*local));
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);
        QVERIFY(f.host.deletedFiles.isEmpty());

        // The attachments are read.
        Message read = bare;
        read.decorationsKnown = true;
        read.attachments = isTheSendsCopy
            ? request.draft.attachments
            : QList<MessageAttachment> { MessageAttachment(QUuid::createUuid(), AttachmentKind::document,
                QStringLiteral("b.txt"), QString(), 4, QStringLiteral("message-attachments"), QStringLiteral("b")) };
        f.apply({ readByInsert ? ConversationEvent::messageCreated(read) : ConversationEvent::messageUpdated(read) });
        timeline = f.engine->messages(cid);
        QCOMPARE(*timeline->find(read.id()), read);
        if (isTheSendsCopy) {
            QVERIFY(!timeline->contains(*local));
            QCOMPARE(stateOf(*f.engine, read.id()), MessageDeliveryState::Kind::delivered);
            QCOMPARE(f.host.deletedFiles, files);
            QVERIFY(f.engine->pendingMessageSends().isEmpty());
            return;
        }
        QCOMPARE(*f.engine->messageDeliveryStates().constFind(*local),
            MessageDeliveryState::failed(QStringLiteral("Message send timed out. Check your connection and retry.")));
        QVERIFY(!f.engine->messageDeliveryStates().contains(read.id()));
        QVERIFY(f.host.deletedFiles.isEmpty());
        // The attempt may still have been stored: Retry reads where its copy would be first, and
        // writes once that read holds none.
        f.engine->retrySendMessage(*local);
        settle();
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
        QCOMPARE(f.host.conversations.sendRequests.size(), 1);
        f.clock.advance(2s);
        settle();
        const QList<Message> holds = inThread ? QList<Message> { read } : QList<Message> { f.welcome, read };
        if (inThread)
            f.host.conversations.threadPages.open(MessagePage(holds, false));
        else
            f.host.conversations.pages.open(MessagePage(holds, false));
        settle();
        QCOMPARE(f.host.conversations.sendRequests.size(), 2);
    }

    // A copy whose attachments could not be read, brought by a path the change stream never
    // reports again: the engine reads it again itself, waiting longer after each failed read, until
    // its attachments are known; then the send ends as its copy, or shows Retry when it is not.
    void aCopyWhoseDecorationsStayUnknownIsReadAgain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isTheSendsCopy");
        QTest::addColumn<bool>("firstReadFails");
        for (const char *path : { "reload", "first page", "older page", "single read", "thread page" }) {
            QTest::addRow("%s, the send's copy", path) << QString::fromUtf8(path) << true << false;
            QTest::addRow("%s, another message", path) << QString::fromUtf8(path) << false << false;
        }
        QTest::newRow("first page, the send's copy, a read fails first")
            << QStringLiteral("first page") << true << true;
        QTest::newRow("thread page, another message, a read fails first")
            << QStringLiteral("thread page") << false << true;
    }
    void aCopyWhoseDecorationsStayUnknownIsReadAgain()
    {
        QFETCH(QString, path);
        QFETCH(bool, isTheSendsCopy);
        QFETCH(bool, firstReadFails);
        QTemporaryDir dir;
        ChatEngineFixture f;
        const QUuid cid = f.general.id();
        const auto [local, request, files, inThread, bare] = timedOutFileSend(f, dir, path);

        bring(f, path, cid, inThread ? QList<Message> { bare } : QList<Message> { f.welcome, bare });
        settle();
        QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
        QVERIFY(f.host.conversations.messageReadRequests.isEmpty());

        f.clock.advance(2s);
        settle();
        QCOMPARE(f.host.conversations.messageReadRequests, QList<QUuid> { bare.id() });
        if (firstReadFails) {
            f.host.conversations.messageReads.fail(std::make_exception_ptr(std::runtime_error("offline")));
            settle();
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::sending);
            // The next read waits twice as long.
            f.clock.advance(2s);
            settle();
            QCOMPARE(f.host.conversations.messageReadRequests.size(), 1);
            f.clock.advance(2s);
            settle();
            QCOMPARE(f.host.conversations.messageReadRequests.size(), 2);
        }
        Message read = bare;
        read.decorationsKnown = true;
        read.attachments = isTheSendsCopy
            ? request.draft.attachments
            : QList<MessageAttachment> { MessageAttachment(QUuid::createUuid(), AttachmentKind::document,
                QStringLiteral("b.txt"), QString(), 4, QStringLiteral("message-attachments"), QStringLiteral("b")) };
        f.host.conversations.messageReads.open(read);
        settle();

        const MessageTimeline *timeline = inThread ? f.engine->threadMessages(f.welcome.id()) : f.engine->messages(cid);
        QCOMPARE(*timeline->find(read.id()), read);
        const qsizetype reads = f.host.conversations.messageReadRequests.size();
        if (isTheSendsCopy) {
            QVERIFY(!f.engine->messages(cid)->contains(*local));
            QCOMPARE(stateOf(*f.engine, read.id()), MessageDeliveryState::Kind::delivered);
            QCOMPARE(f.host.deletedFiles, files);
            QVERIFY(f.engine->pendingMessageSends().isEmpty());
        } else {
            QCOMPARE(stateOf(*f.engine, *local), MessageDeliveryState::Kind::failed);
            QVERIFY(f.host.deletedFiles.isEmpty());
        }
        // Known now: nothing is read again.
        f.clock.advance(5min);
        settle();
        QCOMPARE(f.host.conversations.messageReadRequests.size(), reads);
    }

    // A message whose attachments and mentions cannot be read right now (a read failed, or a task's
    // source lookup that reads neither) keeps those it shows, on every path; its text does change.
    // Once read, they are what the backend holds.
    void aMessageKeepsWhatItShowsWhileItsDecorationsAreRead_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : { "edit", "echo", "reload", "first page", "single read", "thread page" })
            QTest::newRow(path) << QString::fromUtf8(path);
    }
    void aMessageKeepsWhatItShowsWhileItsDecorationsAreRead()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        ChatEngineFixture f;
        f.select(f.general);
        const QUuid cid = f.general.id();
        if (path == u"thread page") {
            f.engine->openThread(f.welcome.id());
            settle();
        }
        const QList<PendingComposerAttachmentDraft> files { stagedFileOfSize(dir, 0, QStringLiteral("a.txt"), 3) };
        const QUuid mentioned = QUuid::createUuid();
        f.engine->sendComposedMessage(QStringLiteral("report"), files, { mentioned });
        settle();
        const SendRequest request = f.host.conversations.sendRequests.at(0);
        const Message delivered(QUuid::createUuid(), cid, request.authorID, request.draft.body, at(1000.5), 0, false,
            request.draft.attachments, std::nullopt, request.draft.replyToMessageID, { mentioned });
        f.host.conversations.sends.open(delivered);
        settle();

        Message bare = delivered;
        bare.attachments.clear();
        bare.mentionedUserIDs.clear();
        bare.decorationsKnown = false;
        if (path == u"edit") {
            bare.body = QStringLiteral("report, edited");
            bare.isEdited = true;
            f.apply({ ConversationEvent::messageUpdated(bare) });
        } else if (path == u"echo") {
            f.apply({ ConversationEvent::messageCreated(bare) });
        } else {
            bring(f, path, cid, path == u"thread page" ? QList<Message> { bare } : QList<Message> { f.welcome, bare });
        }
        const Message *shown = path == u"thread page" ? f.engine->threadMessages(f.welcome.id())->find(bare.id())
                                                      : f.engine->messages(cid)->find(bare.id());
        QVERIFY(shown);
        QCOMPARE(shown->body, bare.body);
        QCOMPARE(shown->attachments, delivered.attachments);
        QCOMPARE(shown->mentionedUserIDs, delivered.mentionedUserIDs);

        // Read: the file was removed meanwhile.
        Message read = bare;
        read.decorationsKnown = true;
        f.apply({ ConversationEvent::messageUpdated(read) });
        QCOMPARE(*f.engine->messages(cid)->find(read.id()), read);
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
