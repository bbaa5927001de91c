// Every order of a send's events, walked. Each exploration builds the chat engine over a backend
// double that stores what reaches it, and plays every order of a small set of events: the user's
// sends and retries, the backend's commits (also seconds after the read that missed them, stamped
// with the transaction's start), answers and failures, the send's timer and every other
// wait (one virtual-time step to the next timer at a time), the stored messages coming into view by
// one path, the reads the engine makes, teammates' messages (one at a time, or more than a page at
// once), an older page the user loads, a reinstall of the workspace (with the thread open, which the
// user then opens again), the same message or file posted from the user's other device (also an own
// message alike already stored, whose time comes first as the conversation's last activity), an edit
// of a stored message made there, or some of its files removed there, the network going down (every
// read fails, no answer comes back, the change stream is down) and coming back, the change stream
// dropping and reconnecting, its catch-up bringing what it missed and then the word that it is in
// touch again (also when it missed nothing: the backend was reached, as when any call is answered),
// the backend refusing every read while the stream lives and brings teammates' typing, this
// machine's wall clock set forward or back by seconds, minutes or hours (the backend's clock and the
// steady clock run on unstepped), the backend's clock set back between two of its answers, a message
// dated by a node whose clock runs two hours ahead of the rest, and the computer asleep (nothing runs
// and the network is down while the clocks, and the backend's, run on; the same words from the phone
// meanwhile). Small explorations are walked whole; past the depth that fits,
// orders are drawn from a fixed list of seeds (each drawing its own exploration, outages and refused
// reads of up to an hour among them, and reloads in two steps, new streams, read marks and teammates'
// edits), and a few orders are written out.
// After each step it compares what a user sees with what the backend holds:
//
// 1. a recorded send shows one row, its own (sending or failed) or a stored message of a send
//    composed alike standing in for it; a reply's own row is in its thread whenever that is open; a
//    send that has ended shows no row of its own, and only as many sends of a kind end as messages
//    of that kind were stored (or posted from the other device while no evidence told them from a
//    copy: while a write of that kind was out, or an attempt had no answered read of where its copy
//    would be, begun no sooner than the settling read's usual wait after it ended, or within the
//    margin before a write as the engine knew the backend's clock while it had not been given its
//    time, or within the late-commit window after a read that ruled on an attempt);
// 2. a row shows delivered only when its message is stored, and failed with Retry only while no
//    stored copy of it is known (in view, read whole, told by its first text or any of its files,
//    and not a message another running send of the same kind may still prove to be its own);
// 3. a write goes out only for a send still recorded, and a retry's never while the send's copy is
//    known, nor while an earlier attempt of it may have been stored unseen: each that ended without
//    an answer had a read of where its copy would be, begun no sooner than the settling read's usual
//    wait after it ended (`waitedFor`), answered;
// 4. a row leaves "sending" within its bound: the timer while its write is out, the hold-back after
//    its attempt ended, and, for a Retry that reads before it writes, the send's timer from when its
//    read is due (the settling read's usual wait after the attempt ended) or was pressed;
// 5. every send that ends without an answer to read gets a read of where its copy would be that
//    began no sooner than the settling read's usual wait after it ended, whichever send's read it is
//    (unless such reads failed as often in a row as the engine tries them and the backend was not
//    reached since: they wait for it), and an attempt is ruled out only by such a read that was
//    answered and holds no message that may be its copy: its Retry then writes at once, and its
//    copy, should the backend commit it after that read, still ends the send as it comes (a late
//    commit, stamped before the read began: within `ChatEngine::lateCommitWindow` after it as the
//    engine knows the backend's clock). Reads that fail rule nothing out;
// 6. a step that is not the send's own answer (a copy recognised late, a read, the timer) never
//    lowers a conversation's unread count or moves its last activity back;
// 7. the backend holds more messages of a kind than sends of that kind only in the closed list of
//    cases below: each further one beside a copy the engine cannot know, beside a copy no read could
//    find that came after its send's Retry wrote, or beside a message from the other device no
//    evidence told from a copy;
// 8. a write's answer that carries a stored message shows it, whatever ended its send before;
// 9. a read of where a copy would be goes out no sooner than the back-off after the reads of its
//    place that failed in a row (`ChatEngine::settlingReadWait`), and past
//    `settlingReadFailureLimit` of them only once the backend was reached since the last (a call
//    answered, or the stream's word that it is in touch; no other stream event), unless a Retry
//    pressed since asks for it; and while the backend refuses every read for a stretch and the stream
//    lives, however often it is reached otherwise, at most `failedReadsInAnHour` of them fail in any
//    hour (counted from a Retry's own read on). Checked where the engine's own reads are all the
//    page reads there are.
//
// Once the order is played, the connection comes back (the network, the backend answering reads,
// and the change stream with its catch-up), everything still due happens (commits, answers, reads,
// copies, the timers) and each send must have ended as a stored message of its kind or show failed
// with Retry, each message the backend stored shown once and every row a stored message or a
// recorded send's. A quarter of an hour later the same user posts each message still unsent again
// from another device: that message stays one of its own unless no evidence can tell it from the
// send's copy. Judged by what the backend double stored, a row offers Retry for a send the backend
// stored, and a Retry stores a send a second time, only in this closed list of cases, where the
// engine cannot know the copy as its own:
// - a Retry whose write went out before a copy no read of the attempt before it could find came into
//   view: a late commit, or one deeper than that attempt's own pages (more messages newer than it,
//   when the first read of where it would be was answered, than `settlingReadPageLimit` pages hold).
//   The read that ruled the attempt out let the Retry write, and both are stored (both show, and the
//   send ends as one of them);
// - a late commit stamped, as far as the engine knows the backend's clock, more than
//   `ChatEngine::lateCommitWindow` after the read that missed it began: a write the backend took up
//   long after that read, or a late copy the engine first sees more than the window after the read
//   while it was given no time of the backend's newer than the read;
// - (without files) edited on the other device before the engine ever saw it;
// - and, the one case no evidence separates, a message with the same words posted from another
//   device, or stored for another send composed alike, while a write was out or an attempt had no
//   answered read, or within the late-commit window after the read that ruled on it: it may end the
//   send in the copy's place, and the copy then shows as a message of its own (and a send whose copy
//   another took is judged by its reads as any other);
// - a copy that lost its only file: words unchanged, its one file removed on the other device before
//   the engine saw it. No evidence tells it from a message posted without files; both rows show, and
//   a Retry posts the file again. Known and accepted (the walk removes files only from copies that
//   keep one, so it does not draw this case);
// - the margin's window: a message with the same words (from another device, or the user's own
//   earlier one) stored less than `BackendClockBound::margin` before the backend's time when a write
//   went out, as the engine had learned it, while the engine had been given nothing of it: neither the
//   message nor its creation time (as a conversation's last activity). The engine keeps that margin so
//   that a set-back of the backend's clock refuses no copy; within it such a message cannot be told
//   from the write's copy, and may end the send in the copy's place as above. A message whose time the
//   backend gave before the write is never taken for it, however close to it.
// No outage, refusal of reads, step of the wall clock or sleep, however long, set-back of the
// backend's clock by up to the margin, or time a node far ahead gave, adds a case. The walk counts
// the orders with a late commit.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloCore/Async/CancellationError.h"
#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Services/RequestNotSentError.h"
#include "KavloData/Supabase/Storage/SupabaseUploadService.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Chat/Model/MessageOrder.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace ChatEngineSendOrdersSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;
using namespace std::chrono_literals;

namespace {

const std::chrono::microseconds holdBack = ChatEngineDurations {}.copyHoldBack;
const std::chrono::microseconds sendTimeout = ChatEngineDurations {}.messageSendTimeout;
//! How long the first read of where a copy would be waits after its attempt ended.
const std::chrono::microseconds firstSettlingWait = ChatEngine::settlingReadWait(0);

//! The most reads of one place that fail within an hour while the backend refuses every read and
//! the change stream lives, however often the backend is reached otherwise: six in the first two
//! minutes, then ever more rarely (see `ChatEngine::settlingReadWait`).
constexpr int failedReadsInAnHour = 11;

//! How many seeded orders the walk plays (the knob that keeps the class within its time).
constexpr quint32 seededOrderCount = 1200;
//! The most events a seeded order draws before everything still due is played.
constexpr int seededOrderSteps = 40;

// What an exploration is made of ------------------------------------------------------------------

//! How one attempt of a send fares.
enum class Fate {
    answered, // stored, and the answer comes back unless the timer ends the attempt first
    storedSilent, // stored; no answer comes back, so the timer ends the attempt
    lostSilent, // not stored, and no answer: the timer ends the attempt
    storedCut, // stored; the connection drops before the answer comes
    lostCut, // not stored; the connection drops
    refused, // the backend refuses the message: nothing is stored
    notSent, // the request never left: renewing the session's token failed
};

bool stores(Fate fate)
{
    return fate == Fate::answered || fate == Fate::storedSilent || fate == Fate::storedCut;
}

//! One send the user composes, and the fate of its first attempt and of each retry.
struct SendPlan {
    QString body;
    int files = 0; // staged files
    bool reply = false; // in the welcome message's thread
    QList<Fate> attempts;
};

struct Exploration {
    const char *name = "";
    QList<SendPlan> sends;
    //! How stored messages come into view: "stream" (an echo each), "bare stream" (an echo before
    //! its attachments and mentions are read, then an update that reads them), "reload" (the open workspace
    //! installed again, its page holding what the backend holds), "single read" (a lookup each),
    //! "first page" (the first page of the conversation, not loaded before), "thread page" (the
    //! first page of the open thread, asked for when it opened), "reads" (only the reads the engine
    //! makes itself to settle its sends).
    QString path = QStringLiteral("stream");
    int teammates = 0;
    bool reinstall = false;
    bool readFails = false; // the first read of a newest page fails
    //! As many reads of a newest page as this may fail (each may also be answered).
    int readsFail = 0;
    //! Which uploads wait for a step of their own; the others are done at once.
    enum class HeldUploads { none, retries, all } heldUploads = HeldUploads::none;
    //! Seconds the backend's clock is ahead of the client's.
    int serverAhead = 0;
    //! The sends are composed before anything else happens, a second apart.
    bool composedAtOnce = false;
    //! How many times teammates post a burst of `burstSize` messages at once into the conversation
    //! (more than a page: a read after them does not reach back past a write before them).
    int bursts = 0;
    int burstSize = messagePageSize + 1;
    //! The conversation has older messages than its first page, and the user loads them once.
    bool olderPage = false;
    //! The conversation the sends go to holds an earlier message of the user's with the first send's
    //! words, stored before anything here happens (the "first page" path brings it after the write).
    bool earlierOwn = false;
    //! How many times the same user posts the first send's message (its words, its file) from
    //! another device while the walk goes on.
    int phones = 0;
    //! A stored message is edited once (on another device), through the change stream.
    bool edit = false;
    //! Once, while a row shows as sending with nothing of its send under way (a message that may be
    //! its copy is still told apart), the network stalls: no read is answered while time runs on
    //! to the end of that row's hold-back.
    bool stall = false;
    //! On the "stream" path, each stored message's echo comes as it is stored, not as a step of its
    //! own: fewer orders, where when the echo comes is not what the exploration is about.
    bool echoOnCommit = false;
    //! Each read the engine makes is answered as it goes out, with what the backend holds then:
    //! commits still fall before or after it, by the steps they take.
    bool promptReads = false;
    //! How many times the network may go down (every read fails, no answer comes back, the change
    //! stream is down) and come back, its stream catching up on what it missed.
    int outages = 0;
    //! How many times the change stream alone may drop and reconnect, catching up on what it missed.
    int streamDrops = 0;
    //! Steps of this machine's wall clock, in seconds (forward, or back when negative), each taken
    //! once, in any order; the backend's clock and the steady clock run on unstepped.
    QList<int> wallSteps = {};
    //! How many times some of a stored copy's files may be removed on another device (a copy with
    //! more than one file keeps at least one).
    int fileRemovals = 0;
    //! How many times the backend may refuse every read (with an error status) while the change
    //! stream stays up and brings teammates' typing, until it answers reads again.
    int refusals = 0;
    //! Steps of the backend's clock, in seconds (back when negative), each taken once, in any order,
    //! between two of its answers: the times it stamps from then on are that much off.
    QList<int> backendSteps = {};
    //! A teammate's message dated by a node whose clock runs two hours ahead of the rest, once.
    bool farAhead = false;
    //! How many times the computer may sleep (the network down meanwhile, back with a step of its
    //! own), for `asleep` each: the wall clock, the steady clock and the backend's clock run on,
    //! and the waits that fell due wake as it wakes. The same words from a phone, while the
    //! exploration has them, are posted half-way through the sleep.
    int suspends = 0;
    std::chrono::seconds asleep = std::chrono::hours(1);
    //! A write's copy may commit seconds after the read of where it would be that missed it: the
    //! backend stamps it with its transaction's start (as the write reached it) and shows it once
    //! committed. Each such commit is a step of its own, within `ChatEngine::lateCommitWindow` of that
    //! read; the copy may also commit as any other does.
    bool lateCommits = false;
    //! Once, an own message with the first send's words is stored from another device: the change
    //! stream brings the conversation's new last activity at once, and the message itself in a step
    //! of its own, unless a read, a page or a reload brings it first.
    bool ownAlike = false;
    //! How many times the change stream may end and a new one open from what the engine was given
    //! (`ChatEngine::liveUpdatesBaseline`): its first pass announces what the backend holds beyond
    //! it, every message created or changed since the baseline's floor among that, as the live
    //! stream does; what the old stream missed is the new one's to bring.
    int resubscribes = 0;
    //! How many times the open workspace may be loaded again in two steps: the load's reads, and
    //! later its install, which a new stream's first pass follows. Commits, edits, teammates'
    //! messages and read marks may fall between the two, brought by the old stream or not.
    int loads = 0;
    //! How many times the user may open the conversation and leave it, marking it read. A first
    //! mark reads the newest message before it writes, so the network down or reads refused fail
    //! it; one sent again writes the time it reads up to, and fails only with the network down.
    int readMarks = 0;
    //! How many times the newest teammate's message may be edited on another device.
    int teammateEdits = 0;
    //! How many times the user may read the conversation on another device. The backend then keeps
    //! what a read mark sent again writes (its fallback upsert), so a mark sent again after a read the
    //! engine was told of would move the read position back.
    int otherDeviceReads = 0;
    //! Outages and refusals written out in an order run up to this long in one step each.
    std::chrono::seconds longest { 0 };
    int depth = 16;
};

// The backend double ------------------------------------------------------------------------------

struct Reply {
    std::optional<Message> message;
    std::optional<MessagePage> page;
    std::optional<std::optional<Message>> single;
    std::optional<MessageAttachment> attachment;
    std::exception_ptr error;
};
using ReplySink = AsyncStream<Reply>::Continuation;

//! One write of a message that reached the backend, and what became of it on both sides.
struct Request {
    int send = -1;
    int attempt = -1;
    MessageDraft draft { QString(), {}, {} };
    QUuid conversationID;
    QUuid authorID;
    int sentAt = 0;
    //! When the write reached the backend, in the order of everything the doubles see, on the
    //! unstepped clock, and how far the backend's clock was set then: its transaction's start.
    quint64 sentSeq = 0;
    Timestamp reachedTime;
    std::chrono::microseconds backendStepThen { 0 };
    std::optional<qsizetype> stored;
    enum class Client { waiting, answered, failed, aborted } client = Client::waiting;
    bool endedUnknown = false; // the client ended it without an answer that says what became of it
    int clientEndedAt = -1;
    //! When the client ended it, in the order of everything the doubles see (`Desk::sequence`).
    quint64 clientEndedSeq = 0;
    //! The step a read of where its copy would be, begun after it ended, was first answered at.
    //! Reads that failed close nothing, however many.
    int closedAt = -1;
    //! When that read began, on the unstepped clock.
    Timestamp closingReadBegan;
    Timestamp clientEndedTime;
    ReplySink sink;
};

//! A message the backend stored for a request.
struct Stored {
    Message message = chat::message(QUuid(), 0);
    qsizetype request = 0;
    int committedAt = 0;
    //! Committed after a read of where it would be, begun after its attempt ended, had not held it.
    bool late = false;
    bool echoed = false;
    bool decorated = false; // the update that reads its attachments and mentions came ("bare stream")
    //! The step it was edited at, if it was.
    int editedAt = -1;
    //! The engine was given it (by any path) before any edit.
    bool seenUnedited = false;
    //! The step the engine was last given it at, by any path, and when it was first given it (in
    //! `Desk::sequence`'s order; 0 before).
    int deliveredAt = -1;
    quint64 firstGivenSeq = 0;
    //! When the first read of where it would be, begun after its attempt ended, was answered, more
    //! messages newer than it were stored than a settling read pages back through.
    bool beyondReach = false;
    //! Some of its files were removed on another device.
    bool filesRemoved = false;
};

//! A read the engine made: a newest (or older) page of a conversation or thread, or one message.
struct Read {
    QUuid conversationID;
    std::optional<QUuid> root;
    std::optional<Timestamp> before;
    std::optional<QUuid> messageID;
    int beganAt = 0;
    //! When it began, in the order of everything the doubles see (`Desk::sequence`), and on the
    //! unstepped clock.
    quint64 beganSeq = 0;
    Timestamp beganTime;
    int answeredAt = -1;
    bool answered = false; // with what the backend held
    bool pending = true;
    ReplySink sink;
};

struct Upload {
    int send = -1;
    MessageAttachmentUploadDraft draft { QString(), std::nullopt, QString(), QByteArray() };
    bool pending = true;
    ReplySink sink;
};

//! Whether a read of where a request's copy would be may rule on it: it began no sooner than the
//! settling read's usual wait after the client ended the request, so that a copy committed a moment
//! late is in it.
bool waitedFor(const Read &read, const Request &request)
{
    return read.beganSeq > request.clientEndedSeq && !(read.beganTime < request.clientEndedTime + firstSettlingWait);
}

//! What the doubles share with the world, kept alive by the calls still waiting on it.
struct Desk {
    int step = 0;
    //! Counts what the doubles see (reads begun, requests ended by the client), finer than steps:
    //! much can happen within one step.
    quint64 sequence = 0;
    //! The send the step being played acts for: the writes and uploads it starts are that send's.
    int acting = -1;
    //! The time as the backend's clock and the steady clock measure it: never stepped.
    std::function<Timestamp()> now;
    std::function<void(qsizetype)> onWrite;
    std::function<void(qsizetype)> onRead;
    std::function<void(qsizetype)> onUpload;
    //! A call the backend answered with a success status, as the live client core would say.
    std::function<void()> onAnswered;
    //! A read mark reached the backend (up to a time, when it gives one): whether it was stored.
    //! Unset, every mark is answered at once.
    std::function<bool(std::optional<Timestamp>)> onMarkRead;
    QList<Request> requests;
    QList<Stored> stored;
    QList<Read> reads;
    QList<Upload> uploads;
    bool closed = false;
};

QCoro::Task<Reply> awaitReply(std::shared_ptr<Desk> desk, ReplySink *sinkSlot, std::stop_token stop)
{
    auto made = AsyncStream<Reply>::makeStream();
    AsyncStream<Reply> replies = std::move(made.first);
    *sinkSlot = std::move(made.second);
    std::optional<Reply> reply = co_await replies.next(std::move(stop));
    if (!reply || desk->closed)
        throw CancellationError();
    if (reply->error)
        std::rethrow_exception(reply->error);
    co_return Reply(std::move(*reply));
}

class BackendDouble final : public IdleConversationRepository {
public:
    explicit BackendDouble(std::shared_ptr<Desk> desk)
        : m_desk(std::move(desk))
    {
    }

    QCoro::Task<Message> sendMessage(
        MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stopToken) override
    {
        return write(m_desk, std::move(draft), conversationID, authorID, std::move(stopToken));
    }
    QCoro::Task<MessagePage> messagesPage(
        QUuid conversationID, std::optional<Timestamp> before, int, std::stop_token stopToken = {}) override
    {
        return page(m_desk, conversationID, std::nullopt, before, std::move(stopToken));
    }
    QCoro::Task<MessagePage> threadMessagesPage(
        QUuid conversationID, QUuid rootMessageID, std::optional<Timestamp> before, int) override
    {
        return page(m_desk, conversationID, rootMessageID, before, {});
    }
    QCoro::Task<std::optional<Message>> message(QUuid conversationID, QUuid id) override
    {
        return single(m_desk, conversationID, id);
    }
    QCoro::Task<> markConversationRead(QUuid, QUuid) override { return markRead(m_desk, std::nullopt); }
    QCoro::Task<> markConversationReadThrough(QUuid, QUuid, Timestamp readThrough) override
    {
        return markRead(m_desk, readThrough);
    }

private:
    //! A read mark, answered at once.
    static QCoro::Task<> markRead(std::shared_ptr<Desk> desk, std::optional<Timestamp> readThrough)
    {
        if (desk->onMarkRead && !desk->onMarkRead(readThrough))
            throw std::runtime_error("the read mark did not reach the backend");
        if (desk->onAnswered)
            desk->onAnswered();
        co_return;
    }
    static QCoro::Task<Message> write(
        std::shared_ptr<Desk> desk, MessageDraft draft, QUuid conversationID, QUuid authorID, std::stop_token stop)
    {
        const qsizetype index = desk->requests.size();
        Request request;
        request.send = desk->acting;
        request.draft = std::move(draft);
        request.conversationID = conversationID;
        request.authorID = authorID;
        request.sentAt = desk->step;
        desk->requests.append(std::move(request));
        if (desk->onWrite)
            desk->onWrite(index);
        std::optional<Reply> reply;
        try {
            QCoro::Task<Reply> waiting = awaitReply(desk, &desk->requests[index].sink, std::move(stop));
            reply = co_await std::move(waiting);
        } catch (const CancellationError &) {
            Request &ended = desk->requests[index];
            if (!desk->closed && ended.client == Request::Client::waiting) {
                // The timer won: the request is abandoned, whatever the backend does with it.
                ended.client = Request::Client::aborted;
                ended.endedUnknown = true;
                ended.clientEndedAt = desk->step;
                ended.clientEndedSeq = ++desk->sequence;
                ended.clientEndedTime = desk->now();
            }
            throw;
        }
        co_return Message(std::move(*reply->message));
    }

