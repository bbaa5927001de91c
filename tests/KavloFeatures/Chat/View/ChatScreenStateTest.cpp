// What the chat screen reads besides its rows: lists, selection, paging, the typing line, the
// deep-link focus and the related task.

#include "KavloFeatures/Chat/View/ChatScreenState.h"

#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatScreenStateSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// Checks what ChatScreenState answers for the chat screen, beside two free functions that turn
// typing users into names and a line of text. The state is built over the fixture's engine, view
// and clock, and a test then changes those and asks the same state again, so answers have to
// follow the present data. The list of direct-message candidates is the one answer checked for
// being kept between calls. Where a slot has a twin ending in _data, Qt Test runs it once for each
// row the twin adds.
const QUuid fixedID = QUuid::fromString(u"1a2b3c4d-0000-0000-0000-000000000000"_qs);

// Builds a task that differs from its siblings in conversation, status and title. The creation
// time is at(0) each time, so a test cannot lean on one task being newer than another.
Task taskFrom(const QUuid &conversationID, TaskStatus status, const QString &title)
{
    // The ids are random at each call, so two tasks with the same title are still different tasks.
    return Task(QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), std::nullopt, title, QString(), status,
        TaskPriority::medium, std::nullopt, std::nullopt, 0, at(0), conversationID, std::nullopt, {});
}

} // namespace