    static QCoro::Task<MessagePage> page(std::shared_ptr<Desk> desk, QUuid conversationID, std::optional<QUuid> root,
        std::optional<Timestamp> before, std::stop_token stop)
    {
        const qsizetype index = desk->reads.size();
        Read read;
        read.conversationID = conversationID;
        read.root = root;
        read.before = before;
        read.beganAt = desk->step;
        read.beganSeq = ++desk->sequence;
        read.beganTime = desk->now();
        desk->reads.append(std::move(read));
        if (desk->onRead)
            desk->onRead(index);
        try {
            QCoro::Task<Reply> waiting = awaitReply(desk, &desk->reads[index].sink, std::move(stop));
            Reply reply = co_await std::move(waiting);
            co_return MessagePage(std::move(*reply.page));
        } catch (const CancellationError &) {
            if (!desk->closed)
                desk->reads[index].pending = false;
            throw;
        }
    }

    static QCoro::Task<std::optional<Message>> single(std::shared_ptr<Desk> desk, QUuid conversationID, QUuid id)
    {
        const qsizetype index = desk->reads.size();
        Read read;
        read.conversationID = conversationID;
        read.messageID = id;
        read.beganAt = desk->step;
        read.beganSeq = ++desk->sequence;
        read.beganTime = desk->now();
        desk->reads.append(std::move(read));
        QCoro::Task<Reply> waiting = awaitReply(desk, &desk->reads[index].sink, {});
        Reply reply = co_await std::move(waiting);
        co_return std::optional<Message>(std::move(*reply.single));
    }

    std::shared_ptr<Desk> m_desk;
};

class UploadDouble final : public IdleUploadService {
public:
    explicit UploadDouble(std::shared_ptr<Desk> desk)
        : m_desk(std::move(desk))
    {
    }

    QCoro::Task<MessageAttachment> uploadMessageAttachment(
        MessageAttachmentUploadDraft draft, QUuid, QUuid, QUuid, std::stop_token stopToken) override
    {
        return upload(m_desk, std::move(draft), std::move(stopToken));
    }

private:
    static QCoro::Task<MessageAttachment> upload(
        std::shared_ptr<Desk> desk, MessageAttachmentUploadDraft draft, std::stop_token stop)
    {
        const qsizetype index = desk->uploads.size();
        desk->uploads.append(Upload { desk->acting, std::move(draft), true, {} });
        if (desk->onUpload)
            desk->onUpload(index);
        try {
            QCoro::Task<Reply> waiting = awaitReply(desk, &desk->uploads[index].sink, std::move(stop));
            Reply reply = co_await std::move(waiting);
            co_return MessageAttachment(std::move(*reply.attachment));
        } catch (const CancellationError &) {
            if (!desk->closed)
                desk->uploads[index].pending = false;
            throw;
        }
    }

    std::shared_ptr<Desk> m_desk;
};

//! Counts the events the application delivers, so that draining the queue knows when it is empty.
class DeliveredEvents final : public QObject {
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents &) = delete;
    DeliveredEvents &operator=(const DeliveredEvents &) = delete;

    quint64 count = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++count;
        return false;
    }
};

DeliveredEvents *g_delivered = nullptr;

//! Runs what the event loop has queued (task starts, stream deliveries and what they start) until
//! nothing is left. Everything the engine and the doubles queue is a posted event: nothing waits on
//! a socket or a real timer, so the posted events are all there is to run.
void runQueued()
{
    for (int turn = 0; turn < 1000; ++turn) {
        const quint64 before = g_delivered->count;
        QCoreApplication::sendPostedEvents();
        if (g_delivered->count == before)
            return;
    }
    qFatal("the event queue never empties");
}

// One world: the engine, the doubles, and what the checks know -----------------------------------

struct Event {
    enum class Kind {
        compose,
        upload,
        commit,
        answer,
        fail,
        echo,
        decorate,
        bring,
        read,
        readFails,
        tick,
        retry,
        reinstall,
        teammate,
        phone,
        burst,
        scroll,
        edit,
        stall,
        offline,
        online,
        streamDown,
        streamUp,
        outage,
        wallStep,
        removeFile,
        refuse,
        answerReads,
        typing,
        refusal,
        backendStep,
        farAhead,
        suspend,
        lateCommit,
        ownAlike,
        ownAlikeShows,
        resubscribe,
        loadReads,
        loadInstalls,
        readMark,
        teammateEdit,
        otherDeviceRead,
    };
    Kind kind = Kind::tick;
    int index = 0;
    QString key; // which read
    QString label;

    friend bool operator==(const Event &a, const Event &b)
    {
        return a.kind == b.kind && a.index == b.index && a.key == b.key;
    }
};

QString sendName(int send)
{
    return QString(QChar(u'A' + send));
}

class World {
public:
    World(const Exploration &exploration, const QString &stagingDir)
        : m_x(exploration)
        , m_longestOutage(exploration.longest)
    {
        m_desk->now = [this] { return trueNow(); };
        m_desk->onWrite = [this](qsizetype request) { noteWrite(request); };
        m_desk->onRead = [this](qsizetype read) { noteRead(read); };
        m_desk->onUpload = [this](qsizetype upload) { noteUpload(upload); };
        m_desk->onAnswered = [this] { answered(); };
        if (m_x.readMarks > 0)
            m_desk->onMarkRead = [this](std::optional<Timestamp> readThrough) { return markRead(readThrough); };
        m_host.liveConversations = &m_backend;
        m_host.liveUploads = &m_uploads;
        m_engine = std::make_unique<ChatEngine>(m_host, m_clock);
        m_general = conversation(*m_host.workspaceID, QStringLiteral("general"), 10);
        m_random = conversation(*m_host.workspaceID, QStringLiteral("random"), 8);
        m_welcome = message(m_general.id(), 5);
        m_conversationID = m_x.path == u"first page" ? m_random.id() : m_general.id();
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = *m_host.workspaceID;
        if (m_x.olderPage) {
            // History before the welcome message, not loaded yet.
            for (const double seconds : { 2.0, 3.0 })
                m_history.append(message(m_general.id(), seconds, std::nullopt, m_teammate));
            ConversationPaginationState older;
            older.hasOlderMessages = true;
            older.oldestLoadedAt = m_welcome.createdAt;
            snapshot.paginationByConversation.insert(m_general.id(), older);
        }
        if (m_x.earlierOwn) {
            // The user's own, a hundred seconds before anything here: the conversation's newest
            // message, so the conversation list carries its time.
            const Timestamp earlier = trueNow() + std::chrono::seconds(m_x.serverAhead) - 100s;
            m_earlier = Message(QUuid::createUuid(), m_conversationID, *m_host.userID, m_x.sends.at(0).body, earlier, 0,
                false, {}, std::nullopt, std::nullopt, {});
            Conversation &holder = m_conversationID == m_general.id() ? m_general : m_random;
            holder.lastActivityAt = earlier;
            // Like one posted from another device: it may be taken for the copy of a write made
            // within the margin after it, as the engine knows the backend's clock (`noteWrite`).
            m_phoneMessages.append(*m_earlier);
            m_phoneKinds.append(0);
            m_phoneWindows.append(QList<qsizetype>());
            m_phonePostedSeq.append(0);
        }
        snapshot.conversations = { m_general, m_random };
        QList<Message> generalPage { m_welcome };
        if (m_earlier && m_conversationID == m_general.id())
            generalPage.append(*m_earlier);
        snapshot.messagesByConversation.insert(m_general.id(), generalPage);
        m_engine->installWorkspace(snapshot);
        for (const Conversation &listed : std::as_const(snapshot.conversations)) {
            noteBackendTime(listed.lastActivityAt);
            m_backendReadThrough = std::max(m_backendReadThrough, listed.lastActivityAt);
        }
        noteSeen(generalPage);
        bool threads = false;
        for (qsizetype send = 0; send < m_x.sends.size(); ++send) {
            const SendPlan &plan = m_x.sends.at(send);
            threads = threads || plan.reply;
            SendTruth truth;
            truth.kind = send;
            for (qsizetype earlier = 0; earlier < send; ++earlier) {
                const SendPlan &other = m_x.sends.at(earlier);
                if (other.body == plan.body && other.files == plan.files && other.reply == plan.reply) {
                    truth.kind = m_sends.at(earlier).kind;
                    break;
                }
            }
            for (int file = 0; file < plan.files; ++file)
                truth.staged.append(stagedFile(stagingDir, int(send), file));
            m_sends.append(truth);
        }
        m_threads = threads;
        if (threads) {
            // The thread is open from the start; its first page comes as the path says.
            openThread();
            if (m_x.path != u"thread page")
                answerRead(0, nullptr);
        }
        m_desk->step = 1;
        if (m_x.composedAtOnce) {
            for (int send = 0; send < m_sends.size() && m_setupProblem.isEmpty(); ++send)
                m_setupProblem = apply(Event { Event::Kind::compose, send, {}, {} });
        }
    }

    ~World()
    {
        // Whatever still waits ends now, while the engine is there to take it; then the engine goes,
        // and what it cancelled ends with it.
        m_desk->closed = true;
        m_desk->onWrite = nullptr;
        m_desk->onRead = nullptr;
        m_desk->onUpload = nullptr;
        m_desk->onAnswered = nullptr;
        m_desk->onMarkRead = nullptr;
        for (int round = 0; round < 3; ++round) {
            abandonAll();
            runQueued();
            if (round == 0)
                m_engine.reset();
        }
        m_desk->now = nullptr;
    }

    World(const World &) = delete;
    World &operator=(const World &) = delete;

    //! What went wrong while the world was set up, or nothing.
    [[nodiscard]] const QString &setupProblem() const { return m_setupProblem; }

    [[nodiscard]] bool sawLateCommit() const
    {
        return std::any_of(m_desk->stored.cbegin(), m_desk->stored.cend(), [](const Stored &s) { return s.late; });
    }

    //! The events that can happen next.
    [[nodiscard]] QList<Event> enabled() const
    {
        QList<Event> events;
        const auto add = [&](Event::Kind kind, int index, QString label, QString key = {}) {
            events.append(Event { kind, index, std::move(key), std::move(label) });
        };
        if (m_composed < m_sends.size())
            add(Event::Kind::compose, m_composed, QStringLiteral("compose ") + sendName(m_composed));
        for (qsizetype index = 0; index < m_desk->uploads.size(); ++index) {
            const Upload &upload = m_desk->uploads.at(index);
            if (upload.pending && holdsUpload(upload))
                add(Event::Kind::upload, int(index), QStringLiteral("upload ") + sendName(upload.send));
        }
        for (qsizetype index = 0; index < m_desk->requests.size(); ++index) {
            const Request &request = m_desk->requests.at(index);
            const Fate fate = fateOf(request);
            const QString name = attemptName(request);
            if (stores(fate) && !request.stored)
                add(Event::Kind::commit, int(index), QStringLiteral("commit ") + name);
            if (m_x.lateCommits && stores(fate) && !request.stored && request.closedAt >= 0
                && trueNow() < request.closingReadBegan + ChatEngine::lateCommitWindow
                && commitsWithinLookBack(request))
                add(Event::Kind::lateCommit, int(index),
                    QStringLiteral("commit ") + name + QStringLiteral(" after the read"));
            if (request.client != Request::Client::waiting)
                continue;
            if (fate == Fate::answered && request.stored && m_online)
                add(Event::Kind::answer, int(index), QStringLiteral("answer ") + name);
            if (fate == Fate::storedCut || fate == Fate::lostCut)
                add(Event::Kind::fail, int(index), QStringLiteral("cut ") + name);
            if (fate == Fate::refused)
                add(Event::Kind::fail, int(index), QStringLiteral("refuse ") + name);
            if (fate == Fate::notSent)
                add(Event::Kind::fail, int(index), QStringLiteral("unsent ") + name);
        }
        for (qsizetype index = 0; index < m_desk->stored.size(); ++index) {
            const Stored &stored = m_desk->stored.at(index);
            const QString name = attemptName(m_desk->requests.at(stored.request));
            if (isStreamPath() && !stored.echoed && m_streamUp)
                add(Event::Kind::echo, int(index), QStringLiteral("echo ") + name);
            if (m_x.path == u"bare stream" && stored.echoed && !stored.decorated && m_streamUp)
                add(Event::Kind::decorate, int(index), QStringLiteral("files of ") + name);
            if (m_x.path == u"single read" && !isHeld(stored.message))
                add(Event::Kind::bring, int(index), QStringLiteral("look up ") + name);
        }
        const bool somethingToBring = std::any_of(m_desk->stored.cbegin(), m_desk->stored.cend(),
            [&](const Stored &stored) { return !isHeld(stored.message); });
        if ((m_x.path == u"reload" && !m_broughtByReload && somethingToBring)
            || (m_x.path == u"first page" && !m_askedFirstPage && m_composed > 0))
            add(Event::Kind::bring, -1,
                m_x.path == u"reload" ? QStringLiteral("reload") : QStringLiteral("open random"));
        QSet<QString> readKeys;
        for (const Read &read : std::as_const(m_desk->reads)) {
            const QString key = readKey(read);
            if (!read.pending || readKeys.contains(key))
                continue;
            readKeys.insert(key);
            // With the network down, or the backend refusing reads, every read fails, whatever it reads.
            if (m_online && !m_refusing)
                add(Event::Kind::read, 0, QStringLiteral("read ") + key, key);
            if (!m_online || m_refusing
                || (((m_x.readFails && !m_readFailed) || m_readsFailed < m_x.readsFail) && !read.messageID
                    && !read.before))
                add(Event::Kind::readFails, 0, QStringLiteral("fail read ") + key, key);
        }
        if (const std::optional<Timestamp> next = trueNextWake()) {
            add(Event::Kind::tick, 0,
                QStringLiteral("wait %1 s").arg(double((*next - trueNow()).count()) / 1e6, 0, 'g', 4));
        }
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            if (showsFailed(int(send)) && m_sends.at(send).attempts < m_x.sends.at(send).attempts.size())
                add(Event::Kind::retry, int(send), QStringLiteral("retry ") + sendName(int(send)));
        }
        if (m_x.reinstall && !m_reinstalled)
            add(Event::Kind::reinstall, 0, QStringLiteral("reinstall"));
        if (m_teammatesPosted < m_x.teammates)
            add(Event::Kind::teammate, m_teammatesPosted, QStringLiteral("teammate %1").arg(m_teammatesPosted + 1));
        // The wall clock may be set at any time, and so may the backend's; a node far ahead may date
        // a message, and the computer may sleep.
        for (int step = 0; step < m_x.wallSteps.size(); ++step) {
            if (!m_wallStepsTaken.contains(step))
                add(Event::Kind::wallStep, step, wallStepLabel(m_x.wallSteps.at(step)));
        }
        for (int step = 0; step < m_x.backendSteps.size(); ++step) {
            if (!m_backendStepsTaken.contains(step))
                add(Event::Kind::backendStep, step, backendStepLabel(m_x.backendSteps.at(step)));
        }
        if (m_x.farAhead && !m_farAheadPosted)
            add(Event::Kind::farAhead, 0, QStringLiteral("a teammate's message dated 2 h ahead"));
        if (m_x.ownAlike && !m_ownAlike)
            add(Event::Kind::ownAlike, 0, QStringLiteral("the same words stored from a phone, its time first"));
        if (m_ownAlike && !m_ownAlikeEchoed && m_streamUp && !isHeld(*m_ownAlike))
            add(Event::Kind::ownAlikeShows, 0, QStringLiteral("the phone's message comes"));
        if (m_online && m_suspendsTaken < m_x.suspends) {
            // A drawn sleep runs its whole length in one step; the walker may draw the length.
            const int seconds = int(m_x.asleep.count());
            add(Event::Kind::suspend, seconds, QStringLiteral("asleep for %1 s").arg(seconds));
        }
        // The rest of the world's events come once something was composed: before it, they are only
        // what was there.
        if (m_composed == 0)
            return events;
        if (m_burstsPosted < m_x.bursts) {
            add(Event::Kind::burst, m_burstsPosted, QStringLiteral("%1 from teammates").arg(m_x.burstSize));
        }
        // A stream that opens from a time, a load in two steps, a read mark and a teammate's edit.
        if (m_online && m_resubscribesTaken < m_x.resubscribes)
            add(Event::Kind::resubscribe, 0, QStringLiteral("a new stream"));
        if (m_online && !m_pendingLoad && m_loadsTaken < m_x.loads)
            add(Event::Kind::loadReads, 0, QStringLiteral("a reload reads"));
        if (m_pendingLoad)
            add(Event::Kind::loadInstalls, 0, QStringLiteral("the reload installs"));
        if (m_readMarksTaken < m_x.readMarks)
            add(Event::Kind::readMark, 0, QStringLiteral("the conversation opened and left"));
        if (m_teammateEditsTaken < m_x.teammateEdits && !m_teammateMessages.isEmpty())
            add(Event::Kind::teammateEdit, 0, QStringLiteral("a teammate edits"));
        if (m_otherDeviceReadsTaken < m_x.otherDeviceReads)
            add(Event::Kind::otherDeviceRead, 0, QStringLiteral("the user reads it on another device"));
        if (m_x.olderPage && !m_scrolled)
            add(Event::Kind::scroll, 0, QStringLiteral("load older"));
        if (m_phonesPosted < m_x.phones)
            add(Event::Kind::phone, 0, QStringLiteral("the same from a phone"));
        if (m_x.stall && !m_stalled && heldBackUntil())
            add(Event::Kind::stall, 0, QStringLiteral("the network stalls to the hold-back's end"));
        if (m_x.edit && !m_edited) {
            for (qsizetype index = 0; index < m_desk->stored.size(); ++index) {
                add(Event::Kind::edit, int(index),
                    QStringLiteral("edit ") + attemptName(m_desk->requests.at(m_desk->stored.at(index).request)));
            }
        }
        if (m_online && m_outagesTaken < m_x.outages) {
            // A drawn outage runs its whole length in one step; the walker draws the length.
            if (m_longestOutage.count() > 0)
                add(Event::Kind::outage, 0, QStringLiteral("an outage"));
            else
                add(Event::Kind::offline, 0, QStringLiteral("offline"));
        }
        if (!m_online)
            add(Event::Kind::online, 0, QStringLiteral("online"));
        if (m_online && m_streamUp && m_streamDropsTaken < m_x.streamDrops)
            add(Event::Kind::streamDown, 0, QStringLiteral("stream down"));
        if (m_online && !m_streamUp)
            add(Event::Kind::streamUp, 0, QStringLiteral("stream up"));
        if (m_fileRemovalsTaken < m_x.fileRemovals) {
            for (qsizetype index = 0; index < m_desk->stored.size(); ++index) {
                const Stored &stored = m_desk->stored.at(index);
                if (stored.message.attachments.size() > 1) {
                    add(Event::Kind::removeFile, int(index),
                        QStringLiteral("remove a file of ") + attemptName(m_desk->requests.at(stored.request)));
                }
            }
        }
        if (m_online && m_streamUp && !m_refusing && m_refusalsTaken < m_x.refusals) {
            // A drawn refusal runs its whole length in one step; the walker draws the length.
            if (m_longestOutage.count() > 0)
                add(Event::Kind::refusal, 0, QStringLiteral("reads refused"));
            else
                add(Event::Kind::refuse, 0, QStringLiteral("reads refused"));
        }
        if (m_refusing) {
            add(Event::Kind::answerReads, 0, QStringLiteral("reads answered again"));
            if (m_streamUp && m_typings < 1)
                add(Event::Kind::typing, 0, QStringLiteral("a teammate types"));
        }
        return events;
    }

    //! "the wall clock steps 2 h forward", "... 5 s back".
    static QString wallStepLabel(int seconds)
    {
        const int size = std::abs(seconds);
        const QString amount = size % 3600 == 0 ? QStringLiteral("%1 h").arg(size / 3600)
            : size % 60 == 0                    ? QStringLiteral("%1 min").arg(size / 60)
                                                : QStringLiteral("%1 s").arg(size);
        return QStringLiteral("the wall clock steps %1 %2").arg(amount, seconds < 0 ? u"back" : u"forward");
    }

    //! "the backend's clock steps 5 s back".
    static QString backendStepLabel(int seconds)
    {
        return QStringLiteral("the backend's clock steps %1 s %2")
            .arg(std::abs(seconds))
            .arg(seconds < 0 ? u"back" : u"forward");
    }

    //! Outages drawn by a seeded walk last up to this long, in one step each.
    void setLongestOutage(std::chrono::seconds longest) { m_longestOutage = longest; }
    [[nodiscard]] std::chrono::seconds longestOutage() const { return m_longestOutage; }

    //! Plays one event; returns what went wrong, or nothing.
    QString apply(const Event &event)
    {
        const Figures before = figures();
        m_toldReadState = false;
        m_desk->acting = -1;
        switch (event.kind) {
        case Event::Kind::compose: {
            const int send = event.index;
            const SendPlan &plan = m_x.sends.at(send);
            m_desk->acting = send;
            m_answeredOverTeammates = m_answeredOverTeammates || !m_teammateMessages.isEmpty();
            m_host.selectedConversation = m_conversationID;
            // The row being sent stands after every row shown where it goes, and no earlier than the
            // backend's time as the engine learned it, whatever the wall clock.
            const std::optional<Timestamp> newestShown = newestShownFor(plan.reply);
            if (!plan.reply && m_engine->activeThreadRootMessageID()) {
                // A message of the timeline: the thread is closed for it and opened again after.
                m_engine->closeThread();
                m_sends[send].local = m_engine->sendComposedMessage(plan.body, staged(send), {});
                m_engine->openThread(m_welcome.id());
            } else {
                m_sends[send].local = m_engine->sendComposedMessage(plan.body, staged(send), {});
            }
            m_host.selectedConversation.reset();
            if (const Message *row = m_sends.at(send).local ? held(*m_sends.at(send).local, std::nullopt) : nullptr) {
                if (newestShown && !(*newestShown < row->createdAt))
                    m_writeProblem = QStringLiteral("send %1's row stands above a message shown when it was composed")
                                         .arg(sendName(send));
                else if (m_backendLead && row->createdAt < trueNow() + *m_backendLead)
                    m_writeProblem = QStringLiteral("send %1's row is dated before the backend's time as learned")
                                         .arg(sendName(send));
            }
            m_sends[send].attempts = 1;
            ++m_composed;
            // Sends are composed a second apart: their timers do not run out together.
            runQueued();
            m_clock.advance(1s);
            break;
        }
        case Event::Kind::upload:
            completeUpload(event.index);
            break;
        case Event::Kind::commit:
        case Event::Kind::lateCommit:
            commit(event.index, event.kind == Event::Kind::lateCommit);
            if (m_x.echoOnCommit && m_streamUp)
                echo(m_desk->stored.size() - 1);
            break;
        case Event::Kind::ownAlike: {
            // The same user's "ok" from the phone: the conversation's last activity comes first.
            m_ownAlike = phoneMessage(0, serverNow());
            notePhoneMessage(*m_ownAlike, 0);
            Conversation updated = *m_engine->conversations()->find(m_conversationID);
            updated.lastActivityAt = m_ownAlike->createdAt;
            deliver({ ConversationEvent::conversationUpserted(updated) });
            break;
        }
        case Event::Kind::ownAlikeShows:
            m_ownAlikeEchoed = true;
            deliver({ ConversationEvent::messageCreated(*m_ownAlike) });
            break;
        case Event::Kind::answer: {
            m_answeredOverTeammates = m_answeredOverTeammates || !m_teammateMessages.isEmpty();
            Request &request = m_desk->requests[event.index];
            m_desk->acting = request.send;
            request.client = Request::Client::answered;
            request.clientEndedAt = m_desk->step;
            request.clientEndedSeq = ++m_desk->sequence;
            answered();
            noteDelivered({ m_desk->stored.at(*request.stored).message });
            request.sink.yield(Reply { m_desk->stored.at(*request.stored).message, {}, {}, {}, nullptr });
            break;
        }
        case Event::Kind::fail: {
            Request &request = m_desk->requests[event.index];
            m_desk->acting = request.send;
            const Fate fate = fateOf(request);
            request.client = Request::Client::failed;
            request.clientEndedAt = m_desk->step;
            request.clientEndedSeq = ++m_desk->sequence;
            request.clientEndedTime = trueNow();
            request.endedUnknown = fate == Fate::storedCut || fate == Fate::lostCut;
            const std::exception_ptr error = fate == Fate::refused ? liveSendFailure(QStringLiteral("refused"))
                : fate == Fate::notSent ? liveSendFailure(QStringLiteral("token refresh failed"))
                                        : liveSendFailure(QStringLiteral("connection reset"));
            request.sink.yield(Reply { {}, {}, {}, {}, error });
            break;
        }
        case Event::Kind::echo:
            echo(event.index);
            break;
        case Event::Kind::decorate: {
            Stored &stored = m_desk->stored[event.index];
            stored.decorated = true;
            noteDelivered({ stored.message });
            deliver({ ConversationEvent::messageUpdated(stored.message) });
            break;
        }
        case Event::Kind::bring:
            if (event.index >= 0) {
                noteDelivered({ m_desk->stored.at(event.index).message });
                m_engine->insertLookedUpMessage(m_desk->stored.at(event.index).message);
            } else if (m_x.path == u"reload") {
                m_broughtByReload = true;
                reinstall();
            } else {
                m_askedFirstPage = true;
                m_engine->hydrateConversationMessagesIfNeeded(m_random.id());
            }
            break;
        case Event::Kind::read:
            answerRead(firstPendingRead(event.key), nullptr);
            break;
        case Event::Kind::readFails:
            if (m_online && !m_refusing) {
                m_readFailed = true;
                ++m_readsFailed;
            }
            answerRead(firstPendingRead(event.key), readFailure());
            break;
        case Event::Kind::offline:
            ++m_outagesTaken;
            m_online = false;
            m_streamUp = false;
            break;
        case Event::Kind::online:
            m_online = true;
            catchUp();
            break;
        case Event::Kind::streamDown:
            ++m_streamDropsTaken;
            m_streamUp = false;
            break;
        case Event::Kind::streamUp:
            catchUp();
            break;
        case Event::Kind::outage: {
            // The network is down for the outage's whole length: the engine's timers fire in their
            // order and every read it makes fails; then it comes back, its stream catching up.
            ++m_outagesTaken;
            m_online = false;
            m_streamUp = false;
            const Timestamp until = trueNow() + std::chrono::seconds(event.index);
            for (int turn = 0; turn < 100000; ++turn) {
                runQueued();
                if (failPendingReads())
                    continue;
                const std::optional<Timestamp> next = trueNextWake();
                if (!next || until < *next)
                    break;
                m_clock.advance(*next - trueNow());
            }
            m_clock.advance(until - trueNow());
            runQueued();
            failPendingReads();
            m_online = true;
            catchUp();
            break;
        }
        case Event::Kind::tick:
            m_clock.advance(*trueNextWake() - trueNow());
            break;
        case Event::Kind::retry: {
            const int send = event.index;
            m_desk->acting = send;
            m_sends[send].attempts += 1;
            m_sends[send].retriedAt = trueNow();
            m_sends[send].retryAfterEnd = lastUnansweredEnd(send);
            m_sends[send].retriedSeq = ++m_desk->sequence;
            m_sends[send].retryPending = true;
            m_retriedAt[scopeKey(m_x.sends.at(send).reply)] = m_sends.at(send).retriedSeq;
            m_engine->retrySendMessage(*m_sends.at(send).local);
            break;
        }
        case Event::Kind::wallStep:
            // The wall clock is set: the backend's clock and the steady clock run on unstepped.
            m_wallStepsTaken.insert(event.index);
            m_wallStep += std::chrono::seconds(m_x.wallSteps.at(event.index));
            m_clock.stepWallClock(std::chrono::seconds(m_x.wallSteps.at(event.index)));
            break;
        case Event::Kind::removeFile: {
            // On another device the user removes the last of the copy's files; the change stream
            // reports what is left, and every read from now on shows it.
            ++m_fileRemovalsTaken;
            Stored &stored = m_desk->stored[event.index];
            stored.message.attachments.removeLast();
            stored.filesRemoved = true;
            deliver({ ConversationEvent::messageUpdated(asRead(stored)) });
            break;
        }
        case Event::Kind::refuse:
            ++m_refusalsTaken;
            m_refusing = true;
            break;
        case Event::Kind::answerReads:
            m_refusing = false;
            break;
        case Event::Kind::typing:
            ++m_typings;
            deliver({ typingEvent() });
            break;
        case Event::Kind::refusal: {
            // The backend refuses every read for the refusal's length while the change stream lives,
            // bringing a teammate's typing every ten seconds. With an odd length the user's other
            // calls (a read mark, a task) are answered meanwhile, once a minute.
            ++m_refusalsTaken;
            m_refusing = true;
            m_refusalLasts = true;
            m_failedWhileRefused.clear();
            const Timestamp until = trueNow() + std::chrono::seconds(event.index);
            Timestamp nextTyping = trueNow();
            Timestamp nextAnswer = trueNow() + 1min;
            const bool othersAnswered = event.index % 2 == 1;
            for (int turn = 0; turn < 100000; ++turn) {
                runQueued();
                if (failPendingReads())
                    continue;
                if (!(until < nextTyping) && !(trueNow() < nextTyping)) {
                    deliver({ typingEvent() });
                    nextTyping = trueNow() + 10s;
                    continue;
                }
                if (othersAnswered && !(until < nextAnswer) && !(trueNow() < nextAnswer)) {
                    answered();
                    nextAnswer = trueNow() + 1min;
                    continue;
                }
                Timestamp next = until;
                if (const std::optional<Timestamp> wake = trueNextWake(); wake && *wake < next)
                    next = *wake;
                if (nextTyping < next)
                    next = nextTyping;
                if (othersAnswered && nextAnswer < next)
                    next = nextAnswer;
                if (!(trueNow() < next) && next == until)
                    break;
                m_clock.advance(std::max<std::chrono::microseconds>(next - trueNow(), {}));
            }
            runQueued();
            failPendingReads();
            m_refusing = false;
            m_refusalLasts = false;
            break;
        }
        case Event::Kind::backendStep:
            // The backend's clock is set (a corrected clock, a failover to a node whose clock
            // differs) between two of its answers: what it stamps from now on is that much off.
            m_backendStepsTaken.insert(event.index);
            m_backendStep += std::chrono::seconds(m_x.backendSteps.at(event.index));
            break;
        case Event::Kind::farAhead: {
            // A node whose clock runs two hours ahead of the rest dates a teammate's message.
            m_farAheadPosted = true;
            const Message posted(QUuid::createUuid(), m_conversationID, m_teammate, QStringLiteral("from a node ahead"),
                serverNow() + 2h, 0, false, {}, std::nullopt, std::nullopt, {});
            m_farAheadTimes.insert(posted.createdAt.microsecondsSinceEpoch());
            m_teammateMessages.append(posted);
            m_postedAt.insert(posted.id(), m_desk->step);
            deliver({ ConversationEvent::messageCreated(posted) });
            break;
        }
        case Event::Kind::suspend: {
            // The computer sleeps: nothing runs and the network is down until it is back (a step of its
            // own); the clocks, and the backend's, run on, and the waits that fell due wake as it
            // wakes. The user posts the same words from the phone half-way through.
            ++m_suspendsTaken;
            m_online = false;
            m_streamUp = false;
            const Timestamp midway = trueNow() + std::chrono::seconds(event.index) / 2;
            m_clock.suspend(std::chrono::seconds(event.index));
            if (m_phonesPosted < m_x.phones) {
                ++m_phonesPosted;
                postFromPhone(0, serverTimeAt(midway));
            }
            break;
        }
        case Event::Kind::reinstall:
            m_reinstalled = true;
            reinstall();
            break;
        case Event::Kind::resubscribe:
            ++m_resubscribesTaken;
            openNewStream();
            break;
        case Event::Kind::loadReads:
            ++m_loadsTaken;
            m_pendingLoad = loadSnapshot();
            m_pendingLoadStep = m_desk->step;
            break;
        case Event::Kind::loadInstalls:
            installLoad();
            break;
        case Event::Kind::readMark:
            ++m_readMarksTaken;
            // The user opens the conversation, which marks it read, and leaves it.
            m_host.selectedConversation = m_conversationID;
            m_engine->markConversationReadLocally(m_conversationID);
            m_engine->syncConversationReadState(m_conversationID, true);
            runQueued();
            m_host.selectedConversation.reset();
            break;
        case Event::Kind::otherDeviceRead:
            ++m_otherDeviceReadsTaken;
            // Read up to the newest message the backend holds there; the stream tells of it once the
            // step is through.
            for (const Message &held : backendHolds()) {
                if (held.conversationID() == m_conversationID)
                    m_backendReadThrough = std::max(m_backendReadThrough, held.createdAt);
            }
            m_readStateDue = true;
            break;
        case Event::Kind::teammateEdit: {
            ++m_teammateEditsTaken;
            Message &edited = m_teammateMessages.last();
            edited.body += QStringLiteral(" (edited)");
            edited.isEdited = true;
            edited.updatedAt = serverNow();
            deliver({ ConversationEvent::messageUpdated(edited) });
            break;
        }
        case Event::Kind::phone: {
            const bool later = event.key == u"later";
            if (later && !m_quarterHourPassed) {
                m_quarterHourPassed = true;
                m_clock.advance(15min);
            } else if (!later) {
                ++m_phonesPosted;
            }
            postFromPhone(event.index, serverNow());
            break;
        }
        case Event::Kind::burst: {
            ++m_burstsPosted;
            QList<ConversationEvent> posted;
            for (int index = 0; index < m_x.burstSize; ++index) {
                const Message message(QUuid::createUuid(), m_conversationID, m_teammate,
                    QStringLiteral("from a teammate, %1.%2").arg(m_burstsPosted).arg(index), serverNow(), 0, false, {},
                    std::nullopt, std::nullopt, {});
                m_teammateMessages.append(message);
                m_postedAt.insert(message.id(), m_desk->step);
                posted.append(ConversationEvent::messageCreated(message));
            }
            deliver(posted);
            break;
        }
        case Event::Kind::scroll:
            m_scrolled = true;
            m_host.selectedConversation = m_conversationID;
            m_engine->loadOlderMessages();
            m_host.selectedConversation.reset();
            break;
        case Event::Kind::edit: {
            m_edited = true;
            Stored &stored = m_desk->stored[event.index];
            stored.editedAt = m_desk->step;
            stored.message.body = stored.message.body + QStringLiteral(" (edited)");
            stored.message.isEdited = true;
            stored.message.updatedAt = serverNow();
            deliver({ ConversationEvent::messageUpdated(asRead(stored)) });
            break;
        }
        case Event::Kind::stall: {
            // Time runs on, the engine's timers firing in their order; what they send out waits.
            m_stalled = true;
            const Timestamp until = *heldBackUntil();
            while (const std::optional<Timestamp> next = trueNextWake()) {
                if (until < *next)
                    break;
                m_clock.advance(*next - trueNow());
                runQueued();
            }
            m_clock.advance(until - trueNow());
            break;
        }
        case Event::Kind::teammate: {
            ++m_teammatesPosted;
            Message posted(QUuid::createUuid(), m_conversationID, m_teammate,
                QStringLiteral("from a teammate %1").arg(m_teammatesPosted), serverNow(), 0, false, {}, std::nullopt,
                std::nullopt, {});
            // The backend's row carries when it last changed, as every row read does.
            posted.updatedAt = posted.createdAt;
            m_teammateMessages.append(posted);
            m_postedAt.insert(posted.id(), m_desk->step);
            deliver({ ConversationEvent::messageCreated(posted) });
            break;
        }
        }
        runQueued();
        tellReadState();
        // The uploads that take no step of their own are done now, and so are the reads when they are
        // answered as they go out.
        for (bool acted = true; acted;) {
            acted = false;
            for (qsizetype index = 0; index < m_desk->uploads.size(); ++index) {
                if (m_desk->uploads.at(index).pending && !holdsUpload(m_desk->uploads.at(index))) {
                    completeUpload(index);
                    runQueued();
                    acted = true;
                }
            }
            for (qsizetype index = 0; m_x.promptReads && index < m_desk->reads.size(); ++index) {
                if (m_desk->reads.at(index).pending) {
                    answerRead(index, m_online && !m_refusing ? nullptr : readFailure());
                    runQueued();
                    acted = true;
                }
            }
        }
        QString problem = std::exchange(m_writeProblem, QString());
        if (problem.isEmpty())
            problem = std::exchange(m_readProblem, QString());
        if (problem.isEmpty())
            problem = stepProblem(event, before);
        ++m_desk->step;
        return problem;
    }

    //! Lets everything still due happen and checks the end state; then, a quarter of an hour later,
    //! the same user posts each message still unsent again from another device, and that message is
    //! a message of its own: a send a read has shown was not stored is never taken for it.
    QString finish()
    {
        // The orders end with the connection back: the network, the backend answering reads, and the
        // change stream caught up.
        m_refusing = false;
        // A load whose reads are in installs.
        if (m_pendingLoad) {
            const Event install { Event::Kind::loadInstalls, 0, {}, QStringLiteral("the reload installs") };
            if (QString problem = apply(install); !problem.isEmpty())
                return QStringLiteral("%1: %2").arg(install.label, problem);
        }
        for (const Event::Kind kind : { Event::Kind::online, Event::Kind::streamUp }) {
            for (const Event &event : enabled()) {
                if (event.kind != kind)
                    continue;
                if (QString problem = apply(event); !problem.isEmpty())
                    return QStringLiteral("%1: %2").arg(event.label, problem);
                break;
            }
        }
        // Where read marks are played, the backend answers a call with the connection back.
        if (m_x.readMarks > 0) {
            answered();
            runQueued();
            tellReadState();
        }
        if (QString problem = drain(); !problem.isEmpty())
            return problem;
        if (QString problem = endProblem(); !problem.isEmpty())
            return problem;
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            if (!isRecorded(int(send)))
                continue;
            const Event again { Event::Kind::phone, int(send), QStringLiteral("later"),
                QStringLiteral("the same from a phone") };
            if (QString problem = apply(again); !problem.isEmpty())
                return QStringLiteral("%1: %2").arg(again.label, problem);
        }
        if (QString problem = drain(); !problem.isEmpty())
            return problem;
        return endProblem();
    }

private:
    //! The same user posts send `send`'s message (its words, its files) from another device; the
    //! backend stamps it `createdAt`.
    void postFromPhone(int send, Timestamp createdAt)
    {
        const Message posted = phoneMessage(send, createdAt);
        notePhoneMessage(posted, send);
        deliver({ ConversationEvent::messageCreated(posted) });
    }

    //! Send `send`'s message (its words, its files) as another device of the same user posts it.
    [[nodiscard]] Message phoneMessage(int send, Timestamp createdAt) const
    {
        const SendPlan &plan = m_x.sends.at(send);
        QList<MessageAttachment> files;
        for (const PendingComposerAttachmentDraft &file : m_sends.at(send).staged) {
            // The same file, uploaded from the phone: stored under a path of its own.
            files.append(MessageAttachment(QUuid::createUuid(), AttachmentKind::document,
                SupabaseUploadService::sanitizeFileName(file.fileName), QString(), file.byteSize,
                QStringLiteral("message-attachments"), QStringLiteral("phone/") + QUuid::createUuid().toString()));
        }
        return Message(QUuid::createUuid(), m_conversationID, *m_host.userID, plan.body, createdAt, 0, false, files,
            std::nullopt, plan.reply ? std::optional<QUuid>(m_welcome.id()) : std::optional<QUuid>(), {});
    }

    //! The backend holds `posted` from another device, a message like send `send`'s.
    void notePhoneMessage(const Message &posted, int send)
    {
        m_phoneMessages.append(posted);
        m_postedAt.insert(posted.id(), m_desk->step);
        m_phoneKinds.append(m_sends.at(send).kind);
        m_phoneWindows.append(posted.attachments.isEmpty() ? window(m_sends.at(send).kind) : QList<qsizetype>());
        m_phonePostedSeq.append(++m_desk->sequence);
    }

    //! Plays what is still due, each in a fixed order, until nothing is.
    QString drain()
    {
        for (int round = 0; round < 400; ++round) {
            bool acted = false;
            const auto play = [&](const Event &event) {
                const QString problem = apply(event);
                acted = true;
                return problem;
            };
            QString problem;
            for (const Event &event : enabled()) {
                if (event.kind == Event::Kind::compose || event.kind == Event::Kind::upload
                    || event.kind == Event::Kind::commit || event.kind == Event::Kind::answer
                    || event.kind == Event::Kind::fail || event.kind == Event::Kind::echo
                    || event.kind == Event::Kind::decorate || event.kind == Event::Kind::read) {
                    problem = play(event);
                    break;
                }
            }
            if (!problem.isEmpty())
                return QStringLiteral("while finishing: ") + problem;
            if (acted)
                continue;
            // Whatever the path did not bring comes by the change stream.
            for (qsizetype index = 0; index < m_desk->stored.size() && !acted; ++index) {
                if (!isHeld(m_desk->stored.at(index).message) && !m_desk->stored.at(index).echoed)
                    problem = play(Event { Event::Kind::echo, int(index), {}, QStringLiteral("echo") });
            }
            if (!acted && m_ownAlike && !m_ownAlikeEchoed && !isHeld(*m_ownAlike))
                problem
                    = play(Event { Event::Kind::ownAlikeShows, 0, {}, QStringLiteral("the phone's message comes") });
            if (!problem.isEmpty())
                return QStringLiteral("while finishing: ") + problem;
            if (acted)
                continue;
            if (m_clock.nextWakeTime()) {
                problem = play(Event { Event::Kind::tick, 0, {}, QStringLiteral("wait") });
                if (!problem.isEmpty())
                    return QStringLiteral("while finishing: ") + problem;
                continue;
            }
            break;
        }
        return {};
    }