class ChatScreenStateTest final : public QObject {
    Q_OBJECT

private slots:
    // The trimmed display name wins unless it is blank or is "Member" followed by the first eight
    // hex digits of the user's id. In those cases the handle takes its place, trimmed and without
    // its at sign, and a handle that is empty or repeats the id prefix gives no name.
    void typingNames_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("expected"); // empty: no name
        QTest::newRow("display name") << u"  Ann Lee "_qs << u"ann"_qs << u"Ann Lee"_qs;
        // fixedID starts with 1a2b3c4d, which makes this display name the placeholder for that
        // very user. The handle " @dana " is trimmed first and then loses the at sign, leaving
        // "dana".
        QTest::newRow("placeholder, handle with at") << u"Member 1a2b3c4d"_qs << u" @dana "_qs << u"dana"_qs;
        QTest::newRow("placeholder in other case") << u"member 1A2B3C4D"_qs << u"dana"_qs << u"dana"_qs;
        // Without its at sign the handle is 1A2B3C4D, which equals the id prefix once letter case
        // is set aside, so it says no more than the placeholder does.
        QTest::newRow("placeholder, handle is the id prefix") << u"Member 1a2b3c4d"_qs << u"@1A2B3C4D"_qs << QString();
        QTest::newRow("placeholder, empty handle") << u"Member 1a2b3c4d"_qs << u"@"_qs << QString();
        // Starting with "Member" is not enough to be a placeholder: "of staff" is not the id
        // prefix, so the name stands and the handle "x" is not used.
        QTest::newRow("Member and something else") << u"Member of staff"_qs << u"x"_qs << u"Member of staff"_qs;
        QTest::newRow("blank display name") << u"   "_qs << u"@dana"_qs << u"dana"_qs;
    }

    void typingNames()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, handle);
        QFETCH(QString, expected);
        const std::optional<QString> name = resolvedTypingIndicatorName(profile(displayName, handle, fixedID));
        QCOMPARE(name.value_or(QString()), expected);
        // value_or makes an absent name and an empty one look alike, so this line insists on
        // nullopt where the row expects no name.
        QCOMPARE(name.has_value(), !expected.isEmpty());
    }

    // One or two people are named where possible, and three are only counted. With two people a
    // single name is still worth showing, but two without a name fall back to the count.
    void typingSummaries_data()
    {
        QTest::addColumn<QStringList>("names"); // "" is a person without a presentable name
        QTest::addColumn<QString>("expected"); // empty: no line
        QTest::newRow("nobody") << QStringList() << QString();
        QTest::newRow("one named") << QStringList { u"Ann"_qs } << u"Ann is typing..."_qs;
        QTest::newRow("one unnamed") << QStringList { QString() } << u"Someone is typing..."_qs;
        QTest::newRow("two named") << QStringList { u"Ann"_qs, u"Bob"_qs } << u"Ann and Bob are typing..."_qs;
        // The named person leads the sentence even when second in the list, so "someone" never
        // opens a line about two people.
        QTest::newRow("second named") << QStringList { QString(), u"Bob"_qs } << u"Bob and someone are typing..."_qs;
        QTest::newRow("two unnamed") << QStringList { QString(), QString() } << u"2 people are typing..."_qs;
        QTest::newRow("three") << QStringList { u"Ann"_qs, u"Bob"_qs, QString() } << u"3 people are typing..."_qs;
    }

    void typingSummaries()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QList<UserProfile> users;
        for (const QString &name : std::as_const(names)) {
            const QUuid id = QUuid::createUuid();
            // An unnamed person gets the placeholder built from their own new id, as display name
            // and as handle, so neither source yields a name. The prefix must come from the same
            // id that goes into the profile, or the text would count as a real name.
            users.append(name.isEmpty()
                    ? profile(u"Member "_qs + uppercaseUUIDString(id).left(8), uppercaseUUIDString(id).left(8), id)
                    : profile(name, name.toLower(), id));
        }
        QCOMPARE(typingSummary(users).value_or(QString()), expected);
    }

    // Five people are typing in the selected conversation and two remain: the expired entry, the
    // signed-in user and the id that matches no member are left out.
    void typingUsersHideExpiredOwnAndUnknown()
    {
        ChatViewFixture f;
        ChatScreenState state(*f.engine, f.view, f.clock);
        const UserProfile ann = profile(u"ann"_qs, u"ann"_qs);
        const UserProfile bob = profile(u"Bob"_qs, u"bob"_qs);
        const UserProfile expiring = profile(u"Cy"_qs, u"cy"_qs);
        const UserProfile me = profile(u"Me"_qs, u"me"_qs, *f.host.userID);
        f.view.memberList = { ann, bob, expiring, me };
        // Taken from the same clock the state was given, so the expiry times below are measured on
        // the state's own time.
        const Timestamp now = f.clock.now();
        const QUuid gid = f.general.id();
        // Bob is reported before ann, and a case-sensitive sort would also put the capital B
        // first, so the expected order shows that names are compared without case.
        f.engine->applyTypingStateChange(gid, bob.id(), true, now + std::chrono::seconds(5));
        f.engine->applyTypingStateChange(gid, ann.id(), true, now + std::chrono::seconds(5));
        // The boundary case: an entry whose expiry equals the present moment already counts as
        // expired.
        f.engine->applyTypingStateChange(gid, expiring.id(), true, now);
        f.engine->applyTypingStateChange(gid, me.id(), true, now + std::chrono::seconds(5));
        // This id has no profile in the member list, so there is nobody to name.
        f.engine->applyTypingStateChange(gid, QUuid::createUuid(), true, now + std::chrono::seconds(5));

        const QList<UserProfile> typing = state.selectedConversationTypingUsers();
        QCOMPARE(typing.size(), 2);
        QCOMPARE(typing[0].id(), ann.id()); // sorted by name, case aside
        QCOMPARE(typing[1].id(), bob.id());
        QCOMPARE(state.selectedConversationTypingSummary(), u"ann and Bob are typing..."_qs);

        // The engine still holds the typing entries; without a selected conversation they belong
        // to no line on screen.
        f.host.selectedConversation.reset();
        QVERIFY(state.selectedConversationTypingUsers().isEmpty());
        QCOMPARE(state.selectedConversationTypingSummary(), std::nullopt);
    }

    // The candidates sort every member by name: made once per member list and user, and again as
    // soon as either is another.
    void directMessageCandidatesAreMadeOncePerMemberList()
    {
        ChatViewFixture f;
        ChatScreenState state(*f.engine, f.view, f.clock);
        const UserProfile me = profile(u"Me"_qs, u"me"_qs, *f.host.userID);
        f.view.memberList = { profile(u"Cy"_qs, u"c"_qs), me, profile(u"Ann"_qs, u"a"_qs) };
        const QList<UserProfile> first = state.directMessageCandidates();
        QCOMPARE(first.size(), 2);
        // isSharedWith is true only when both lists use the same storage, so a list rebuilt with
        // equal contents would fail here.
        QVERIFY(state.directMessageCandidates().isSharedWith(first));

        f.view.memberList.append(profile(u"Bo"_qs, u"b"_qs));
        QStringList names;
        for (const UserProfile &candidate : state.directMessageCandidates())
            names.append(candidate.displayName);
        QCOMPARE(names, (QStringList { u"Ann"_qs, u"Bo"_qs, u"Cy"_qs }));

        // Keeping this copy also keeps its storage alive, so a rebuilt list cannot land at the
        // same address and pass for the old one.
        const QList<UserProfile> before = state.directMessageCandidates();
        // The member list keeps its own order, so index 0 is Cy although Ann leads the sorted
        // candidates.
        f.host.userID = f.view.memberList.at(0).id();
        QVERIFY(!state.directMessageCandidates().isSharedWith(before));
        QCOMPARE(state.directMessageCandidates().size(), 3); // Cy is the user now; Me is listed
    }

    void listsAndSelection()
    {
        ChatViewFixture f;
        ChatScreenState state(*f.engine, f.view, f.clock);
        const Conversation dm(QUuid::createUuid(), f.workspace, u"dm"_qs, QString(), ConversationKind::directMessage,
            true, {}, 0, at(20));
        f.engine->upsertConversationLocally(dm, true);
        QCOMPARE(state.directMessages().size(), 1);
        // The new direct message must not be counted here: the two channels are those the fixture
        // starts with.
        QCOMPARE(state.channels().size(), 2);
        QCOMPARE(state.selectedConversation()->id(), f.general.id());

        const UserProfile me = profile(u"Me"_qs, u"me"_qs, *f.host.userID);
        // "bob" and "Bob" tie once case is set aside, and the expected order leaves them as they
        // stand in this list.
        f.view.memberList
            = { profile(u"bob"_qs, u"b"_qs), me, profile(u"Ann"_qs, u"a"_qs), profile(u"Bob"_qs, u"c"_qs) };
        QStringList names;
        for (const UserProfile &candidate : state.directMessageCandidates())
            names.append(candidate.displayName);
        QCOMPARE(names, (QStringList { u"Ann"_qs, u"bob"_qs, u"Bob"_qs }));
        // With nobody signed in there are no candidates, even though the member list is still
        // full.
        f.host.userID.reset();
        QVERIFY(state.directMessageCandidates().isEmpty());

        // Without a selection the readers answer nullopt, and paging answers a default-built
        // state.
        f.host.selectedConversation.reset();
        QCOMPARE(state.selectedConversationID(), std::nullopt);
        QCOMPARE(state.selectedConversation(), std::nullopt);
        QCOMPARE(state.selectedConversationPaginationState(), ConversationPaginationState());
        QCOMPARE(state.selectedThreadRootMessage(), std::nullopt);
    }

    // A focus is handed out only when both the conversation and the thread root match, with no
    // root standing for the timeline. The mismatched rows keep a timeline from taking a thread's
    // target, and the reverse.
    void pendingFocus_data()
    {
        QTest::addColumn<bool>("targetInThread");
        QTest::addColumn<bool>("askForThread");
        QTest::addColumn<bool>("sameConversation");
        QTest::addColumn<bool>("answered");
        QTest::newRow("timeline target, timeline asks") << false << false << true << true;
        QTest::newRow("timeline target, thread asks") << false << true << true << false;
        QTest::newRow("thread target, thread asks") << true << true << true << true;
        QTest::newRow("thread target, timeline asks") << true << false << true << false;
        QTest::newRow("another conversation") << false << false << false << false;
    }

    void pendingFocus()
    {
        QFETCH(bool, targetInThread);
        QFETCH(bool, askForThread);
        QFETCH(bool, sameConversation);
        QFETCH(bool, answered);
        ChatViewFixture f;
        ChatScreenState state(*f.engine, f.view, f.clock);
        const QUuid root = QUuid::createUuid();
        const QUuid target = QUuid::createUuid();
        f.view.focusTarget
            = ChatViewFocusTarget { f.general.id(), targetInThread ? std::optional(root) : std::nullopt, target };
        const QUuid asked = sameConversation ? f.general.id() : f.random.id();
        const std::optional<QUuid> askedRoot = askForThread ? std::optional(root) : std::nullopt;
        // Asking is only a look: the target must survive it, or the consume on the next line would
        // find nothing.
        QCOMPARE(state.pendingChatMessageFocus(asked, askedRoot), answered ? std::optional(target) : std::nullopt);
        QCOMPARE(
            state.consumePendingChatMessageFocus(asked, askedRoot), answered ? std::optional(target) : std::nullopt);
        QCOMPARE(f.view.focusTarget.has_value(), !answered);
        // A matching consume clears the target once. A mismatched one must leave it, so that the
        // view it is meant for can still take it.
        QCOMPARE(f.view.focusClears, answered ? 1 : 0);
    }

    void relatedTaskPrefersActiveThenAnyThenLinked()
    {
        ChatViewFixture f;
        ChatScreenState state(*f.engine, f.view, f.clock);
        const Task done = taskFrom(f.general.id(), TaskStatus::done, u"done"_qs);
        const Task active = taskFrom(f.general.id(), TaskStatus::inProgress, u"active"_qs);
        // The finished task stands first, so the active one is chosen for its status and not for
        // its place in the list.
        f.view.taskList = { done, active };
        QCOMPARE(state.relatedTask(f.general.id())->title, u"active"_qs);
        f.view.taskList = { done };
        QCOMPARE(state.relatedTask(f.general.id())->title, u"done"_qs);

        // This task belongs to some other conversation, so it can be found only through a message
        // that links to it.
        const Task linked = taskFrom(QUuid::createUuid(), TaskStatus::todo, u"linked"_qs);
        f.view.taskList = { linked };
        QCOMPARE(state.relatedTask(f.general.id()), std::nullopt);
        Message carrying = message(f.general.id(), 5);
        carrying.linkedTaskID = linked.id();
        // The link reaches the state through the engine's messages: the task list is unchanged
        // since the answer above was nullopt.
        f.apply({ ConversationEvent::messageCreated(carrying) });
        QCOMPARE(state.relatedTask(f.general.id())->title, u"linked"_qs);
    }
};

KAVLO_TEST(ChatScreenStateTest)

} // namespace ChatScreenStateSuite
#include "ChatScreenStateTest.moc"