private:
    struct SendTruth {
        int kind = 0;
        std::optional<QUuid> local;
        int attempts = 0; // started so far (a Retry whose read failed counts too)
        //! When its last Retry was pressed, and when the attempt it followed had ended, on the
        //! unstepped clock.
        std::optional<Timestamp> retriedAt;
        std::optional<Timestamp> retryAfterEnd;
        //! The order its last Retry was pressed in (`Desk::sequence`).
        quint64 retriedSeq = 0;
        //! Its last Retry has written nothing yet, nor shown the row failed again.
        bool retryPending = false;
        QList<PendingComposerAttachmentDraft> staged;
    };

    //! What a step must not lower.
    struct Figures {
        QHash<QUuid, qint64> unread;
        QHash<QUuid, Timestamp> lastActivity;
    };

    //! The send's `file`-th staged file, named after both: an upload tells its send by the name.
    static PendingComposerAttachmentDraft stagedFile(const QString &dir, int send, int file)
    {
        const QString contents = QStringLiteral("send-%1-%2").arg(send).arg(file);
        const QString path = dir + u'/' + contents;
        if (!QFile::exists(path)) {
            QFile staged(path);
            if (!staged.open(QIODevice::WriteOnly) || staged.write(contents.toUtf8()) <= 0)
                qFatal("cannot stage a file");
        }
        PendingComposerAttachmentDraft draft
            = chat::stagedFile(path, QStringLiteral("report %1-%2.txt").arg(send).arg(file));
        draft.byteSize = contents.toUtf8().size();
        return draft;
    }

    [[nodiscard]] QList<PendingComposerAttachmentDraft> staged(int send) const { return m_sends.at(send).staged; }

    [[nodiscard]] bool holdsUpload(const Upload &upload) const
    {
        return m_x.heldUploads == Exploration::HeldUploads::all
            || (m_x.heldUploads == Exploration::HeldUploads::retries && m_sends.at(upload.send).attempts > 1);
    }

    void completeUpload(qsizetype index)
    {
        Upload &upload = m_desk->uploads[index];
        m_desk->acting = upload.send;
        upload.pending = false;
        answered();
        const QString name = SupabaseUploadService::sanitizeFileName(upload.draft.fileName);
        upload.sink.yield(Reply { {}, {}, {},
            MessageAttachment(QUuid::createUuid(), AttachmentKind::document, name, upload.draft.caption,
                upload.draft.data.size(), QStringLiteral("message-attachments"),
                QStringLiteral("stored/") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
            nullptr });
    }

    [[nodiscard]] Fate fateOf(const Request &request) const
    {
        const QList<Fate> &fates = m_x.sends.at(request.send).attempts;
        return fates.at(std::min<qsizetype>(request.attempt, fates.size() - 1));
    }

    [[nodiscard]] static QString attemptName(const Request &request)
    {
        return sendName(request.send) + QString::number(request.attempt + 1);
    }

    [[nodiscard]] QString readKey(const Read &read) const
    {
        if (read.messageID) {
            for (qsizetype index = 0; index < m_desk->stored.size(); ++index) {
                if (m_desk->stored.at(index).message.id() == *read.messageID)
                    return QStringLiteral("one of ")
                        + attemptName(m_desk->requests.at(m_desk->stored.at(index).request));
            }
            return QStringLiteral("one message");
        }
        QString key = read.root                    ? QStringLiteral("thread")
            : read.conversationID == m_random.id() ? QStringLiteral("random")
                                                   : QStringLiteral("general");
        if (read.before)
            key += QStringLiteral(" older");
        return key;
    }

    [[nodiscard]] qsizetype firstPendingRead(const QString &key) const
    {
        for (qsizetype index = 0; index < m_desk->reads.size(); ++index) {
            if (m_desk->reads.at(index).pending && readKey(m_desk->reads.at(index)) == key)
                return index;
        }
        qFatal("no such read");
    }

    [[nodiscard]] Timestamp serverNow() { return serverTimeAt(trueNow()); }
    //! The backend's clock at `trueTime`: ours, the seconds it is ahead, the steps it was set by, and
    //! a microsecond for each message it stored so far. No two of its messages are stored at the
    //! same instant (message order would fall back on their random ids).
    [[nodiscard]] Timestamp serverTimeAt(Timestamp trueTime)
    {
        ++m_serverStamps;
        return trueTime + std::chrono::seconds(m_x.serverAhead) + m_backendStep
            + std::chrono::microseconds(m_serverStamps);
    }

    //! The change stream reports a stored message.
    void echo(qsizetype index)
    {
        Stored &stored = m_desk->stored[index];
        stored.echoed = true;
        Message echo = stored.message;
        if (m_x.path == u"bare stream" && !stored.decorated) {
            echo.attachments.clear();
            echo.decorationsKnown = false;
        } else {
            stored.decorated = true;
        }
        noteDelivered({ echo });
        m_engine->applyConversationEvents({ ConversationEvent::messageCreated(echo) });
    }

    //! The engine saw these messages: their creation times tell it how far the backend's clock is
    //! ahead of its own, at least, as they tell the checks.
    void noteSeen(const QList<Message> &messages)
    {
        for (const Message &message : messages) {
            m_engineSaw.insert(message.id());
            noteBackendTime(message.createdAt);
        }
    }
    void noteSeen(const QList<ConversationEvent> &events)
    {
        for (const ConversationEvent &event : events) {
            if (event.kind() == ConversationEvent::Kind::messageCreated
                || event.kind() == ConversationEvent::Kind::messageUpdated)
                noteSeen(QList<Message> { event.message() });
            if (event.kind() == ConversationEvent::Kind::conversationUpserted)
                noteBackendTime(event.conversation().lastActivityAt);
        }
    }
    void noteBackendTime(Timestamp time)
    {
        // Every time the backend gave, in the order given: a message created then was stored before
        // any write that goes out later.
        m_givenSeq.insert(time.microsecondsSinceEpoch(),
            std::min(m_givenSeq.value(time.microsecondsSinceEpoch(), m_desk->sequence), m_desk->sequence));
        // A time far ahead of the rest, which no other confirms, the engine holds aside.
        if (m_farAheadTimes.contains(time.microsecondsSinceEpoch()))
            return;
        // Against the unstepped clock, as the engine reads it against its steady clock: a step of the
        // wall clock tells nothing about the backend's.
        const std::chrono::microseconds lead = time - trueNow();
        if (!m_backendLead || *m_backendLead < lead)
            m_backendLead = lead;
    }

    [[nodiscard]] bool isStreamPath() const { return m_x.path == u"stream" || m_x.path == u"bare stream"; }

    //! The change stream hands the engine these events, or, while it is down, misses them: its catch-up
    //! brings them when it reconnects.
    void deliver(const QList<ConversationEvent> &events)
    {
        if (!m_streamUp) {
            m_missed.append(events);
            return;
        }
        noteToldUnread(events);
        noteSeen(events);
        m_engine->applyConversationEvents(events);
    }

    //! The unread count the stream knows as it tells these: another teammate's message counts one
    //! more, a read state tells it.
    void noteToldUnread(const QList<ConversationEvent> &events)
    {
        for (const ConversationEvent &event : events) {
            if (event.kind() == ConversationEvent::Kind::messageCreated
                && event.message().conversationID() == m_conversationID && event.message().authorID() == m_teammate)
                ++m_streamKnownUnread;
            else if (event.kind() == ConversationEvent::Kind::readStateUpdated
                && event.conversationID() == m_conversationID) {
                m_streamKnownUnread = event.unreadCount();
                m_toldReadState = true;
                if (event.lastReadAt())
                    m_toldReadThrough = std::max(m_toldReadThrough, *event.lastReadAt());
            }
        }
    }

    //! The change stream reconnects and catches up: what it missed while it was down, and, where
    //! copies come by the stream, every stored message it has not reported yet, read whole; then the
    //! word that it is in touch again, also when it missed nothing. The backend was reached.
    void catchUp()
    {
        m_streamUp = true;
        QList<ConversationEvent> events = std::exchange(m_missed, {});
        if (isStreamPath()) {
            for (Stored &stored : m_desk->stored) {
                if (stored.echoed)
                    continue;
                stored.echoed = true;
                stored.decorated = true;
                noteDelivered({ stored.message });
                events.append(ConversationEvent::messageCreated(stored.message));
            }
        }
        // Where the unread count is followed, its catch-up reads it too.
        noteToldUnread(events);
        if (modelsReadState() && backendUnread() != m_streamKnownUnread) {
            events.append(ConversationEvent::readStateUpdated(m_conversationID, backendUnread(), m_backendReadThrough));
            m_streamKnownUnread = backendUnread();
            m_toldReadState = true;
            m_toldReadThrough = std::max(m_toldReadThrough, m_backendReadThrough);
        }
        // The word that it is in touch again: the backend was reached.
        events.append(ConversationEvent::caughtUp());
        noteReachable();
        noteSeen(events);
        m_engine->applyConversationEvents(events);
    }

    //! The backend answered a call with a success status: the live client core says so to the
    //! engine, as the doubles stand for what it sends.
    void answered()
    {
        m_host.reachability.noteReached();
        noteReachable();
    }

    //! The engine heard that the backend was reached (an answered call, or the change stream's word
    //! that it is in touch): settling reads waiting for that go on, their failures still counted.
    void noteReachable()
    {
        for (auto reached = m_reachedSinceFailure.begin(); reached != m_reachedSinceFailure.end(); ++reached)
            *reached = true;
    }

    //! Whether the settling reads of a scope (its root, or none) wait for the connection: they failed
    //! as often in a row as the engine tries them, and nothing was heard from the backend since.
    [[nodiscard]] bool waitsForConnection(const std::optional<QUuid> &root) const
    {
        const QUuid key = root.value_or(QUuid());
        return m_failedInARow.value(key) >= ChatEngine::settlingReadFailureLimit
            && !m_reachedSinceFailure.value(key, true);
    }

    [[nodiscard]] static QUuid scopeKey(bool reply, const QUuid &root) { return reply ? root : QUuid(); }
    [[nodiscard]] QUuid scopeKey(bool reply) const { return scopeKey(reply, m_welcome.id()); }

    //! The time as the backend's clock and the steady clock measure it (less the backend's lead): the
    //! wall clock less the steps it was set by.
    [[nodiscard]] Timestamp trueNow() const { return m_clock.now() - m_wallStep; }
    [[nodiscard]] std::optional<Timestamp> trueNextWake() const
    {
        const std::optional<Timestamp> next = m_clock.nextWakeTime();
        return next ? std::optional<Timestamp>(*next - m_wallStep) : std::nullopt;
    }

    //! How a read fails: no network, or the backend refusing it with an error status.
    [[nodiscard]] std::exception_ptr readFailure() const
    {
        return m_online ? liveSendFailure(QStringLiteral("503"))
                        : std::make_exception_ptr(std::runtime_error("offline"));
    }

    //! Fails every read waiting; whether there was one.
    bool failPendingReads()
    {
        bool failed = false;
        for (qsizetype index = 0; index < m_desk->reads.size(); ++index) {
            if (m_desk->reads.at(index).pending) {
                answerRead(index, readFailure());
                runQueued();
                failed = true;
            }
        }
        return failed;
    }

    [[nodiscard]] ConversationEvent typingEvent() const
    {
        return ConversationEvent::typingStateChanged(m_conversationID, m_teammate, true, std::nullopt);
    }

    //! A stored message as a read of the backend (or its change stream's update) gives it: on the
    //! "bare stream" path its attachments and mentions cannot be read until the update that reads
    //! them has come.
    [[nodiscard]] static Message asRead(const Stored &stored)
    {
        Message read = stored.message;
        if (!stored.decorated) {
            read.attachments.clear();
            read.decorationsKnown = false;
        }
        return read;
    }

    //! The engine is given these messages: a stored one not edited yet is seen as it was stored.
    //! `intoView`: the path shows what it brings (a read of one message the engine makes for itself
    //! shows it only while the engine still wants it).
    void noteDelivered(const QList<Message> &messages, bool intoView = true)
    {
        noteSeen(messages);
        for (Stored &stored : m_desk->stored) {
            for (const Message &message : messages) {
                if (message.id() != stored.message.id())
                    continue;
                if (intoView)
                    stored.deliveredAt = m_desk->step;
                if (stored.firstGivenSeq == 0)
                    stored.firstGivenSeq = ++m_desk->sequence;
                stored.seenUnedited = stored.seenUnedited || stored.editedAt < 0;
            }
        }
    }

    //! The attempts of sends of `kind` whose copy a message posted now from another device may be
    //! taken for: those whose write is out, or that ended without an answer while no read of where
    //! their copy would be, begun after they ended, has been answered. Nothing tells such a message
    //! from their copy (the one case no evidence separates); once such a read was answered, a
    //! message newer than everything it held is another message, and once an attempt's own answer
    //! came, its copy is known.
    [[nodiscard]] QList<qsizetype> window(int kind) const
    {
        QList<qsizetype> attempts;
        for (qsizetype index = 0; index < m_desk->requests.size(); ++index) {
            const Request &request = m_desk->requests.at(index);
            if (m_sends.at(request.send).kind != kind || !isRecorded(request.send))
                continue;
            if (request.client == Request::Client::waiting || (request.endedUnknown && request.closedAt < 0))
                attempts.append(index);
        }
        return attempts;
    }

    //! The kind of send the message posted from another device (`index`) may be taken for, or -1:
    //! while one of the attempts it was posted in the window of has not had its own answer.
    [[nodiscard]] int phoneKind(qsizetype index) const
    {
        for (const qsizetype request : m_phoneWindows.at(index)) {
            if (m_desk->requests.at(request).client != Request::Client::answered)
                return m_phoneKinds.at(index);
        }
        // Posted after a write of the kind whose read ruled on it, and stamped, as far as the engine
        // knows the backend's clock, within the late-commit window after that read began: nothing
        // tells it from a copy that committed late.
        const Message &posted = m_phoneMessages.at(index);
        for (const Request &request : std::as_const(m_desk->requests)) {
            if (posted.attachments.isEmpty() && m_sends.at(request.send).kind == m_phoneKinds.at(index)
                && request.endedUnknown && request.closedAt >= 0 && request.sentSeq < m_phonePostedSeq.at(index)
                && withinLateCommitWindow(request, posted.createdAt))
                return m_phoneKinds.at(index);
        }
        return -1;
    }

    //! Whether a message created at `createdAt` may be a late commit of `request`, which a read ruled
    //! on: stamped no later than `ChatEngine::lateCommitWindow` after that read began, as far as the
    //! backend's times the engine was given tell.
    [[nodiscard]] bool withinLateCommitWindow(const Request &request, Timestamp createdAt) const
    {
        return m_backendLead && !(request.closingReadBegan + *m_backendLead + ChatEngine::lateCommitWindow < createdAt);
    }

    //! Whether the backend gave `time` before the write `request` went out.
    [[nodiscard]] bool givenBefore(Timestamp time, const Request &request) const
    {
        const auto given = m_givenSeq.constFind(time.microsecondsSinceEpoch());
        return given != m_givenSeq.cend() && *given < request.sentSeq;
    }

    //! When the newest row shown where a send goes (the timeline, or for a reply its open thread)
    //! was created.
    [[nodiscard]] std::optional<Timestamp> newestShownFor(bool reply) const
    {
        std::optional<Timestamp> newest;
        const MessageTimeline *timeline = m_engine->messages(m_conversationID);
        const MessageTimeline *thread = reply ? m_engine->threadMessages(m_welcome.id()) : nullptr;
        for (const MessageTimeline *shown : { timeline, thread }) {
            if (shown && !shown->isEmpty() && (!newest || *newest < shown->last().createdAt))
                newest = shown->last().createdAt;
        }
        return newest;
    }

    //! When the hold-back ends of the first row that shows as sending with nothing of its send under
    //! way, if there is one.
    [[nodiscard]] std::optional<Timestamp> heldBackUntil() const
    {
        std::optional<Timestamp> until;
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            const SendTruth &truth = m_sends.at(send);
            if (!isRecorded(int(send)) || isRunning(int(send)) || !showsOwnRow(int(send)))
                continue;
            const std::optional<MessageDeliveryState> state = stateOf(*truth.local);
            if (!state || state->kind() != MessageDeliveryState::Kind::sending)
                continue;
            if (const std::optional<Timestamp> end = lastUnansweredEnd(int(send));
                end && (!until || *end + holdBack < *until))
                until = *end + holdBack;
        }
        return until;
    }

    //! When the send's last attempt that ended without its answer ended, if one did.
    [[nodiscard]] std::optional<Timestamp> lastUnansweredEnd(int send) const
    {
        std::optional<Timestamp> lastEnd;
        for (const Request &request : std::as_const(m_desk->requests)) {
            if (request.send == send && request.clientEndedAt >= 0 && request.client != Request::Client::answered)
                lastEnd = request.clientEndedTime;
        }
        return lastEnd;
    }

    void openThread()
    {
        m_host.selectedConversation = m_general.id();
        m_engine->openThread(m_welcome.id());
        m_host.selectedConversation.reset();
        runQueued();
    }

    //! What the backend holds now, as a read returns it: the conversation's messages and every stored
    //! one. On the "bare stream" path a message's attachments and mentions cannot be read until the
    //! update that reads them has come.
    [[nodiscard]] QList<Message> backendHolds() const
    {
        QList<Message> all;
        if (m_conversationID == m_general.id()) {
            all.append(m_welcome);
            all.append(m_history);
        }
        all.append(m_teammateMessages);
        all.append(m_phoneMessages);
        for (const Stored &stored : std::as_const(m_desk->stored))
            all.append(asRead(stored));
        std::sort(all.begin(), all.end(), messagePrecedes);
        return all;
    }

    //! The backend commits the request's message, stamped now, or `atStart` with its transaction's
    //! start: when the write reached it.
    void commit(qsizetype requestIndex, bool atStart = false)
    {
        Request &request = m_desk->requests[requestIndex];
        Stored stored;
        stored.request = requestIndex;
        stored.committedAt = m_desk->step;
        const Timestamp stamp = atStart ? request.reachedTime + std::chrono::seconds(m_x.serverAhead)
                + request.backendStepThen + std::chrono::microseconds(++m_serverStamps)
                                        : serverNow();
        stored.message = Message(QUuid::createUuid(), request.conversationID, request.authorID, request.draft.body,
            stamp, 0, false, request.draft.attachments, std::nullopt, request.draft.replyToMessageID,
            request.draft.mentionedUserIDs);
        stored.message.updatedAt = stamp;
        // The backend stores the message and marks the conversation read for its author with it.
        m_backendReadThrough = std::max(m_backendReadThrough, stamp);
        m_readStateDue = m_readStateDue || modelsReadState();
        // Late: a read of where it would be, begun after its attempt ended, has already been answered
        // without it.
        if (request.clientEndedAt >= 0) {
            for (const Read &read : std::as_const(m_desk->reads)) {
                stored.late = stored.late
                    || (read.answered && !read.messageID && !read.before
                        && read.conversationID == request.conversationID && read.root == request.draft.replyToMessageID
                        && waitedFor(read, request));
            }
        }
        stored.decorated = m_x.path != u"bare stream";
        request.stored = m_desk->stored.size();
        m_desk->stored.append(std::move(stored));
    }

    void answerRead(qsizetype index, std::exception_ptr error)
    {
        Read &read = m_desk->reads[index];
        read.pending = false;
        read.answeredAt = m_desk->step;
        Reply reply;
        reply.error = error;
        if (error && !read.messageID)
            noteFailedRead(read);
        if (!error) {
            read.answered = true;
            answered();
            if (!read.messageID)
                m_failedInARow.remove(read.root.value_or(QUuid()));
            if (read.messageID) {
                // A read of one message reads its attachments too; from then on every read does.
                std::optional<Message> found;
                for (Stored &stored : m_desk->stored) {
                    if (stored.message.id() == *read.messageID) {
                        stored.decorated = true;
                        found = stored.message;
                    }
                }
                if (found)
                    noteDelivered({ *found }, false);
                reply.single = found;
            } else {
                PageRequest request { read.conversationID, read.root, read.before, messagePageSize };
                QList<Message> holds = backendHolds();
                if (read.before) {
                    holds.removeIf([&](const Message &m) { return !(m.createdAt < *read.before); });
                }
                reply.page = newestPageOf(holds, request);
                // The engine's own reads of where copies would be show only what they take for a
                // copy; the pages the user asks for (a first page, a thread's, an older one) show all.
                const bool asked = m_x.path == u"first page" || m_x.path == u"thread page" || m_x.olderPage;
                noteDelivered(reply.page->messages, asked);
                if (!read.before)
                    noteClosingRead(read, holds);
            }
        }
        read.sink.yield(std::move(reply));
    }

    //! A read of where copies would be failed. As many in a row as the engine tries, and its reads
    //! of that place wait for the connection to come back; a failed read settles nothing.
    void noteFailedRead(const Read &read)
    {
        const QUuid key = read.root.value_or(QUuid());
        if (m_refusalLasts)
            noteFailedWhileRefused(key);
        ++m_failedInARow[key];
        m_lastFailure.insert(key, trueNow());
        m_lastFailureSeq.insert(key, ++m_desk->sequence);
        m_reachedSinceFailure.insert(key, false);
        // A Retry waiting for a read there writes nothing now: its row shows failed (or held back).
        for (int send = 0; send < m_sends.size(); ++send) {
            if (scopeKey(m_x.sends.at(send).reply) == key)
                m_sends[send].retryPending = false;
        }
    }

    //! 9. While a refusal lasts, the reads of a place that failed within the last hour, from a
    //! Retry's own read on (it asks for a read at once), are no more than the bound.
    void noteFailedWhileRefused(const QUuid &key)
    {
        if (m_x.path == u"first page" || m_x.path == u"thread page" || m_x.olderPage)
            return;
        QList<Timestamp> &failed = m_failedWhileRefused[key];
        if (m_retriedAt.value(key) > m_lastFailureSeq.value(key))
            failed.clear();
        const Timestamp now = trueNow();
        failed.removeIf([&](const Timestamp &at) { return !(now - 1h < at); });
        failed.append(now);
        if (failed.size() > failedReadsInAnHour && m_readProblem.isEmpty()) {
            m_readProblem = QStringLiteral("%1 reads of where a copy would be failed within an hour while the "
                                           "backend refused them and the stream lived, where at most %2 may")
                                .arg(failed.size())
                                .arg(failedReadsInAnHour);
        }
    }

    //! A newest page of where copies would be was answered: it is the first such read, begun after
    //! they ended, of the attempts that have had none. Their copies stored before it and more than
    //! a settling read's pages deep are beyond what the engine reads.
    void noteClosingRead(const Read &read, const QList<Message> &holds)
    {
        for (qsizetype index = 0; index < m_desk->requests.size(); ++index) {
            Request &request = m_desk->requests[index];
            if (!request.endedUnknown || request.closedAt >= 0 || !waitedFor(read, request)
                || read.conversationID != request.conversationID || read.root != request.draft.replyToMessageID)
                continue;
            request.closedAt = m_desk->step;
            request.closingReadBegan = read.beganTime;
            if (!request.stored)
                continue;
            Stored &stored = m_desk->stored[*request.stored];
            qsizetype newer = 0;
            for (const Message &held : holds) {
                newer += held.conversationID() == read.conversationID && held.parentMessageID == read.root
                        && messagePrecedes(stored.message, held)
                    ? 1
                    : 0;
            }
            stored.beyondReach = newer >= qsizetype(ChatEngine::settlingReadPageLimit) * messagePageSize;
        }
    }

    //! The open workspace installed again, as a workspace load fetches it from the backend: the
    //! conversations with their last activity, and the newest page of each loaded conversation's
    //! timeline (its top-level messages). A thread that was open is opened again, as the user would.
    void reinstall()
    {
        const QList<Message> holds = backendHolds();
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = *m_host.workspaceID;
        for (const Conversation &listed : { m_general, m_random }) {
            Conversation now = *m_engine->conversations()->find(listed.id());
            now.lastActivityAt = listed.lastActivityAt;
            for (const Message &held : holds) {
                if (held.conversationID() == listed.id() && now.lastActivityAt < held.createdAt)
                    now.lastActivityAt = held.createdAt;
            }
            snapshot.conversations.append(now);
        }
        const MessagePage page = newestPageOf(holds, PageRequest { m_general.id(), std::nullopt, std::nullopt, 30 });
        snapshot.messagesByConversation.insert(m_general.id(), page.messages);
        ConversationPaginationState paging;
        paging.hasOlderMessages = page.hasMore;
        if (!page.messages.isEmpty())
            paging.oldestLoadedAt = page.messages.first().createdAt;
        snapshot.paginationByConversation.insert(m_general.id(), paging);
        noteDelivered(page.messages);
        // The load's reads were answered.
        answered();
        m_lastReloadStep = m_desk->step;
        m_lastReloadPage.clear();
        for (const Message &held : page.messages)
            m_lastReloadPage.insert(held.id());
        if (m_x.path != u"first page" && m_engine->messages(m_random.id()))
            snapshot.messagesByConversation.insert(m_random.id(), {});
        const bool threadWasOpen = m_engine->activeThreadRootMessageID().has_value();
        for (const Conversation &listed : std::as_const(snapshot.conversations))
            noteBackendTime(listed.lastActivityAt);
        m_engine->installWorkspace(snapshot);
        if (threadWasOpen)
            openThread();
    }

    //! Whether `request`'s copy, committed now, commits within the look-back of its stamp (the
    //! transaction's start, as it reached the backend): always where no stream opens from a time;
    //! where one does, the backend's limit on a statement's time bounds how late a row commits.
    [[nodiscard]] bool commitsWithinLookBack(const Request &request) const
    {
        return m_x.resubscribes + m_x.loads == 0
            || trueNow() < request.reachedTime + ConversationStreamBaseline::lookBack;
    }

    //! Whether the walk follows the unread count the backend keeps, and the stream tells it as it
    //! changes: where read marks, loads or new streams are played.
    [[nodiscard]] bool modelsReadState() const { return m_x.readMarks + m_x.loads + m_x.resubscribes > 0; }

    //! The teammates' messages in the conversation the backend counts unread for the user: those after
    //! its read mark.
    [[nodiscard]] qint64 backendUnread() const
    {
        return std::count_if(m_teammateMessages.cbegin(), m_teammateMessages.cend(), [&](const Message &message) {
            return message.conversationID() == m_conversationID && m_backendReadThrough < message.createdAt;
        });
    }

    //! A read mark reached the backend: a first one reads the conversation's newest message and marks
    //! it read up to that; one sent again, up to the time it gives. The stream tells of the read
    //! state it changed once the step is through.
    bool markRead(std::optional<Timestamp> readThrough)
    {
        if (!m_online || (!readThrough && m_refusing))
            return false;
        Timestamp upTo = readThrough.value_or(m_backendReadThrough);
        if (!readThrough) {
            for (const Message &held : backendHolds()) {
                if (held.conversationID() == m_conversationID)
                    upTo = std::max(upTo, held.createdAt);
            }
        }
        // Where the user reads on other devices too, the backend keeps what a mark sent again writes.
        if (readThrough && m_x.otherDeviceReads > 0) {
            if (*readThrough < m_toldReadThrough && m_readBackProblem.isEmpty())
                m_readBackProblem = QStringLiteral("a read mark sent again moved the read position back past a read "
                                                   "the engine was told of");
            m_backendReadThrough = upTo;
        } else {
            m_backendReadThrough = std::max(m_backendReadThrough, upTo);
        }
        m_readStateDue = true;
        return true;
    }

    //! The stream tells the unread count the backend keeps, when it differs from what it told.
    void tellReadState()
    {
        if (!std::exchange(m_readStateDue, false) || !m_streamUp || backendUnread() == m_streamKnownUnread)
            return;
        deliver({ ConversationEvent::readStateUpdated(m_conversationID, backendUnread(), m_backendReadThrough) });
        runQueued();
    }

    //! A new change stream opens from what the engine was given: the old one is gone with what it
    //! missed, and the new one's first pass announces the unread count the backend keeps where the
    //! baseline shows another, and every message created or changed since the baseline's floor, as
    //! created, read whole; then that it is in touch.
    void openNewStream()
    {
        m_missed.clear();
        m_streamUp = true;
        const std::optional<ConversationStreamBaseline> baseline = m_engine->liveUpdatesBaseline();
        if (!baseline)
            return;
        const Timestamp floor = baseline->messagesFloor();
        QList<ConversationEvent> events;
        // As the live stream's pass does: a conversation whose row differs from the one shown
        // (its last activity) comes as the backend holds it, then its unread count where it differs.
        const QList<Conversation> rows = backendConversations();
        for (const Conversation &shown : baseline->conversations) {
            const auto row = std::find_if(
                rows.cbegin(), rows.cend(), [&](const Conversation &held) { return held.id() == shown.id(); });
            if (row == rows.cend())
                continue;
            if (row->lastActivityAt != shown.lastActivityAt)
                events.append(ConversationEvent::conversationUpserted(*row));
            if (shown.id() == m_conversationID && shown.unreadCount != backendUnread())
                events.append(
                    ConversationEvent::readStateUpdated(m_conversationID, backendUnread(), m_backendReadThrough));
        }
        QList<Message> announced;
        const auto since = [&](const Message &message) {
            return !(message.createdAt < floor) || !(message.updatedAt.value_or(message.createdAt) < floor);
        };
        for (Stored &stored : m_desk->stored) {
            if (!since(stored.message))
                continue;
            stored.echoed = true;
            stored.decorated = true;
            announced.append(stored.message);
        }
        QList<Message> others = m_teammateMessages + m_phoneMessages;
        if (m_conversationID == m_general.id())
            others += QList<Message> { m_welcome } + m_history;
        for (const Message &message : std::as_const(others)) {
            if (since(message))
                announced.append(message);
        }
        std::sort(announced.begin(), announced.end(), messagePrecedes);
        for (const Message &message : std::as_const(announced)) {
            events.append(ConversationEvent::messageCreated(message));
            if (m_ownAlike && message.id() == m_ownAlike->id())
                m_ownAlikeEchoed = true;
        }
        events.append(ConversationEvent::caughtUp());
        noteDelivered(announced);
        noteReachable();
        noteSeen(events);
        m_streamKnownUnread = backendUnread();
        m_engine->applyConversationEvents(events);
    }

    //! The conversations as the backend holds them now: their last activity, and the unread count
    //! it keeps for the user.
    [[nodiscard]] QList<Conversation> backendConversations() const
    {
        const QList<Message> holds = backendHolds();
        QList<Conversation> rows;
        for (const Conversation &listed : { m_general, m_random }) {
            Conversation now = *m_engine->conversations()->find(listed.id());
            now.lastActivityAt = listed.lastActivityAt;
            for (const Message &held : holds) {
                if (held.conversationID() == listed.id() && now.lastActivityAt < held.createdAt)
                    now.lastActivityAt = held.createdAt;
            }
            now.unreadCount = listed.id() == m_conversationID ? backendUnread() : 0;
            rows.append(now);
        }
        return rows;
    }

    //! A load of the open workspace reads what the backend holds now: its conversations with their
    //! last activity and the unread count the backend keeps, and the newest page of the conversation.
    [[nodiscard]] ChatWorkspaceSnapshot loadSnapshot()
    {
        const QList<Message> holds = backendHolds();
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = *m_host.workspaceID;
        snapshot.conversations = backendConversations();
        const MessagePage page = newestPageOf(holds, PageRequest { m_general.id(), std::nullopt, std::nullopt, 30 });
        snapshot.messagesByConversation.insert(m_general.id(), page.messages);
        ConversationPaginationState paging;
        paging.hasOlderMessages = page.hasMore;
        if (!page.messages.isEmpty())
            paging.oldestLoadedAt = page.messages.first().createdAt;
        snapshot.paginationByConversation.insert(m_general.id(), paging);
        if (m_x.path != u"first page" && m_engine->messages(m_random.id()))
            snapshot.messagesByConversation.insert(m_random.id(), {});
        // The load's reads were answered.
        answered();
        return snapshot;
    }

    //! The load read before installs what it read, then the streams start again.
    void installLoad()
    {
        const ChatWorkspaceSnapshot snapshot = *std::exchange(m_pendingLoad, std::nullopt);
        const QList<Message> page = snapshot.messagesByConversation.value(m_general.id());
        noteDelivered(page);
        m_lastReloadStep = m_pendingLoadStep;
        m_lastReloadPage.clear();
        for (const Message &held : page)
            m_lastReloadPage.insert(held.id());
        m_deliveredMarksDropped = true;
        const bool threadWasOpen = m_engine->activeThreadRootMessageID().has_value();
        for (const Conversation &listed : std::as_const(snapshot.conversations))
            noteBackendTime(listed.lastActivityAt);
        m_engine->installWorkspace(snapshot);
        if (threadWasOpen)
            openThread();
        openNewStream();
    }

    void abandonAll()
    {
        const auto end = [](ReplySink &sink) {
            if (!sink.isTerminated())
                sink.finish(std::make_exception_ptr(CancellationError()));
        };
        for (Request &request : m_desk->requests)
            end(request.sink);
        for (Read &read : m_desk->reads)
            end(read.sink);
        for (Upload &upload : m_desk->uploads)
            end(upload.sink);
    }

    //! Whether the send's own attempt still to write can be the one that wrote `draft`: what it
    //! carries is the send's (a file by its name), and a started attempt of it has not written.
    [[nodiscard]] bool mayHaveWritten(int send, const MessageDraft &draft) const
    {
        const SendTruth &truth = m_sends.at(send);
        const SendPlan &plan = m_x.sends.at(send);
        if (!isRecorded(send) || isRunning(send) || writesOf(send) >= truth.attempts || draft.body != plan.body
            || draft.replyToMessageID.has_value() != plan.reply || draft.attachments.size() != truth.staged.size())
            return false;
        for (qsizetype file = 0; file < truth.staged.size(); ++file) {
            if (draft.attachments.at(file).name
                != SupabaseUploadService::sanitizeFileName(truth.staged.at(file).fileName))
                return false;
        }
        return true;
    }

    //! The send a write belongs to: among those whose attempt the engine has under way and that
    //! may have written it, the first attempt of the send the step being played composed, or else a
    //! Retry, which may have waited for a read and writes in whatever step that read settles it.
    //! Retries that may write together write in the order they were pressed.
    [[nodiscard]] int writerOf(const MessageDraft &draft) const
    {
        const auto mayBeWriter = [&](int send) {
            const SendTruth &truth = m_sends.at(send);
            return truth.local && m_engine->isSendUnderWay(*truth.local) && mayHaveWritten(send, draft);
        };
        if (m_desk->acting >= 0 && writesOf(m_desk->acting) == 0 && mayBeWriter(m_desk->acting))
            return m_desk->acting;
        int found = -1;
        for (int send = 0; send < m_sends.size(); ++send) {
            if (mayBeWriter(send) && (found < 0 || m_sends.at(send).retriedSeq < m_sends.at(found).retriedSeq))
                found = send;
        }
        return found;
    }

    [[nodiscard]] int writesOf(int send) const
    {
        int writes = 0;
        for (const Request &request : std::as_const(m_desk->requests))
            writes += request.send == send ? 1 : 0;
        return writes;
    }

    void noteWrite(qsizetype index)
    {
        Request &request = m_desk->requests[index];
        request.send = -1; // not counted while its writer is looked for
        request.send = writerOf(request.draft);
        if (request.send < 0) {
            m_writeProblem = QStringLiteral("a write went out that no send awaited");
            return;
        }
        request.attempt = m_sends.at(request.send).attempts - 1;
        request.sentSeq = ++m_desk->sequence;
        request.reachedTime = trueNow();
        request.backendStepThen = m_backendStep;
        m_sends[request.send].retryPending = false;
        if (!isRecorded(request.send)) {
            m_writeProblem = QStringLiteral("send %1 wrote after it had ended").arg(sendName(request.send));
            return;
        }
        for (const Request &earlier : std::as_const(m_desk->requests)) {
            if (&earlier != &request && earlier.send == request.send && earlier.attempt == request.attempt)
                m_writeProblem = QStringLiteral("send %1 wrote twice in one attempt").arg(sendName(request.send));
        }
        if (copyKnown(request.send)) {
            m_writeProblem = QStringLiteral("the retry of send %1 wrote while its stored copy was known")
                                 .arg(sendName(request.send));
        }
        // 3. ... and never while an earlier attempt of it may have been stored unseen: each that ended
        // without an answer had a read of where its copy would be, begun after it ended, answered.
        for (const Request &earlier : std::as_const(m_desk->requests)) {
            if (&earlier != &request && earlier.send == request.send && earlier.endedUnknown && earlier.closedAt < 0) {
                m_writeProblem = QStringLiteral("the retry of send %1 wrote while %2 may have been stored unseen")
                                     .arg(sendName(request.send), attemptName(earlier));
            }
        }
        // A message posted from another device that the engine has not seen yet, stored later than
        // the backend's time as far as the engine knows it now less the margin it keeps, may be this
        // write's copy as far as any evidence tells: it was stored a moment before the write, closer
        // than the engine can know. Not once the backend gave its creation time (as the conversation's
        // last activity, or in a page): it was stored before the write.
        const std::optional<Timestamp> storedAfter = m_backendLead
            ? std::optional<Timestamp>(trueNow() + *m_backendLead - BackendClockBound::margin)
            : std::nullopt;
        for (qsizetype phone = 0; phone < m_phoneMessages.size(); ++phone) {
            const Message &posted = m_phoneMessages.at(phone);
            if (m_phoneKinds.at(phone) == m_sends.at(request.send).kind && posted.attachments.isEmpty()
                && !m_engineSaw.contains(posted.id()) && !givenBefore(posted.createdAt, request)
                && (!storedAfter || *storedAfter < posted.createdAt))
                m_phoneWindows[phone].append(index);
        }
    }

    //! An upload is its send's, told by its file's name: a Retry that waited for a read uploads in
    //! any step.
    void noteUpload(qsizetype index)
    {
        Upload &upload = m_desk->uploads[index];
        upload.send = -1;
        for (int send = 0; send < m_sends.size() && upload.send < 0; ++send) {
            for (const PendingComposerAttachmentDraft &file : m_sends.at(send).staged) {
                if (file.fileName == upload.draft.fileName)
                    upload.send = send;
            }
        }
        if (upload.send < 0) {
            m_writeProblem = QStringLiteral("an upload went out that no send awaited");
            upload.send = 0;
        }
    }

    //! 9. A settling read goes out no sooner than the back-off after the reads of its place that
    //! failed in a row since one was last answered, and past `settlingReadFailureLimit` of them only
    //! once the backend was reached since the last (an answered call, or the stream's word that it is
    //! in touch; no other stream event). A Retry pressed since asks for its read at once. Checked
    //! where the engine's own reads are all the page reads there are.
    void noteRead(qsizetype index)
    {
        const Read &read = m_desk->reads.at(index);
        if (read.messageID || m_x.path == u"first page" || m_x.path == u"thread page" || m_x.olderPage)
            return;
        const QUuid key = read.root.value_or(QUuid());
        const int failed = m_failedInARow.value(key);
        if (failed == 0 || m_retriedAt.value(key) > m_lastFailureSeq.value(key))
            return;
        if (failed >= ChatEngine::settlingReadFailureLimit && !m_reachedSinceFailure.value(key)) {
            m_readProblem = QStringLiteral("a read of where a copy would be went out after %1 failed in a row, "
                                           "with nothing answered since")
                                .arg(failed);
            return;
        }
        const std::chrono::microseconds since = trueNow() - m_lastFailure.value(key);
        const std::chrono::microseconds wait = ChatEngine::settlingReadWait(failed);
        if (since < wait) {
            m_readProblem = QStringLiteral("a read of where a copy would be went out %1 s after %2 failed in a row, "
                                           "where the back-off waits %3 s")
                                .arg(double(since.count()) / 1e6)
                                .arg(failed)
                                .arg(double(wait.count()) / 1e6);
        }
    }

    // What the engine shows ------------------------------------------------------------------------

    [[nodiscard]] const Message *held(const QUuid &id, const std::optional<QUuid> &root) const
    {
        if (const MessageTimeline *timeline = m_engine->messages(m_conversationID)) {
            if (const Message *message = timeline->find(id))
                return message;
        }
        if (root) {
            if (const MessageTimeline *thread = m_engine->threadMessages(*root))
                return thread->find(id);
        }
        return nullptr;
    }
    [[nodiscard]] bool isHeld(const Message &message) const
    {
        return held(message.id(), message.parentMessageID) != nullptr;
    }
    [[nodiscard]] std::optional<MessageDeliveryState> stateOf(const QUuid &id) const
    {
        return deliveryStateOf(*m_engine, id);
    }
    [[nodiscard]] bool isRecorded(int send) const
    {
        return m_sends.at(send).local && m_engine->pendingMessageSends().contains(*m_sends.at(send).local);
    }
    [[nodiscard]] bool showsOwnRow(int send) const
    {
        const SendTruth &truth = m_sends.at(send);
        return truth.local && m_engine->messages(m_conversationID)
            && m_engine->messages(m_conversationID)->contains(*truth.local);
    }
    [[nodiscard]] bool showsFailed(int send) const
    {
        const std::optional<MessageDeliveryState> state
            = m_sends.at(send).local ? stateOf(*m_sends.at(send).local) : std::nullopt;
        return isRecorded(send) && showsOwnRow(send) && state && state->kind() == MessageDeliveryState::Kind::failed;
    }
    //! The send's attempt is under way: uploading, or its write out and unanswered.
    [[nodiscard]] bool isRunning(int send) const
    {
        for (const Upload &upload : std::as_const(m_desk->uploads)) {
            if (upload.send == send && upload.pending)
                return true;
        }
        for (const Request &request : std::as_const(m_desk->requests)) {
            if (request.send == send && request.client == Request::Client::waiting)
                return true;
        }
        // Between an attempt's start and its write (a turn of the event loop) nothing is waited on.
        return false;
    }
    [[nodiscard]] bool isWriting(int send) const
    {
        for (const Request &request : std::as_const(m_desk->requests)) {
            if (request.send == send && request.client == Request::Client::waiting)
                return true;
        }
        return false;
    }
    //! The kind of send a message may be the stored message of: its own request's, or, for a
    //! message posted from another device while a send of that kind could not tell it from its
    //! copy, that kind. None (-1) for every other message.
    [[nodiscard]] int kindOfMessage(const QUuid &id) const
    {
        for (const Stored &stored : std::as_const(m_desk->stored)) {
            if (stored.message.id() == id)
                return m_sends.at(m_desk->requests.at(stored.request).send).kind;
        }
        for (qsizetype index = 0; index < m_phoneMessages.size(); ++index) {
            if (m_phoneMessages.at(index).id() == id)
                return phoneKind(index);
        }
        return -1;
    }

    //! A stored copy the engine cannot know as its send's: committed after a read that began after
    //! its attempt ended had been answered without it (a late commit) and stamped, as far as the
    //! engine knows the backend's clock, more than `ChatEngine::lateCommitWindow` after that read
    //! began; or, for a send without files, edited on another device before the engine saw it. (A
    //! copy deeper than a settling read pages back is known once it comes into view.)
    [[nodiscard]] bool isUnknowable(const Stored &stored) const
    {
        const Request &request = m_desk->requests.at(stored.request);
        return (stored.late && !withinLateCommitWindow(request, stored.message.createdAt))
            || (stored.editedAt >= 0 && !stored.seenUnedited && m_x.sends.at(request.send).files == 0);
    }

    //! A copy no read of its attempt could find (a late commit, or one deeper than a settling read
    //! pages back) whose send wrote again before the engine was given it: the Retry's write went out
    //! on the strength of the read that missed it, and both are stored.
    [[nodiscard]] bool isBehindARetry(const Stored &stored) const
    {
        const Request &request = m_desk->requests.at(stored.request);
        if (!stored.late && !stored.beyondReach)
            return false;
        return std::any_of(m_desk->requests.cbegin(), m_desk->requests.cend(), [&](const Request &later) {
            return later.send == request.send && later.attempt > request.attempt
                && (stored.firstGivenSeq == 0 || later.sentSeq < stored.firstGivenSeq);
        });
    }

    //! Messages posted from another device that a send of `kind` could not tell from its copy.
    [[nodiscard]] int phonesOfKind(int kind) const
    {
        int phones = 0;
        for (qsizetype index = 0; index < m_phoneMessages.size(); ++index)
            phones += phoneKind(index) == kind ? 1 : 0;
        return phones;
    }

    //! Whether a stored copy of the send is known: the backend stored one of its attempts, and that
    //! message is in view with its attachments read and either stands in the send's own row or no
    //! send has taken it, while no other send of the same kind whose write is out may still prove to
    //! be its owner. A late commit stamped, as the engine knows the backend's clock, past the late-
    //! commit window after the read that missed it is never known as the send's.
    [[nodiscard]] bool copyKnown(int send) const
    {
        bool contested = false;
        for (qsizetype other = 0; other < m_sends.size(); ++other) {
            contested = contested
                || (other != send && m_sends.at(other).kind == m_sends.at(send).kind && isRecorded(int(other))
                    && isWriting(int(other)));
        }
        for (const Stored &stored : std::as_const(m_desk->stored)) {
            if (m_desk->requests.at(stored.request).send != send || isUnknowable(stored))
                continue;
            const Message *shown = held(stored.message.id(), stored.message.parentMessageID);
            if (!shown || !shown->decorationsKnown)
                continue;
            const std::optional<MessageDeliveryState> state = stateOf(stored.message.id());
            if (state && state->kind() == MessageDeliveryState::Kind::sending && isRecorded(send) && !showsOwnRow(send))
                return true;
            if (!state && !m_attributed.contains(stored.message.id()) && !contested)
                return true;
        }
        return false;
    }

    [[nodiscard]] Figures figures() const
    {
        Figures figures;
        for (const Conversation &listed : m_engine->conversations()->conversations()) {
            figures.unread.insert(listed.id(), listed.unreadCount);
            figures.lastActivity.insert(listed.id(), listed.lastActivityAt);
        }
        return figures;
    }

    // The checks -------------------------------------------------------------------------------------

    [[nodiscard]] QString stepProblem(const Event &event, const Figures &before)
    {
        const QHash<QUuid, MessageDeliveryState> &states = m_engine->messageDeliveryStates();
        // A message once shown as a send's stays that send's, also when a reinstall drops the marks.
        // One that ends a send other than the one that stored it, while that one stays recorded, is
        // a copy taken for another send composed alike (no evidence tells them apart): the send
        // that stored it may then be ruled not stored, and the other's own copy, should it come,
        // shows as a message of its own.
        QSet<int> endedNow;
        for (int send = 0; send < m_sends.size(); ++send) {
            if (m_wasRecorded.contains(send) && !isRecorded(send))
                endedNow.insert(send);
            // A Retry whose read failed, or did not decide in time, shows failed: it is over.
            const std::optional<MessageDeliveryState> state
                = m_sends.at(send).local ? stateOf(*m_sends.at(send).local) : std::nullopt;
            if (!isRecorded(send) || (state && state->kind() == MessageDeliveryState::Kind::failed))
                m_sends[send].retryPending = false;
        }
        for (auto state = states.cbegin(); state != states.cend(); ++state) {
            if (state->kind() != MessageDeliveryState::Kind::delivered || m_attributed.contains(state.key()))
                continue;
            m_attributed.insert(state.key());
            for (const Stored &stored : std::as_const(m_desk->stored)) {
                const int owner = m_desk->requests.at(stored.request).send;
                if (stored.message.id() == state.key() && !endedNow.contains(owner))
                    ++m_crossClaims[m_sends.at(owner).kind];
            }
        }
        m_wasRecorded.clear();
        for (int send = 0; send < m_sends.size(); ++send) {
            if (isRecorded(send))
                m_wasRecorded.insert(send);
        }
        if (event.kind == Event::Kind::reinstall || (event.kind == Event::Kind::bring && m_x.path == u"reload"))
            m_deliveredMarksDropped = true;

        // 1. Rows.
        QHash<int, int> ended;
        QHash<int, int> storedOfKind;
        for (const Stored &stored : std::as_const(m_desk->stored))
            ++storedOfKind[m_sends.at(m_desk->requests.at(stored.request).send).kind];
        for (qsizetype index = 0; index < m_phoneMessages.size(); ++index) {
            if (const int kind = phoneKind(index); kind >= 0)
                ++storedOfKind[kind];
        }
        int standInsNeeded = 0;
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            const SendTruth &truth = m_sends.at(send);
            if (!truth.local)
                continue;
            const QString name = sendName(int(send));
            if (isRecorded(int(send))) {
                if (showsOwnRow(int(send))) {
                    const std::optional<MessageDeliveryState> state = stateOf(*truth.local);
                    if (!state || state->kind() == MessageDeliveryState::Kind::delivered)
                        return QStringLiteral("send %1 is recorded, but its row is neither sending nor failed")
                            .arg(name);
                    // A reply's row is where the user reads replies: in its open thread.
                    const MessageTimeline *thread = m_engine->threadMessages(m_welcome.id());
                    if (m_x.sends.at(send).reply && m_engine->activeThreadRootMessageID() == m_welcome.id()
                        && (!thread || !thread->contains(*truth.local)))
                        return QStringLiteral("send %1 is recorded, but its open thread shows no row of it").arg(name);
                } else {
                    ++standInsNeeded;
                    if (!isWriting(int(send)))
                        return QStringLiteral("send %1 shows another message while no write of it is out").arg(name);
                }
            } else {
                if (showsOwnRow(int(send)))
                    return QStringLiteral("send %1 has ended, but its own row stays").arg(name);
                if (stateOf(*truth.local))
                    return QStringLiteral("send %1 has ended, but its own row keeps a state").arg(name);
                ++ended[truth.kind];
            }
        }
        int standIns = 0;
        QHash<int, int> delivered;
        for (auto state = states.cbegin(); state != states.cend(); ++state) {
            bool isLocal = false;
            for (const SendTruth &truth : std::as_const(m_sends))
                isLocal = isLocal || truth.local == state.key();
            const int kind = kindOfMessage(state.key());
            switch (state->kind()) {
            case MessageDeliveryState::Kind::sending:
                if (isLocal)
                    break;
                ++standIns;
                if (kind < 0)
                    return QStringLiteral("a message no send stored stands in for a send");
                break;
            case MessageDeliveryState::Kind::failed:
                if (!isLocal)
                    return QStringLiteral("a stored message shows as failed");
                break;
            case MessageDeliveryState::Kind::delivered:
                if (kind < 0)
                    return QStringLiteral("a message shows as delivered that no send stored");
                ++delivered[kind];
                break;
            }
        }
        if (standIns != standInsNeeded)
            return QStringLiteral("%1 recorded sends show no row of their own, %2 messages stand in")
                .arg(standInsNeeded)
                .arg(standIns);
        for (auto kind = ended.cbegin(); kind != ended.cend(); ++kind) {
            if (*kind > storedOfKind.value(kind.key()))
                return QStringLiteral("more sends like %1 ended than were stored").arg(sendName(kind.key()));
            if (!m_deliveredMarksDropped && delivered.value(kind.key()) < *kind)
                return QStringLiteral("a send like %1 ended without a stored message shown delivered")
                    .arg(sendName(kind.key()));
        }
        for (auto kind = delivered.cbegin(); kind != delivered.cend(); ++kind) {
            if (*kind > ended.value(kind.key()))
                return QStringLiteral("a message like %1 shows as delivered for a send still recorded")
                    .arg(sendName(kind.key()));
        }

        // 8. A write's answer that carries a stored message shows it, whatever ended its send before.
        if (event.kind == Event::Kind::answer) {
            const Request &request = m_desk->requests.at(event.index);
            if (!isHeld(m_desk->stored.at(*request.stored).message))
                return QStringLiteral("the answer of %1 carried a stored message that is not shown")
                    .arg(attemptName(request));
        }

        // 2. Failed with Retry only while no copy is known.
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            if (showsFailed(int(send)) && copyKnown(int(send)))
                return QStringLiteral("send %1 offers Retry beside its known copy").arg(sendName(int(send)));
        }

        // 2. ... and, within the hold-back after its attempt ended, never while a stored copy of it is in
        // view, read whole or not, that no send has taken.
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            if (!showsFailed(int(send)))
                continue;
            const std::optional<Timestamp> lastEnd = lastUnansweredEnd(int(send));
            if (!lastEnd || !(trueNow() < *lastEnd + holdBack))
                continue;
            for (const Stored &stored : std::as_const(m_desk->stored)) {
                if (m_desk->requests.at(stored.request).send == send && !isUnknowable(stored) && isHeld(stored.message)
                    && !stateOf(stored.message.id()) && !m_attributed.contains(stored.message.id()))
                    return QStringLiteral("send %1 offers Retry within its hold-back beside its copy")
                        .arg(sendName(int(send)));
            }
        }

        // 4. Sending within the bound.
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            const SendTruth &truth = m_sends.at(send);
            if (!isRecorded(int(send)) || isRunning(int(send)) || !showsOwnRow(int(send)))
                continue;
            const std::optional<MessageDeliveryState> state = stateOf(*truth.local);
            if (!state || state->kind() != MessageDeliveryState::Kind::sending)
                continue;
            const std::optional<Timestamp> lastEnd = lastUnansweredEnd(int(send));
            if (!lastEnd)
                return QStringLiteral("send %1 shows as sending with nothing of it under way").arg(sendName(int(send)));
            // A Retry that reads before it writes shows as sending for the send's timer at most, from
            // when its read is due (the settling read's usual wait after the attempt ended) or was
            // pressed, whichever is later.
            Timestamp bound = *lastEnd + holdBack;
            if (truth.retryPending) {
                const Timestamp readDue
                    = truth.retryAfterEnd ? *truth.retryAfterEnd + firstSettlingWait : *truth.retriedAt;
                bound = std::max(bound, std::max(*truth.retriedAt, readDue) + sendTimeout);
            }
            if (!(trueNow() < bound))
                return QStringLiteral("send %1 still shows as sending %2 s after its attempt ended")
                    .arg(sendName(int(send)))
                    .arg((trueNow() - *lastEnd).count() / 1'000'000);
        }

        // 4. ... and a Retry that reads before it writes has its read go out when it is due (the
        // settling read's usual wait after the attempt ended, or at once), whatever the reads' back-off
        // or pause: while an earlier attempt of it that ended without an answer has no answered read,
        // a read of where its copy would be began since the Retry, or one begun after that attempt
        // ended is still out.
        for (int send = 0; send < m_sends.size(); ++send) {
            const SendTruth &truth = m_sends.at(send);
            const std::optional<MessageDeliveryState> state = truth.local ? stateOf(*truth.local) : std::nullopt;
            if (!truth.retryPending || !isRecorded(send) || isRunning(send) || !state
                || state->kind() != MessageDeliveryState::Kind::sending)
                continue;
            const Timestamp due = std::max(
                *truth.retriedAt, truth.retryAfterEnd ? *truth.retryAfterEnd + firstSettlingWait : Timestamp());
            // Past the send's timer the Retry has failed (its row may be held back since).
            if (trueNow() < due || !(trueNow() < due + sendTimeout))
                continue;
            const std::optional<QUuid> root
                = m_x.sends.at(send).reply ? std::optional<QUuid>(m_welcome.id()) : std::nullopt;
            for (const Request &earlier : std::as_const(m_desk->requests)) {
                if (earlier.send != send || !earlier.endedUnknown || earlier.closedAt >= 0)
                    continue;
                const bool read = std::any_of(m_desk->reads.cbegin(), m_desk->reads.cend(), [&](const Read &candidate) {
                    return !candidate.messageID && candidate.conversationID == earlier.conversationID
                        && candidate.root == root && waitedFor(candidate, earlier)
                        && (candidate.beganSeq > truth.retriedSeq || candidate.pending);
                });
                if (!read)
                    return QStringLiteral("send %1's Retry waits for a read of where %2's copy would be that has not "
                                          "gone out %3 s after it was due")
                        .arg(sendName(send), attemptName(earlier))
                        .arg(double((trueNow() - due).count()) / 1e6);
            }
        }

        // 6. Unread counts and last activity.
        // A read mark lowers the count, as does the backend's count the stream tells (after a mark,
        // or a commit of the user's own message, in whatever step the backend is reached again); a
        // load or a new stream gives the backend's count.
        const bool mayLower = event.kind == Event::Kind::compose || event.kind == Event::Kind::answer
            || event.kind == Event::Kind::reinstall || (event.kind == Event::Kind::bring && m_x.path == u"reload")
            || event.kind == Event::Kind::loadInstalls || event.kind == Event::Kind::resubscribe
            || event.kind == Event::Kind::readMark || m_toldReadState;
        if (!mayLower) {
            const Figures after = figures();
            for (auto unread = before.unread.cbegin(); unread != before.unread.cend(); ++unread) {
                if (after.unread.value(unread.key(), *unread) < *unread)
                    return QStringLiteral("a conversation's unread count fell from %1 to %2")
                        .arg(*unread)
                        .arg(after.unread.value(unread.key()));
            }
            for (auto activity = before.lastActivity.cbegin(); activity != before.lastActivity.cend(); ++activity) {
                if (after.lastActivity.value(activity.key(), *activity) < *activity)
                    return QStringLiteral("a conversation's last activity moved back");
            }
        }
        return {};
    }

    //! What the backend stored and what became of each send, for a failure's message.
    [[nodiscard]] QString storedSummary() const
    {
        QStringList parts;
        for (const Stored &stored : std::as_const(m_desk->stored)) {
            QString part = QStringLiteral("stored ") + attemptName(m_desk->requests.at(stored.request));
            if (stored.late)
                part += isUnknowable(stored) ? QStringLiteral(" late past the window") : QStringLiteral(" late");
            if (stored.beyondReach)
                part += QStringLiteral(" beyond reach");
            if (!isHeld(stored.message))
                part += QStringLiteral(" not shown");
            else if (const std::optional<MessageDeliveryState> state = stateOf(stored.message.id()))
                part += state->kind() == MessageDeliveryState::Kind::delivered ? QStringLiteral(" delivered")
                                                                               : QStringLiteral(" standing in");
            parts.append(part);
        }
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            parts.append(QStringLiteral("%1 %2").arg(sendName(int(send)),
                !isRecorded(int(send))       ? QStringLiteral("ended")
                    : showsFailed(int(send)) ? QStringLiteral("failed")
                                             : QStringLiteral("sending")));
        }
        return parts.join(QStringLiteral(", "));
    }

    [[nodiscard]] QString endProblem() const
    {
        if (!m_readBackProblem.isEmpty())
            return m_readBackProblem;
        const MessageTimeline *timeline = m_engine->messages(m_conversationID);
        QHash<int, int> sendsOfKind;
        QHash<int, int> endedOfKind;
        QHash<int, int> storedOfKind;
        int recorded = 0;
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            const SendTruth &truth = m_sends.at(send);
            ++sendsOfKind[truth.kind];
            if (!isRecorded(int(send))) {
                ++endedOfKind[truth.kind];
                continue;
            }
            ++recorded;
            if (!showsFailed(int(send)))
                return QStringLiteral("send %1 neither ended nor shows Retry").arg(sendName(int(send)));
            // 5. A read of where its copy would be, begun after each attempt that ended unknown,
            // unless such reads failed as often in a row as the engine tries them and nothing was
            // heard from the backend since: they wait for it, and rule nothing out meanwhile.
            for (const Request &request : std::as_const(m_desk->requests)) {
                if (request.send != send || !request.endedUnknown || waitsForConnection(request.draft.replyToMessageID))
                    continue;
                bool read = false;
                for (const Read &candidate : std::as_const(m_desk->reads)) {
                    read = read
                        || (candidate.answered && !candidate.messageID && !candidate.before
                            && candidate.conversationID == request.conversationID
                            && candidate.root == request.draft.replyToMessageID && waitedFor(candidate, request));
                }
                if (!read)
                    return QStringLiteral("send %1 ended without an answer, and nothing read where its copy would be")
                        .arg(sendName(int(send)));
            }
        }
        QHash<int, int> allStoredOfKind;
        QSet<int> sendsStoredKnowably;
        for (const Stored &stored : std::as_const(m_desk->stored)) {
            const int send = m_desk->requests.at(stored.request).send;
            const int kind = m_sends.at(send).kind;
            ++allStoredOfKind[kind];
            if (!isUnknowable(stored) && !sendsStoredKnowably.contains(send)) {
                sendsStoredKnowably.insert(send);
                ++storedOfKind[kind];
            }
        }
        // As many sends of a kind end as sends of the kind were stored; a copy the engine cannot know
        // (a late commit past the window, one edited before it was seen) may end one or leave it
        // failed beside the copy, and so may a message from another device that no evidence told from
        // a copy, or a copy taken for another send of the kind.
        for (auto kind = sendsOfKind.cbegin(); kind != sendsOfKind.cend(); ++kind) {
            const int least = std::min(*kind, storedOfKind.value(kind.key()) - m_crossClaims.value(kind.key()));
            const int most = std::min(*kind, allStoredOfKind.value(kind.key()) + phonesOfKind(kind.key()));
            const int endedNow = endedOfKind.value(kind.key());
            if (endedNow < least || endedNow > most)
                return QStringLiteral("%1 sends like %2 ended where %3 were stored (%4)")
                    .arg(endedNow)
                    .arg(sendName(kind.key()))
                    .arg(least == most ? QString::number(least) : QStringLiteral("%1 to %2").arg(least).arg(most))
                    .arg(storedSummary());
        }
        // Each stored message once, each recorded send once, beside what was there: every row is a
        // message the backend holds or a recorded send's own, and what was posted since the last
        // reload (and what that reload's page held) is in view. A reload takes older messages out of
        // view, as it should; a stored copy never.
        QSet<QUuid> shown;
        if (timeline) {
            for (qsizetype row = 0; row < timeline->size(); ++row)
                shown.insert(timeline->at(row).id());
        }
        if (const MessageTimeline *thread = m_engine->threadMessages(m_welcome.id())) {
            for (qsizetype row = 0; row < thread->size(); ++row)
                shown.insert(thread->at(row).id());
        }
        QSet<QUuid> rowsThatBelong;
        for (const Message &held : backendHolds())
            rowsThatBelong.insert(held.id());
        for (qsizetype send = 0; send < m_sends.size(); ++send) {
            if (isRecorded(int(send)))
                rowsThatBelong.insert(*m_sends.at(send).local);
        }
        for (const QUuid &row : std::as_const(shown)) {
            if (!rowsThatBelong.contains(row))
                return QStringLiteral("a row shows that is neither a stored message nor a recorded send's");
        }
        for (const Stored &stored : std::as_const(m_desk->stored)) {
            // A reload shows the newest page: a message older than it that nothing brought since
            // is out of view, as any older message is.
            const bool olderThanTheReload = m_lastReloadStep >= 0 && stored.committedAt <= m_lastReloadStep
                && stored.deliveredAt <= m_lastReloadStep && !m_lastReloadPage.contains(stored.message.id());
            if (!isHeld(stored.message) && !olderThanTheReload)
                return QStringLiteral("a stored message of %1 is not shown")
                    .arg(attemptName(m_desk->requests.at(stored.request)));
        }
        QSet<QUuid> mustShow = m_lastReloadPage;
        if (m_conversationID == m_general.id() && m_lastReloadStep < 0)
            mustShow.insert(m_welcome.id());
        for (auto posted = m_postedAt.cbegin(); posted != m_postedAt.cend(); ++posted) {
            if (*posted > m_lastReloadStep)
                mustShow.insert(posted.key());
        }
        for (const QUuid &id : std::as_const(mustShow)) {
            if (shown.contains(id))
                continue;
            QString body;
            for (const Message &held : backendHolds())
                body = held.id() == id ? held.body : body;
            return QStringLiteral("a message posted since the last reload is not shown (\"%1\")").arg(body);
        }
        // 7. Two messages for one send only in the closed list of cases: each message of a kind
        // beyond one for each send of the kind is beside a copy the engine cannot know (a late commit
        // past the window, one without files edited before it was seen), beside a copy no read could
        // find that came into view after its send's Retry wrote (a late commit, one deeper than its
        // reads go), or beside a message from another device no evidence told from a copy of the
        // kind. (Sends composed alike are told apart by nothing: a copy of one may end the other.)
        for (auto kind = sendsOfKind.cbegin(); kind != sendsOfKind.cend(); ++kind) {
            qsizetype unknowable = 0;
            for (const Stored &stored : std::as_const(m_desk->stored)) {
                if (m_sends.at(m_desk->requests.at(stored.request).send).kind == kind.key()
                    && (isUnknowable(stored) || isBehindARetry(stored)))
                    ++unknowable;
            }
            if (allStoredOfKind.value(kind.key())
                > *kind + unknowable + phonesOfKind(kind.key()) + m_crossClaims.value(kind.key()))
                return QStringLiteral("the backend holds %1 messages of %2 sends like %3 (%4)")
                    .arg(allStoredOfKind.value(kind.key()))
                    .arg(*kind)
                    .arg(sendName(kind.key()))
                    .arg(storedSummary());
        }
        // Each message shown as the backend holds it now: an edit made on another device shows, however
        // the streams and reads brought the message.
        for (const Message &held : backendHolds()) {
            const Message *message = timeline ? timeline->find(held.id()) : nullptr;
            if (message && (message->body != held.body || message->isEdited != held.isEdited))
                return QStringLiteral("a message shows \"%1\" where the backend holds \"%2\"")
                    .arg(message->body, held.body);
        }
        // The unread count the backend keeps shows, once the connection is back: a read mark the
        // backend did not get was sent again, and nothing a stream or a load brought meanwhile
        // undid it.
        if (modelsReadState() && !m_answeredOverTeammates) {
            const Conversation *listed = m_engine->conversations()->find(m_conversationID);
            if (listed && listed->unreadCount != backendUnread())
                return QStringLiteral("the conversation shows %1 unread where the backend counts %2")
                    .arg(listed->unreadCount)
                    .arg(backendUnread());
        }
        if (m_clock.pendingSleeperCount() != 0)
            return QStringLiteral("%1 waits are left when nothing is due").arg(m_clock.pendingSleeperCount());
        return {};
    }

    const Exploration &m_x;
    std::shared_ptr<Desk> m_desk = std::make_shared<Desk>();
    ManualClock m_clock { epoch + std::chrono::seconds(1000) };
    BackendDouble m_backend { m_desk };
    UploadDouble m_uploads { m_desk };
    FakeChatHost m_host;
    Conversation m_general = conversation(QUuid(), QString(), 0);
    Conversation m_random = conversation(QUuid(), QString(), 0);
    Message m_welcome = message(QUuid(), 0);
    QUuid m_conversationID;
    QUuid m_teammate = QUuid::createUuid();
    QList<SendTruth> m_sends;
    QList<Message> m_teammateMessages;
    //! What the same user posted from another device (and the user's own earlier message alike), the
    //! kind of send each repeats, and the attempts of that kind it was posted in the window of
    //! (`window`, and writes made within the margin after it: `noteWrite`).
    QList<Message> m_phoneMessages;
    QList<int> m_phoneKinds;
    QList<QList<qsizetype>> m_phoneWindows;
    //! When each was posted (`Desk::sequence`).
    QList<quint64> m_phonePostedSeq;
    //! The own message alike stored from the phone, its time given first, and whether the stream has
    //! brought the message itself.
    std::optional<Message> m_ownAlike;
    bool m_ownAlikeEchoed = false;
    //! Each time the backend gave the engine, with when it was first given (`Desk::sequence`).
    QHash<qint64, quint64> m_givenSeq;
    //! The general channel's messages older than its first page.
    QList<Message> m_history;
    //! The user's own earlier message with the first send's words.
    std::optional<Message> m_earlier;
    //! When each teammate's and phone's message was posted.
    QHash<QUuid, int> m_postedAt;
    int m_lastReloadStep = -1;
    QSet<QUuid> m_lastReloadPage;
    qint64 m_serverStamps = 0;
    bool m_threads = false;
    int m_burstsPosted = 0;
    int m_phonesPosted = 0;
    bool m_scrolled = false;
    bool m_edited = false;
    bool m_stalled = false;
    bool m_quarterHourPassed = false;
    int m_composed = 0;
    int m_teammatesPosted = 0;
    bool m_reinstalled = false;
    //! Streams opened from a time, loads, read marks and teammates' edits so far; a load whose reads
    //! are in and that installs later, and the step it read at.
    int m_resubscribesTaken = 0;
    int m_loadsTaken = 0;
    int m_readMarksTaken = 0;
    int m_teammateEditsTaken = 0;
    std::optional<ChatWorkspaceSnapshot> m_pendingLoad;
    int m_pendingLoadStep = -1;
    //! Up to when the backend holds the conversation read for the user; whether a mark changed that
    //! in the step being played; the unread count the stream last told, or counted from what it
    //! brought since.
    Timestamp m_backendReadThrough = ConversationStreamBaseline::distantPast;
    bool m_readStateDue = false;
    //! The stream told a read state in the step being played.
    bool m_toldReadState = false;
    //! The newest read time the stream told the engine of.
    Timestamp m_toldReadThrough = ConversationStreamBaseline::distantPast;
    //! What a read mark sent again did wrong, if it did.
    QString m_readBackProblem;
    int m_otherDeviceReadsTaken = 0;
    qint64 m_streamKnownUnread = 0;
    //! A send composed or answered after a teammate's message: the engine counts the conversation
    //! read as it shows the user's own message, where the backend, which marks it read up to the
    //! message it stores, may count that teammate's message unread.
    bool m_answeredOverTeammates = false;
    bool m_broughtByReload = false;
    bool m_askedFirstPage = false;
    bool m_readFailed = false;
    int m_readsFailed = 0;
    //! The reads of where copies would be of each scope (its root, or none) that failed in a row,
    //! when the last of them failed (on the unstepped clock, and in `Desk::sequence`'s order),
    //! whether the backend was reached since, and when a Retry of a send there was last pressed.
    QHash<QUuid, int> m_failedInARow;
    QHash<QUuid, Timestamp> m_lastFailure;
    QHash<QUuid, quint64> m_lastFailureSeq;
    QHash<QUuid, bool> m_reachedSinceFailure;
    QHash<QUuid, quint64> m_retriedAt;
    //! While a refusal lasts, when the reads of each scope that failed within the last hour did.
    bool m_refusalLasts = false;
    QHash<QUuid, QList<Timestamp>> m_failedWhileRefused;
    //! How far the wall clock was stepped, and which of the exploration's steps were taken.
    std::chrono::microseconds m_wallStep { 0 };
    QSet<int> m_wallStepsTaken;
    //! How far the backend's clock was set, and which of the exploration's steps were taken; the
    //! times a node far ahead gave; the sleeps so far.
    std::chrono::microseconds m_backendStep { 0 };
    QSet<int> m_backendStepsTaken;
    bool m_farAheadPosted = false;
    QSet<qint64> m_farAheadTimes;
    int m_suspendsTaken = 0;
    int m_fileRemovalsTaken = 0;
    //! The backend refusing every read while the change stream lives; the refusals so far, and the
    //! typing the stream brought meanwhile.
    bool m_refusing = false;
    int m_refusalsTaken = 0;
    int m_typings = 0;
    //! The network and the change stream; what the stream missed while down; the outages and stream
    //! drops so far, and how long an outage a seeded walk draws.
    bool m_online = true;
    bool m_streamUp = true;
    QList<ConversationEvent> m_missed;
    int m_outagesTaken = 0;
    int m_streamDropsTaken = 0;
    std::chrono::seconds m_longestOutage { 0 };
    //! What the engine can know of the backend's clock: the most a backend time it saw was ahead of
    //! ours when it saw it; and the messages it saw.
    std::optional<std::chrono::microseconds> m_backendLead;
    QSet<QUuid> m_engineSaw;
    bool m_deliveredMarksDropped = false;
    QString m_writeProblem;
    QString m_readProblem;
    QString m_setupProblem;
    QSet<QUuid> m_attributed;
    //! The sends recorded after the last step, and by kind the copies taken for another send of
    //! the kind than the one that stored them.
    QSet<int> m_wasRecorded;
    QHash<int, int> m_crossClaims;
    // Last: destroyed first, while everything it reaches still stands.
    std::unique_ptr<ChatEngine> m_engine;
};

// The walk ----------------------------------------------------------------------------------------

struct Walk {
    qint64 orders = 0;
    //! Orders whose events were not all played by the walk: at its depth, the rest came in one order.
    qint64 cutShort = 0;
    qint64 lateCommitOrders = 0;
    QString failure;
};

QString describe(const QList<Event> &path)
{
    QStringList labels;
    for (const Event &event : path)
        labels.append(event.label);
    return labels.join(QStringLiteral(", "));
}

//! Whether the two events lead to the same world in either order. A commit changes only what the
//! backend holds: it commutes with everything but what reads the backend (a read's answer, a
//! reinstall or reload, another commit or a teammate's post, whose order the backend's clock keeps).
//! Where reads are answered as they go out, any step may read the backend; where a commit brings its
//! echo, it changes what the engine holds: then nothing commutes.
bool independent(const Exploration &exploration, const Event &a, const Event &b)
{
    if (exploration.promptReads || exploration.echoOnCommit)
        return false;
    const auto isCommit
        = [](const Event &event) { return event.kind == Event::Kind::commit || event.kind == Event::Kind::lateCommit; };
    if (isCommit(a) == isCommit(b))
        return false;
    const Event &other = isCommit(a) ? b : a;
    switch (other.kind) {
    case Event::Kind::read:
    case Event::Kind::readFails:
    case Event::Kind::reinstall:
    case Event::Kind::teammate:
    case Event::Kind::burst:
    case Event::Kind::phone:
    case Event::Kind::edit:
    case Event::Kind::offline:
    case Event::Kind::online:
    case Event::Kind::streamDown:
    case Event::Kind::streamUp:
    case Event::Kind::outage:
    case Event::Kind::removeFile:
    case Event::Kind::refuse:
    case Event::Kind::answerReads:
    case Event::Kind::refusal:
    case Event::Kind::backendStep:
    case Event::Kind::farAhead:
    case Event::Kind::suspend:
    case Event::Kind::ownAlike:
    case Event::Kind::resubscribe:
    case Event::Kind::loadReads:
    case Event::Kind::loadInstalls:
    case Event::Kind::readMark:
    case Event::Kind::teammateEdit:
    case Event::Kind::otherDeviceRead:
        return false;
    case Event::Kind::bring:
        return other.index >= 0; // a lookup of one message; not a reload
    default:
        return true;
    }
}

//! Every order of the exploration's events, depth first, each way of interleaving events that
//! commute walked once (a sleep set: an event explored from a state is not explored again after a
//! later sibling it commutes with). A world is played again from the start for each branch but the
//! first, which goes on in the world already there.
void walk(const Exploration &exploration, const QString &stagingDir, Walk &result)
{
    DeliveredEvents delivered;
    g_delivered = &delivered;
    const auto forget = qScopeGuard([] { g_delivered = nullptr; });
    QList<Event> path;
    const auto replay = [&]() {
        auto world = std::make_unique<World>(exploration, stagingDir);
        for (const Event &event : std::as_const(path)) {
            if (const QString problem = world->apply(event); !problem.isEmpty())
                qFatal("a replay went another way: %s", qPrintable(problem));
        }
        return world;
    };
    std::function<void(std::unique_ptr<World>, QList<Event>)> visit
        = [&](std::unique_ptr<World> world, QList<Event> sleeping) {
              const QList<Event> enabled = world->enabled();
              const QList<Event> next = path.size() < exploration.depth ? enabled : QList<Event>();
              if (next.isEmpty()) {
                  ++result.orders;
                  result.cutShort += enabled.isEmpty() ? 0 : 1;
                  const QString problem = world->finish();
                  result.lateCommitOrders += world->sawLateCommit() ? 1 : 0;
                  if (!problem.isEmpty())
                      result.failure = QStringLiteral("%1\n  order: %2").arg(problem, describe(path));
                  return;
              }
              bool first = true;
              for (const Event &event : next) {
                  if (!result.failure.isEmpty())
                      return;
                  if (sleeping.contains(event))
                      continue;
                  QList<Event> childSleeping;
                  for (const Event &asleep : std::as_const(sleeping)) {
                      if (independent(exploration, asleep, event))
                          childSleeping.append(asleep);
                  }
                  std::unique_ptr<World> here = first ? std::move(world) : replay();
                  first = false;
                  path.append(event);
                  const QString problem = here->apply(event);
                  if (!problem.isEmpty())
                      result.failure = QStringLiteral("%1\n  order: %2").arg(problem, describe(path));
                  else
                      visit(std::move(here), std::move(childSleeping));
                  path.removeLast();
                  sleeping.append(event);
              }
          };
    auto root = std::make_unique<World>(exploration, stagingDir);
    if (!root->setupProblem().isEmpty()) {
        result.failure = QStringLiteral("while composing: ") + root->setupProblem();
        return;
    }
    visit(std::move(root), {});
}

//! An exploration drawn from a seed: one to three sends (alike or not, some with a file or two), each
//! with one to three attempts of any fate; teammates, bursts of more than a page and of more than the
//! settling reads page through, the same words from a phone, a file of a copy removed there; the
//! network going down up to twice for up to an hour each, the change stream dropping and catching
//! up, reads failing longer than the engine tries them, the backend refusing every read for up to an
//! hour while the stream lives; the backend's clock ahead or behind, and this machine's wall clock
//! stepped forward or back by seconds, minutes or hours. From `more`, a generator of its own so that
//! the orders a seed drew before these were added stay as they were where it draws none of them:
//! the backend's clock set back between answers, a time a node far ahead gave, and the computer
//! asleep for up to an hour. From `later`, a third generator for the same reason: up to two reloads
//! whose reads come steps before their install, new streams opened from what the engine was given,
//! read marks (which the outages and refusals drawn may fail) and teammates' edits, with late-stamped
//! commits more often where a stream opens from a time.
Exploration seededExploration(
    QRandomGenerator &random, QRandomGenerator &more, QRandomGenerator &later, QRandomGenerator &stepped)
{
    static const QList<Fate> fates { Fate::answered, Fate::storedSilent, Fate::lostSilent, Fate::storedCut,
        Fate::lostCut, Fate::refused, Fate::notSent };
    static const QStringList paths { QStringLiteral("stream"), QStringLiteral("stream"), QStringLiteral("stream"),
        QStringLiteral("reads"), QStringLiteral("bare stream") };
    static const QList<int> burstSizes { messagePageSize + 1, 100, 100,
        ChatEngine::settlingReadPageLimit * messagePageSize + 1 };
    Exploration x;
    x.name = "seeded";
    x.path = paths.at(random.bounded(int(paths.size())));
    const int sends = random.bounded(1, 4);
    const bool alike = random.bounded(2) == 0;
    for (int send = 0; send < sends; ++send) {
        SendPlan plan;
        plan.body = alike || send == 0 ? QStringLiteral("ok") : QStringLiteral("message %1").arg(send);
        const int files = random.bounded(8);
        plan.files = files < 2 ? 1 + files : 0;
        const int attempts = random.bounded(1, 4);
        for (int attempt = 0; attempt < attempts; ++attempt)
            plan.attempts.append(fates.at(random.bounded(int(fates.size()))));
        x.sends.append(plan);
    }
    x.teammates = random.bounded(3);
    x.bursts = random.bounded(4);
    x.burstSize = burstSizes.at(random.bounded(int(burstSizes.size())));
    x.phones = random.bounded(2);
    x.outages = random.bounded(3);
    x.streamDrops = random.bounded(3);
    x.readsFail = random.bounded(2 * ChatEngine::settlingReadFailureLimit + 1);
    x.composedAtOnce = random.bounded(4) == 0;
    x.serverAhead = QList<int> { 0, 0, 300, -300 }.at(random.bounded(4));
    x.reinstall = random.bounded(6) == 0;
    static const QList<int> steps { 5, -5, 300, -300, 7200, -7200 };
    for (int step = random.bounded(3); step > 0; --step)
        x.wallSteps.append(steps.at(random.bounded(int(steps.size()))));
    x.fileRemovals = random.bounded(2);
    x.refusals = random.bounded(2);
    if (more.bounded(4) == 0)
        x.backendSteps.append(-5);
    x.farAhead = more.bounded(5) == 0;
    x.suspends = more.bounded(4) == 0 ? 1 : 0;
    x.lateCommits = more.bounded(3) == 0;
    x.ownAlike = more.bounded(5) == 0;
    const auto upToTwice = [&later] { return later.bounded(3) == 0 ? later.bounded(1, 3) : 0; };
    x.loads = upToTwice();
    x.resubscribes = upToTwice();
    x.readMarks = upToTwice();
    x.teammateEdits = upToTwice();
    if (x.teammateEdits > 0 && x.teammates == 0 && x.bursts == 0)
        x.teammates = 1;
    if (x.loads + x.resubscribes > 0)
        x.lateCommits = x.lateCommits || later.bounded(2) == 0;
    // Streams opened from a time and the unread count rest on the backend stamping rows in order
    // within the look-back: a node two hours ahead, or a clock set back between answers, is beyond
    // that bound, and a row stamped before the newest time given may be missed or left uncounted.
    if (x.loads + x.resubscribes + x.readMarks + x.teammateEdits > 0) {
        x.farAhead = false;
        x.backendSteps.clear();
    }
    // From `stepped`, a fourth generator for the same reason: the backend's clock set back by seconds
    // (a step of the database host's clock, within the look-back) where teammates edit, and nothing
    // counts on the unread count; and the user reading on another device where read marks are played.
    // (A step past the send machine's `BackendClockBound::margin` is beyond what it can tell apart.)
    if (x.teammateEdits > 0 && x.loads + x.resubscribes + x.readMarks == 0 && stepped.bounded(2) == 0)
        x.backendSteps.append(-8);
    if (x.readMarks > 0 && stepped.bounded(2) == 0)
        x.otherDeviceReads = 1;
    return x;
}

//! Whether the event runs a length of its own, drawn by a seeded walk or written out in an order.
bool lasts(const Event &event)
{
    return event.kind == Event::Kind::outage || event.kind == Event::Kind::refusal
        || event.kind == Event::Kind::suspend;
}

//! The label of an outage, a refusal or a sleep that runs `event.index` seconds.
QString lengthLabel(const Event &event)
{
    return QStringLiteral("%1 for %2 s")
        .arg(event.kind == Event::Kind::outage       ? u"offline"
                : event.kind == Event::Kind::suspend ? u"asleep"
                                                     : u"reads refused")
        .arg(event.index);
}

//! Plays the order a seed draws: its exploration, then up to `steps` events, each drawn among those
//! that can happen (an outage lasting up to an hour), then everything still due. Returns what went
//! wrong, with the order, or nothing.
QString walkSeed(quint32 seed, int steps, const QString &stagingDir)
{
    DeliveredEvents delivered;
    g_delivered = &delivered;
    const auto forget = qScopeGuard([] { g_delivered = nullptr; });
    QRandomGenerator random(seed);
    QRandomGenerator more(seed ^ 0x9e3779b9u);
    QRandomGenerator later(seed ^ 0x85ebca6bu);
    QRandomGenerator stepped(seed ^ 0xc2b2ae35u);
    const Exploration exploration = seededExploration(random, more, later, stepped);
    World world(exploration, stagingDir);
    world.setLongestOutage(std::chrono::hours(1));
    if (!world.setupProblem().isEmpty())
        return QStringLiteral("while composing: ") + world.setupProblem();
    QList<Event> path;
    const int length = random.bounded(steps / 2, steps + 1);
    for (int step = 0; step < length; ++step) {
        const QList<Event> enabled = world.enabled();
        if (enabled.isEmpty())
            break;
        Event event = enabled.at(random.bounded(int(enabled.size())));
        if (lasts(event)) {
            event.index = random.bounded(1, int(world.longestOutage().count()) + 1);
            event.label = lengthLabel(event);
        }
        path.append(event);
        if (const QString problem = world.apply(event); !problem.isEmpty())
            return QStringLiteral("%1\n  order: %2").arg(problem, describe(path));
    }
    if (const QString problem = world.finish(); !problem.isEmpty())
        return QStringLiteral("%1\n  order: %2").arg(problem, describe(path));
    return {};
}

//! Plays an order written out by its events' labels ("wait" is the next timer, whatever its length),
//! then everything still due. Returns what went wrong, or nothing.
QString playOrder(const Exploration &exploration, const QStringList &labels, const QString &stagingDir)
{
    DeliveredEvents delivered;
    g_delivered = &delivered;
    const auto forget = qScopeGuard([] { g_delivered = nullptr; });
    World world(exploration, stagingDir);
    if (!world.setupProblem().isEmpty())
        return QStringLiteral("while composing: ") + world.setupProblem();
    QList<Event> path;
    for (const QString &label : labels) {
        const QList<Event> enabled = world.enabled();
        // An outage or a refusal written with its length ("offline for 600 s") runs that long.
        Event lasting;
        const auto found = std::find_if(enabled.cbegin(), enabled.cend(), [&](const Event &event) {
            if (lasts(event)) {
                lasting = event;
                lasting.index = label.section(u' ', -2, -2).toInt();
                lasting.label = lengthLabel(lasting);
                return lasting.label == label;
            }
            return event.label == label || (label == u"wait" && event.kind == Event::Kind::tick);
        });
        if (found == enabled.cend()) {
            return QStringLiteral("\"%1\" cannot happen here; what can: %2\n  order: %3")
                .arg(label, describe(enabled), describe(path));
        }
        const Event event = lasts(*found) ? lasting : *found;
        path.append(event);
        if (const QString problem = world.apply(event); !problem.isEmpty())
            return QStringLiteral("%1\n  order: %2").arg(problem, describe(path));
    }
    if (const QString problem = world.finish(); !problem.isEmpty())
        return QStringLiteral("%1\n  order: %2").arg(problem, describe(path));
    return {};
}

//! Seeds past the fixed list whose orders once went wrong, walked every time.
const QList<quint32> regressionSeeds { 2539, 7013, 7105, 7291, 8494 };

//! The fixed seeds the seeded walk plays, and the regression seeds. A failure prints its seed:
//! `KAVLO_SEND_ORDER_SEED=<n>` plays that one alone.
QList<quint32> seedList()
{
    if (const QByteArray one = qgetenv("KAVLO_SEND_ORDER_SEED"); !one.isEmpty())
        return { one.toUInt() };
    // `KAVLO_SEND_ORDER_SEED_COUNT=<n>` walks more (or fewer) of them, while looking for trouble, from
    // `KAVLO_SEND_ORDER_SEED_FIRST=<n>` on (1 unless set), so that several processes can share a range.
    bool counted = false;
    const quint32 count = qEnvironmentVariableIntValue("KAVLO_SEND_ORDER_SEED_COUNT", &counted);
    bool given = false;
    const quint32 first = qEnvironmentVariableIntValue("KAVLO_SEND_ORDER_SEED_FIRST", &given);
    QList<quint32> seeds;
    for (quint32 seed = given ? first : 1, end = seed + (counted ? count : seededOrderCount); seed < end; ++seed)
        seeds.append(seed);
    for (const quint32 seed : regressionSeeds) {
        if (!seeds.contains(seed))
            seeds.append(seed);
    }
    return seeds;
}

} // namespace

class ChatEngineSendOrdersTest final : public QObject {
    Q_OBJECT

private slots:
    void everyOrderEndsEachSendOnce_data()
    {
        QTest::addColumn<int>("exploration");
        for (qsizetype index = 0; index < explorations().size(); ++index)
            QTest::newRow(explorations().at(index).name) << int(index);
    }
    void everyOrderEndsEachSendOnce()
    {
        QFETCH(int, exploration);
        QTemporaryDir dir;
        Walk result;
        QElapsedTimer took;
        took.start();
        walk(explorations().at(exploration), dir.path(), result);
        qInfo("%s: %lld orders walked (%lld cut short at %d steps), %lld with a late commit, in %.1f s",
            explorations().at(exploration).name, result.orders, result.cutShort, explorations().at(exploration).depth,
            result.lateCommitOrders, double(took.elapsed()) / 1000);
        QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));
    }

    // Orders drawn from a fixed list of seeds, past the depth the explorations walk whole.
    void seededOrdersEndEachSendOnce()
    {
        QTemporaryDir dir;
        QElapsedTimer took;
        took.start();
        const QList<quint32> seeds = seedList();
        // Every seed is walked, so that one run tells every order that went wrong.
        QStringList failed;
        for (const quint32 seed : seeds) {
            const QString problem = walkSeed(seed, seededOrderSteps, dir.path());
            if (problem.isEmpty())
                continue;
            qWarning("seed %u: %s", seed, qPrintable(problem));
            failed.append(QString::number(seed));
        }
        qInfo("%lld seeded orders walked in %.1f s", qint64(seeds.size()), double(took.elapsed()) / 1000);
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("seeds that went wrong: ") + failed.join(u", ")));
    }

    // Orders written out: each once lost or hid the user's words.
    void writtenOrdersEndEachSendOnce_data()
    {
        QTest::addColumn<int>("order");
        for (qsizetype index = 0; index < writtenOrders().size(); ++index)
            QTest::newRow(writtenOrders().at(index).name) << int(index);
    }
    void writtenOrdersEndEachSendOnce()
    {
        QFETCH(int, order);
        QTemporaryDir dir;
        const WrittenOrder &written = writtenOrders().at(order);
        const QString problem = playOrder(written.exploration, written.labels, dir.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

private:
    struct WrittenOrder {
        const char *name;
        Exploration exploration;
        QStringList labels;
    };

    static const QList<WrittenOrder> &writtenOrders()
    {
        const auto send = [](const char *body, QList<Fate> fates, int files = 0) {
            return SendPlan { QString::fromUtf8(body), files, false, std::move(fates) };
        };
        const auto labels = [](std::initializer_list<const char *> list) {
            QStringList all;
            for (const char *label : list)
                all.append(QString::fromUtf8(label));
            return all;
        };
        static const QList<WrittenOrder> all {
            // The send times out, stored; every read fails for minutes, past the engine's tries; the
            // network comes back and the stream's catch-up brings the copy.
            { "offline for minutes after a timed-out send",
                { .sends = { send("ok", { Fate::storedSilent }) }, .outages = 1 },
                labels({ "compose A", "commit A1", "offline", "wait", "wait", "fail read general", "wait",
                    "fail read general", "wait", "fail read general", "wait", "fail read general", "wait",
                    "fail read general", "wait", "fail read general", "online" }) },
            // A copy a hundred messages deep; another send ends while the first one's reads page back,
            // and its own reads start from a newer point.
            { "another send's older pages counted as this one's",
                { .sends = { send("ok", { Fate::storedSilent }), send("two", { Fate::lostSilent }) },
                    .bursts = 2,
                    .burstSize = 100,
                    .streamDrops = 1 },
                labels({ "compose A", "commit A1", "stream down", "100 from teammates", "wait", "wait", "read general",
                    "compose B", "100 from teammates", "wait", "read general older", "wait", "read general",
                    "read general older", "read general older", "stream up" }) },
            // The same with the user's own Retry, which ends while reads fail.
            // The same with the user's own Retry, which reads before it writes: its read pages back
            // from where the first attempt's reached, and one of its pages fails.
            { "a retry while its first attempt's read pages back",
                { .sends = { send("ok", { Fate::storedSilent, Fate::lostSilent }) },
                    .readsFail = 2,
                    .bursts = 2,
                    .burstSize = 100,
                    .streamDrops = 1 },
                labels({ "compose A", "commit A1", "stream down", "100 from teammates", "wait", "wait", "read general",
                    "retry A", "100 from teammates", "read general older", "read general older", "read general older",
                    "stream up" }) },
            // The copy arrives while the read covering the send still pages back.
            { "a copy that shows while its read pages back",
                { .sends = { send("ok", { Fate::storedSilent }) },
                    .bursts = 1,
                    .burstSize = 100,
                    .outages = 1,
                    .streamDrops = 1 },
                labels({ "compose A", "commit A1", "stream down", "100 from teammates", "wait", "wait", "read general",
                    "offline", "fail read general older", "online" }) },
            // The same, and the older page fails past the engine's tries.
            { "a copy that shows after its read's older page failed for good",
                { .sends = { send("ok", { Fate::storedSilent }) },
                    .bursts = 1,
                    .burstSize = 100,
                    .outages = 1,
                    .streamDrops = 1 },
                labels({ "compose A", "commit A1", "stream down", "100 from teammates", "wait", "wait", "read general",
                    "offline", "fail read general older", "wait", "fail read general older", "wait",
                    "fail read general older", "wait", "fail read general older", "wait", "fail read general older",
                    "wait", "fail read general older", "online" }) },
            // A Retry pressed while the first attempt may have been stored reads first: the read finds
            // that attempt's copy, which ends the send, and the Retry writes nothing.
            { "a retry that finds its first attempt's copy",
                { .sends = { send("ok", { Fate::storedSilent, Fate::answered }) },
                    .path = QStringLiteral("reads"),
                    .teammates = 1 },
                labels({ "compose A", "commit A1", "teammate 1", "wait", "retry A", "wait", "read general" }) },

            // The engine learned the backend's clock from a teammate's message; then this machine's
            // wall clock is set forward. "ok" is stored a moment later, its answer lost: its copy still
            // ends the send.
            { "the wall clock set 5 s forward before a send whose answer is lost",
                { .sends = { send("ok", { Fate::storedCut, Fate::answered }) }, .teammates = 1, .wallSteps = { 5 } },
                labels({ "teammate 1", "the wall clock steps 5 s forward", "compose A", "commit A1", "cut A1",
                    "echo A1" }) },
            { "the wall clock set 2 h forward before a send whose answer is lost",
                { .sends = { send("ok", { Fate::storedCut, Fate::answered }) }, .teammates = 1, .wallSteps = { 7200 } },
                labels({ "teammate 1", "the wall clock steps 2 h forward", "compose A", "commit A1", "cut A1",
                    "echo A1" }) },
            // "report" with two files, its answer lost; before this client sees the copy, one of its
            // files is removed on another device. The copy still ends the send, by the stream or by the
            // read after the send ended.
            { "a copy whose file was removed elsewhere, by the stream",
                { .sends = { send("report", { Fate::storedCut, Fate::answered }, 2) },
                    .streamDrops = 1,
                    .fileRemovals = 1 },
                labels({ "compose A", "commit A1", "stream down", "remove a file of A1", "cut A1", "stream up" }) },
            { "a copy whose file was removed elsewhere, by the read",
                { .sends = { send("report", { Fate::storedCut, Fate::answered }, 2) },
                    .path = QStringLiteral("reads"),
                    .streamDrops = 1,
                    .fileRemovals = 1 },
                labels({ "compose A", "commit A1", "stream down", "remove a file of A1", "cut A1", "wait",
                    "read general", "stream up" }) },
            // The backend refuses every read for an hour while the change stream lives and brings a
            // teammate's typing every ten seconds: the settling reads stop after their tries.
            { "reads refused for an hour while the stream lives",
                { .sends = { send("ok", { Fate::lostCut, Fate::answered }) },
                    .refusals = 1,
                    .longest = std::chrono::hours(1) },
                labels({ "compose A", "cut A1", "reads refused for 3600 s" }) },
            // The same with the user's other calls answered meanwhile: the reads go on, ever more rarely.
            { "reads refused for an hour while the stream lives and other calls are answered",
                { .sends = { send("ok", { Fate::lostCut, Fate::answered }) },
                    .refusals = 1,
                    .longest = std::chrono::hours(1) },
                labels({ "compose A", "cut A1", "reads refused for 3599 s" }) },
            // Retry pressed at once after a connection was cut as the write arrived: nothing is written
            // until the read after the send ended, which finds the copy.
            { "a retry right after a cut write", { .sends = { send("ok", { Fate::storedCut, Fate::answered }) } },
                labels({ "compose A", "commit A1", "cut A1", "retry A", "wait", "read general" }) },
            // "two" is cut a second after "one", and "one"'s first read goes out a second after that: it
            // rules nothing on "two", whose copy the backend commits after the read.
            { "a read for another send a second after a cut",
                { .sends = { send("one", { Fate::lostCut }), send("two", { Fate::storedCut }) } },
                labels(
                    { "compose A", "cut A1", "compose B", "cut B1", "wait", "read general", "commit B1", "echo B1" }) },
            // "one"'s reads back off after two failures; "two" is cut, and "one"'s Retry pulls its read
            // forward at once: that read rules nothing on "two".
            { "a Retry pulling a read forward right after another send's cut",
                { .sends = { send("one", { Fate::lostCut, Fate::lostSilent }),
                      send("two", { Fate::storedCut, Fate::answered }) },
                    .readsFail = 2 },
                labels({ "compose A", "cut A1", "wait", "fail read general", "wait", "fail read general", "compose B",
                    "cut B1", "retry A", "read general", "commit B1", "echo B1" }) },
            // The same with "two"'s own Retry pressed too: it reads no sooner than its own wait after its
            // cut, and writes nothing before.
            { "a Retry waiting for its own read while another send's goes out sooner",
                { .sends = { send("one", { Fate::lostCut, Fate::lostSilent }),
                      send("two", { Fate::lostCut, Fate::answered }) },
                    .readsFail = 2 },
                labels({ "compose A", "cut A1", "wait", "fail read general", "wait", "fail read general", "compose B",
                    "cut B1", "retry B", "retry A", "read general" }) },
            // The backend's clock is set back between two of its answers; "ok" is stored a moment later,
            // its answer lost: its copy still ends the send.
            { "the backend's clock set back 5 s before a send whose answer is lost",
                { .sends = { send("ok", { Fate::storedCut, Fate::answered }) },
                    .teammates = 1,
                    .backendSteps = { -5 } },
                labels({ "teammate 1", "the backend's clock steps 5 s back", "compose A", "commit A1", "cut A1",
                    "echo A1" }) },
            // A node two hours ahead of the rest dates a teammate's message; "ok" is stored a moment
            // later, its answer lost: its copy still ends the send.
            { "a message dated 2 h ahead before a send whose answer is lost",
                { .sends = { send("ok", { Fate::storedCut, Fate::answered }) }, .farAhead = true },
                labels({ "a teammate's message dated 2 h ahead", "compose A", "commit A1", "cut A1", "echo A1" }) },
            // The computer sleeps an hour, and the user posts "ok" from the phone meanwhile. On waking,
            // before the stream is back, "ok" is sent here and cut, not stored: the phone's "ok", stored
            // half an hour before the write, is not its copy.
            { "asleep for an hour, the same words from a phone meanwhile, then a send cut",
                { .sends = { send("ok", { Fate::lostCut, Fate::answered }) }, .phones = 1, .suspends = 1 },
                labels({ "asleep for 3600 s", "compose A", "cut A1", "online" }) },
            // A write out as the computer falls asleep has been out for the whole sleep when it wakes.
            { "asleep for an hour with a write out",
                { .sends = { send("ok", { Fate::storedSilent, Fate::answered }) }, .suspends = 1 },
                labels({ "compose A", "commit A1", "asleep for 3600 s", "online" }) },
            // Retry pressed while the settling reads wait for the backend: its read goes out at once.
            { "a retry while the settling reads wait for the backend",
                { .sends = { send("ok", { Fate::storedCut, Fate::answered }) },
                    .path = QStringLiteral("reads"),
                    .readsFail = ChatEngine::settlingReadFailureLimit },
                labels({ "compose A", "commit A1", "cut A1", "wait", "fail read general", "wait", "fail read general",
                    "wait", "fail read general", "wait", "fail read general", "wait", "fail read general", "wait",
                    "fail read general", "retry A", "read general" }) },
            // "ok" is cut before the backend commits it; the read 2 s after the cut finds nothing, and
            // the copy, stamped as the write reached the backend, commits a moment later: it ends the
            // send as it comes.
            { "a copy committed seconds after the read that missed it",
                { .sends = { send("ok", { Fate::storedCut, Fate::answered }) }, .lateCommits = true },
                labels({ "compose A", "cut A1", "wait", "read general", "commit A1 after the read", "echo A1" }) },
            // The user's own "ok" from the phone is stored, and its time comes as the conversation's last
            // activity before the message itself. "ok" sent here then times out unstored: the read after
            // it brings the phone's "ok", stored before the write, which is not its copy.
            { "the same words stored from a phone, their time first, before a send that times out",
                { .sends = { send("ok", { Fate::lostSilent, Fate::answered }) },
                    .path = QStringLiteral("reads"),
                    .ownAlike = true },
                labels({ "the same words stored from a phone, its time first", "compose A", "wait", "wait",
                    "read general" }) },
        };
        return all;
    }

    static const QList<Exploration> &explorations()
    {
        using Held = Exploration::HeldUploads;
        const auto send = [](const char *body, QList<Fate> fates, int files = 0, bool reply = false) {
            return SendPlan { QString::fromUtf8(body), files, reply, std::move(fates) };
        };
        const auto path = [](const char *name) { return QString::fromUtf8(name); };
        static const QList<Exploration> all {
            // Two sends alike, the first stored though no answer comes: a copy may be either's.
            { .name = "two alike, the first stored silently",
                .sends = { send("ok", { Fate::storedSilent }), send("ok", { Fate::answered }) } },
            { .name = "two alike replies, copies by the thread's page",
                .sends
                = { send("ok", { Fate::storedSilent }, false, true), send("ok", { Fate::answered }, false, true) },
                .path = path("thread page") },
            // Two sends that end without an answer, one while the other's read is out, or while a
            // message that may be its copy is still being read.
            { .name = "two apart, both lost",
                .sends = { send("one", { Fate::lostSilent }), send("two", { Fate::lostCut }) } },
            { .name = "a file lost and one alike stored, attachments read late",
                .sends = { send("", { Fate::lostSilent }, true), send("", { Fate::storedSilent }, true) },
                .path = path("bare stream"),
                .composedAtOnce = true,
                .depth = 13 },
            // A file stored though no answer came, and a Retry whose upload is under way while the
            // copy comes.
            { .name = "a file stored silently, retried",
                .sends = { send("report", { Fate::storedSilent, Fate::answered }, true) },
                .heldUploads = Held::retries },
            { .name = "a file stored silently, attachments read late, retry refused",
                .sends = { send("report", { Fate::storedSilent, Fate::refused }, true) },
                .path = path("bare stream") },
            // A teammate posts while a send's copy is still to be recognised.
            { .name = "a stored send and a teammate", .sends = { send("ok", { Fate::storedSilent }) }, .teammates = 2 },
            { .name = "a file recognised late and a teammate",
                .sends = { send("report", { Fate::storedSilent }, true) },
                .path = path("bare stream"),
                .teammates = 1,
                .depth = 12 },
            // Each way an attempt can end, then a retry.
            { .name = "refused, retried", .sends = { send("ok", { Fate::refused, Fate::answered }) }, .depth = 12 },
            { .name = "not sent, retried", .sends = { send("ok", { Fate::notSent, Fate::answered }) }, .depth = 12 },
            { .name = "lost, cut, retried", .sends = { send("ok", { Fate::lostCut, Fate::answered }) }, .depth = 12 },
            { .name = "lost, silent, retried",
                .sends = { send("ok", { Fate::lostSilent, Fate::answered }) },
                .depth = 12 },
            // Copies by each path.
            { .name = "a file and a text by a reload",
                .sends = { send("report", { Fate::storedSilent }, true), send("ok", { Fate::lostCut }) },
                .path = path("reload"),
                .composedAtOnce = true,
                .depth = 12 },
            { .name = "a file and a text by single reads",
                .sends = { send("report", { Fate::storedSilent }, true), send("ok", { Fate::lostCut }) },
                .path = path("single read"),
                .composedAtOnce = true,
                .depth = 12 },
            { .name = "a file and a text by the first page",
                .sends = { send("report", { Fate::storedSilent }, true), send("ok", { Fate::lostCut }) },
                .path = path("first page"),
                .composedAtOnce = true,
                .depth = 12 },
            // The open workspace installed again while a send runs.
            { .name = "a stored send and a reinstall",
                .sends = { send("ok", { Fate::storedSilent }) },
                .reinstall = true },
            // A reload reads, then a copy commits seconds late and a teammate's message is edited
            // before it installs, the stream bringing them or not; a new stream follows the install.
            { .name = "a late copy and an edit between a reload's reads and its install",
                .sends = { send("ok", { Fate::storedSilent }) },
                .teammates = 1,
                .echoOnCommit = true,
                .promptReads = true,
                .lateCommits = true,
                .loads = 1,
                .teammateEdits = 1,
                .depth = 10 },
            // The conversation marked read while the network is down, a new stream from a time, and a
            // teammate's message meanwhile.
            { .name = "a read mark while offline, a new stream",
                .sends = { send("ok", { Fate::answered }) },
                .teammates = 1,
                .echoOnCommit = true,
                .promptReads = true,
                .outages = 1,
                .resubscribes = 1,
                .readMarks = 1,
                .depth = 9 },
            // A read that fails; the server's clock ahead.
            { .name = "a lost send whose first read fails",
                .sends = { send("ok", { Fate::lostCut }) },
                .readFails = true },
            { .name = "two alike, the server 5 minutes ahead",
                .sends = { send("ok", { Fate::storedCut }), send("ok", { Fate::storedSilent }) },
                .serverAhead = 300,
                .composedAtOnce = true,
                .depth = 12 },

            // Orders that lost or hid the user's words. An earlier message of the user's with the same
            // words, in the first page of a conversation opened after the write: stored before it.
            { .name = "an earlier own message alike, in the first page loaded after the write",
                .sends = { send("ok", { Fate::lostSilent }) },
                .path = path("first page"),
                .earlierOwn = true },
            // A busy conversation: the newest page read after the send ended does not reach back to
            // its write, and more messages than the reads page through.
            { .name = "more than a page between a write and its read",
                .sends = { send("ok", { Fate::lostSilent }) },
                .bursts = 1 },
            { .name = "more messages between a write and its read than settling reads page through",
                .sends = { send("ok", { Fate::storedSilent }) },
                .bursts = 1,
                .burstSize = ChatEngine::settlingReadPageLimit * messagePageSize + 1 },
            { .name = "a copy a page deep, brought only by reads",
                .sends = { send("ok", { Fate::storedSilent }) },
                .path = path("reads"),
                .bursts = 1 },
            // Reads of where a copy would be that fail as often as the engine tries them; the same
            // words from another device.
            { .name = "a lost send whose reads all fail",
                .sends = { send("ok", { Fate::lostCut }) },
                .readsFail = ChatEngine::settlingReadFailureLimit,
                .phones = 1 },
            // Replies still uploading, refused or timed out unstored, through a reload with their
            // thread open.
            { .name = "a pending reply, and a reload with its thread open",
                .sends = { send("report", { Fate::refused, Fate::lostSilent }, true, true) },
                .reinstall = true,
                .heldUploads = Held::all,
                .promptReads = true },
            // The first of two alike replies has its copy held back while the second writes; a reload
            // takes it out of view before the second's answer.
            { .name = "two alike replies, a reload while the second writes",
                .sends = { send("ok", { Fate::storedCut }, false, true), send("ok", { Fate::answered }, false, true) },
                .reinstall = true,
                .composedAtOnce = true,
                .echoOnCommit = true,
                .promptReads = true },
            // Alike sends whose copies pair in the order their attempts ended, not composed.
            { .name = "alike sends, the first refused and retried after the second",
                .sends = { send("ok", { Fate::refused, Fate::storedSilent }), send("ok", { Fate::storedSilent }) },
                .path = path("reads"),
                .composedAtOnce = true,
                .promptReads = true },
            // The same file from another device while the write is out.
            { .name = "the same file from a phone while the write is out",
                .sends = { send("", { Fate::lostSilent }, true) },
                .phones = 1 },
            // A copy edited on another device before it was recognised.
            { .name = "a file's copy edited while its attachments are read",
                .sends = { send("report", { Fate::storedSilent }, true) },
                .path = path("bare stream"),
                .edit = true },
            { .name = "a copy edited while it stands in, its answer cut",
                .sends = { send("ok", { Fate::storedCut }) },
                .edit = true },

            // The rest of the world: an older page loaded while a send is unsettled, and the same
            // words from another device while a write is out or an attempt is open.
            { .name = "an older page while a send is unsettled",
                .sends = { send("ok", { Fate::storedSilent }) },
                .olderPage = true },
            { .name = "the same words from a phone, while writing or unsettled",
                .sends = { send("ok", { Fate::storedCut }) },
                .phones = 1 },
            // The same words from a phone stand in for a reply while its write is out, and the write
            // is refused: the row comes back, failed, beside that message, in its thread too.
            { .name = "the same words from a phone while a reply's write is out, refused",
                .sends = { send("ok", { Fate::refused, Fate::answered }, false, true) },
                .phones = 1 },
            // A lost send whose read covered it while one alike still wrote; the same words from a
            // phone after that read are that write's to tell, never the lost send's.
            { .name = "a lost send covered while one alike writes, and the same words from a phone",
                .sends = { send("ok", { Fate::lostSilent }), send("ok", { Fate::answered }) },
                .phones = 1,
                .echoOnCommit = true,
                .promptReads = true },
            // Alike sends ended unknown, both covered by a read that held a copy whose mentions were
            // still being read; the same words from a phone after that read are no send's copy.
            { .name = "alike sends covered while a copy's mentions are read, and the same words from a phone",
                .sends = { send("ok", { Fate::lostSilent }), send("ok", { Fate::storedSilent }) },
                .path = path("bare stream"),
                .composedAtOnce = true,
                .phones = 1,
                .promptReads = true },
            // A row held back while a message that may be its copy is read, and nothing answered
            // until its hold-back has run out: the row offers Retry then all the same.
            // The network goes down while a send is unsettled: its reads fail as long as it is down,
            // past the engine's tries, and judge nothing; it comes back, and the change stream
            // catches up on what it missed.
            { .name = "a stored send while the network goes down and comes back",
                .sends = { send("ok", { Fate::storedSilent }) },
                .outages = 1,
                .depth = 11 },
            { .name = "a lost send and one alike stored while the change stream drops",
                .sends = { send("ok", { Fate::lostSilent }), send("ok", { Fate::storedCut }) },
                .composedAtOnce = true,
                .streamDrops = 1,
                .depth = 12 },
            // A copy some of whose files are removed on another device, before or after it is seen.
            { .name = "two files stored, one removed elsewhere, the answer cut",
                .sends = { send("report", { Fate::storedCut }, 2) },
                .streamDrops = 1,
                .fileRemovals = 1,
                .depth = 10 },
            // This machine's wall clock set either way around a send whose answer may be lost.
            { .name = "a send while the wall clock is set 2 h forward",
                .sends = { send("ok", { Fate::storedCut }) },
                .wallSteps = { 7200 },
                .depth = 10 },
            // The backend refuses reads while the change stream lives and brings typing.
            { .name = "a lost send while reads are refused and the stream lives",
                .sends = { send("ok", { Fate::lostCut }) },
                .refusals = 1,
                .depth = 10 },
            // Two sends of one place ending within the settling wait of each other, a read for one (its
            // own, or pulled forward by its Retry) going out within the other's wait.
            { .name = "two sends ending a second apart",
                .sends = { send("one", { Fate::lostCut }), send("two", { Fate::storedCut }) },
                .echoOnCommit = true,
                .depth = 10 },
            { .name = "two sends ending a second apart, a Retry pulling a read forward",
                .sends = { send("one", { Fate::lostCut, Fate::lostSilent }), send("two", { Fate::storedCut }) },
                .promptReads = true,
                .depth = 9 },
            // The backend's clock set back between its answers, a node far ahead dating a message, and
            // the computer asleep, around a send whose answer may be lost.
            { .name = "a send while the backend's clock is set back 5 s",
                .sends = { send("ok", { Fate::storedCut }) },
                .teammates = 1,
                .backendSteps = { -5 },
                .depth = 10 },
            { .name = "a send and a message dated 2 h ahead",
                .sends = { send("ok", { Fate::storedCut }) },
                .echoOnCommit = true,
                .farAhead = true,
                .depth = 9 },
            { .name = "a send, the computer asleep, the same words from a phone",
                .sends = { send("ok", { Fate::lostCut }) },
                .phones = 1,
                .suspends = 1,
                .depth = 9 },
            // A copy the backend commits seconds after the read that missed it, stamped with its
            // transaction's start: it ends the send as it comes, by the stream or a reload, unless a
            // Retry wrote before it came; then both show.
            { .name = "a late commit after the settling read, and a retry",
                .sends = { send("ok", { Fate::storedCut, Fate::answered }) },
                .lateCommits = true,
                .depth = 11 },
            { .name = "a late commit brought by a reload",
                .sends = { send("ok", { Fate::storedSilent }) },
                .path = path("reload"),
                .lateCommits = true,
                .depth = 12 },
            // The same words stored from a phone, their time given first as the conversation's last
            // activity and the message itself brought later: never a later write's copy.
            { .name = "the same words stored from a phone, their time first, brought by the reads",
                .sends = { send("ok", { Fate::lostSilent, Fate::answered }) },
                .path = path("reads"),
                .ownAlike = true,
                .depth = 12 },
            // The row being sent stands after a teammate's message though the wall clock was set back.
            { .name = "a send after a teammate's message, the wall clock set 5 min back",
                .sends = { send("ok", { Fate::storedCut }) },
                .teammates = 1,
                .wallSteps = { -300 },
                .depth = 8 },
            { .name = "a file lost and one alike stored, attachments read late, the network stalling",
                .sends = { send("", { Fate::lostSilent }, true), send("", { Fate::storedSilent }, true) },
                .path = path("bare stream"),
                .composedAtOnce = true,
                .stall = true,
                .depth = 14 },
        };
        return all;
    }
};

KAVLO_TEST(ChatEngineSendOrdersTest)

} // namespace ChatEngineSendOrdersSuite
#include "ChatEngineSendOrdersTest.moc"
