// The demo data of a new preview store: every reference resolves, the demo member is the signed-in
// user, times are relative to the build moment of the injected clock, and only the fixed rows keep
// their ids across builds.

#include "KavloData/Mock/MockDemoData.h"

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockAuthService.h"
#include "tests/KavloData/Mock/MockServicesFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/ScopedTimeZone.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace MockDemoDataSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

using Seed = MockDemoData::Seed;

// The two rows outside Seed that keep their ids in every build. The parse result is dereferenced
// unchecked, so the text must stay a valid UUID.
const QUuid shellTaskID = *parseUUID(u"12121212-1212-1212-1212-121212121212");
const QUuid shellMessageID = *parseUUID(u"ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB");

// Builds a new store on each call, with its own clock standing at the given moment. Tests that
// name no moment all use buildMoment, so their times can be compared between builds.
std::shared_ptr<KavloMockStore> demoStore(Timestamp at = buildMoment)
{
    return KavloMockStore::preview(std::make_shared<ManualClock>(at));
}

// Gives an empty set for a workspace without memberships, which makes any check that someone
// belongs to it fail rather than pass unnoticed.
QSet<QUuid> memberIDs(const KavloMockStore::Contents &data, QUuid workspaceID)
{
    QSet<QUuid> ids;
    for (const WorkspaceMembership &membership : data.memberships) {
        if (membership.workspaceID() == workspaceID)
            ids.insert(membership.userID());
    }
    return ids;
}

// Searches all workspaces, so a caller that cares where the task lives must compare its
// workspaceID as well. The pointer leads into data: keep the snapshot in a variable for as long as
// the result is used, and do not pass a temporary.
const Task *findTask(const KavloMockStore::Contents &data, QUuid id)
{
    for (const QList<Task> &tasks : data.tasksByWorkspace) {
        for (const Task &task : tasks) {
            if (task.id() == id)
                return &task;
        }
    }
    return nullptr;
}

// For tasks whose ids are random and so cannot be written down. It returns the first match, so the
// titles used here have to be unique in the demo data.
const Task *findTask(const KavloMockStore::Contents &data, const QString &title)
{
    for (const QList<Task> &tasks : data.tasksByWorkspace) {
        for (const Task &task : tasks) {
            if (task.title == title)
                return &task;
        }
    }
    return nullptr;
}

// Like findTask, it looks through every workspace and returns a pointer into data, or null.
const Conversation *findConversation(const KavloMockStore::Contents &data, QUuid id)
{
    for (const QList<Conversation> &list : data.conversationsByWorkspace) {
        for (const Conversation &conversation : list) {
            if (conversation.id() == id)
                return &conversation;
        }
    }
    return nullptr;
}

// Looks only in the given conversation. A message that exists elsewhere is null here, which is how
// a reply with its parent in another conversation is caught. An unknown conversation gives null as
// well.
const Message *findMessage(const KavloMockStore::Contents &data, QUuid conversationID, QUuid id)
{
    const auto messages = data.messagesByConversation.constFind(conversationID);
    if (messages == data.messagesByConversation.constEnd())
        return nullptr;
    for (const Message &message : *messages) {
        if (message.id() == id)
            return &message;
    }
    return nullptr;
}

// Gathers the ids that each build draws anew. Being a set, it drops duplicates, so its size shows
// whether the ids are unique across all these kinds of row, and two of them can be tested for
// overlap.
QSet<QUuid> randomIDs(const KavloMockStore::Contents &data)
{
    QSet<QUuid> ids;
    for (const WorkspaceMembership &membership : data.memberships)
        ids.insert(membership.id());
    for (const QList<Task> &tasks : data.tasksByWorkspace) {
        for (const Task &task : tasks) {
            // Only the shell task's own id is fixed. Its subtasks are still collected below, since
            // theirs are random.
            if (task.id() != shellTaskID)
                ids.insert(task.id());
            for (const TaskSubtask &subtask : task.subtasks)
                ids.insert(subtask.id());
        }
    }
    for (const QList<Message> &messages : data.messagesByConversation) {
        for (const Message &message : messages) {
            // The same split as for tasks: the shell message is left out, its attachments are not.
            if (message.id() != shellMessageID)
                ids.insert(message.id());
            for (const MessageAttachment &attachment : message.attachments)
                ids.insert(attachment.id());
        }
    }
    for (const QList<NotificationItem> &items : data.notificationsByWorkspace) {
        for (const NotificationItem &item : items)
            ids.insert(item.id());
    }
    return ids;
}

} // namespace

// Each test builds its own store through demoStore. Checks on raw rows read a snapshot; checks on
// order and roles go through the store's own queries.
class MockDemoDataTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Walks the data from the rows others point at to the rows that point: workspaces and users,
    // memberships, conversations, messages, projects, tasks, notifications. Later blocks rely on
    // earlier ones, and the first failure ends the test.
    void everyReferenceResolves()
    {
        const KavloMockStore::Contents data = demoStore()->snapshot();
        QSet<QUuid> workspaceIDs;
        for (const Workspace &workspace : data.workspaces)
            workspaceIDs.insert(workspace.id());
        // Two workspaces sharing an id would collapse to one in the set and fail here.
        QCOMPARE(workspaceIDs.size(), 2);

        // The map key repeats the profile's own id; a mismatch would make a lookup by id return
        // somebody else.
        for (auto it = data.users.cbegin(); it != data.users.cend(); ++it)
            QCOMPARE(it->id(), it.key());
        // A user may belong to several workspaces, as the demo member does, but only once to each.
        // Hence the pair as the key, not the user alone.
        QSet<std::pair<QUuid, QUuid>> memberPairs;
        for (const WorkspaceMembership &membership : data.memberships) {
            QVERIFY(workspaceIDs.contains(membership.workspaceID()));
            QVERIFY(data.users.contains(membership.userID()));
            QVERIFY2(
                !memberPairs.contains({ membership.workspaceID(), membership.userID() }), "one membership per pair");
            memberPairs.insert({ membership.workspaceID(), membership.userID() });
        }

        QSet<QString> slugTexts;
        for (const Workspace &workspace : data.workspaces) {
            QVERIFY(!slugTexts.contains(workspace.slug));
            slugTexts.insert(workspace.slug);
            // value() gives an empty string for a workspace with no token, which the pattern
            // refuses, so this also checks that every workspace has one. The anchors turn
            // contains() into a match of the whole token.
            QVERIFY(data.inviteTokensByWorkspace.value(workspace.id())
                        .contains(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))));
        }

        for (auto it = data.conversationsByWorkspace.cbegin(); it != data.conversationsByWorkspace.cend(); ++it) {
            QVERIFY(workspaceIDs.contains(it.key()));
            for (const Conversation &conversation : *it) {
                // Rows are filed under a workspace and also name it themselves. Both must agree,
                // or a query by key would show rows of another workspace.
                QCOMPARE(conversation.workspaceID(), it.key());
                const QSet<QUuid> members = memberIDs(data, it.key());
                for (const QUuid &participant : conversation.participantIDs)
                    QVERIFY2(members.contains(participant), "participants belong to the workspace");
            }
        }

        for (auto it = data.messagesByConversation.cbegin(); it != data.messagesByConversation.cend(); ++it) {
            const Conversation *const conversation = findConversation(data, it.key());
            // Guards the dereferences below: messages filed under an unknown conversation would
            // otherwise go through a null pointer.
            QVERIFY(conversation);
            for (const Message &message : *it) {
                QCOMPARE(message.conversationID(), it.key());
                // Stricter than being a member of the workspace: the author must be in this very
                // conversation.
                QVERIFY2(conversation->participantIDs.contains(message.authorID()), "authors take part");
                // The search stays within the reply's own conversation, so a thread cannot cross
                // into another one.
                if (message.parentMessageID)
                    QVERIFY(findMessage(data, it.key(), *message.parentMessageID));
                for (const QUuid &mentioned : message.mentionedUserIDs)
                    QVERIFY(data.users.contains(mentioned));
                // findTask looks in every workspace, so finding the task is not enough; the
                // comparison keeps a link from leaving the conversation's workspace.
                if (message.linkedTaskID) {
                    const Task *const task = findTask(data, *message.linkedTaskID);
                    QVERIFY(task);
                    QCOMPARE(task->workspaceID(), conversation->workspaceID());
                }
                // Starts empty for each message, so it catches repeats within one message. Repeats
                // across messages show up in the count at the end of the test.
                QSet<QUuid> attachmentIDs;
                for (const MessageAttachment &attachment : message.attachments) {
                    QVERIFY(!attachmentIDs.contains(attachment.id()));
                    attachmentIDs.insert(attachment.id());
                    QVERIFY(!attachment.hasPersistedStorage());
                }
            }
        }

        for (auto it = data.projectsByWorkspace.cbegin(); it != data.projectsByWorkspace.cend(); ++it) {
            for (const Project &project : *it)
                QCOMPARE(project.workspaceID(), it.key());
        }
        for (auto it = data.tasksByWorkspace.cbegin(); it != data.tasksByWorkspace.cend(); ++it) {
            const QSet<QUuid> members = memberIDs(data, it.key());
            for (const Task &task : *it) {
                QCOMPARE(task.workspaceID(), it.key());
                // A workspace without projects gives an empty list, and any_of over an empty list
                // is false, so its tasks would fail as they should.
                const QList<Project> projects = data.projectsByWorkspace.value(it.key());
                QVERIFY2(std::any_of(projects.cbegin(), projects.cend(),
                             [&](const Project &project) { return project.id() == task.projectID; }),
                    "the task's project is in its workspace");
                // Every demo task has an assignee, and one from its own workspace. The creator in
                // the next check may be absent, and if set need only be a known user.
                QVERIFY(task.assigneeID && members.contains(*task.assigneeID));
                QVERIFY(!task.createdByID || data.users.contains(*task.createdByID));
                // Both halves of the source are set or neither is. That is why the block below
                // tests only the conversation and then dereferences the message id too.
                QCOMPARE(task.sourceConversationID.has_value(), task.sourceMessageID.has_value());
                if (task.sourceConversationID) {
                    const Conversation *const source = findConversation(data, *task.sourceConversationID);
                    QVERIFY(source && source->workspaceID() == it.key());
                    const Message *const message = findMessage(data, source->id(), *task.sourceMessageID);
                    QVERIFY(message);
                    // The link must run both ways: a task that names a source message is named by
                    // that message in return.
                    QCOMPARE(message->linkedTaskID, std::optional(task.id()));
                }
            }
        }

        for (auto it = data.notificationsByWorkspace.cbegin(); it != data.notificationsByWorkspace.cend(); ++it) {
            for (const NotificationItem &item : *it) {
                QCOMPARE(item.workspaceID(), it.key());
                // Each destination is asked for a conversation first and then for a task;
                // whichever it holds must lie in the notification's own workspace.
                if (const auto conversationID = item.destination.conversationID()) {
                    const Conversation *const conversation = findConversation(data, *conversationID);
                    QVERIFY(conversation && conversation->workspaceID() == it.key());
                } else if (const auto taskID = item.destination.taskID()) {
                    const Task *const task = findTask(data, *taskID);
                    QVERIFY(task && task->workspaceID() == it.key());
                } else {
                    QFAIL("every demo notification leads to a conversation or a task");
                }
            }
        }

        // Nothing is stored for tasks yet, whatever their attachment counts say.
        QVERIFY(data.taskAttachmentsByTaskID.isEmpty());
        QVERIFY(data.taskActivityByTaskID.isEmpty());

        // 26 in all. Four tasks and nine messages are counted because the fixed shell task and
        // shell message are left out. Two equal ids anywhere would lower the total, and a new demo
        // row raises it, so adding one means changing the matching number.
        QCOMPARE(randomIDs(data).size(),
            5 + 4 + 3 + 9 + 2 + 3); // memberships, tasks 2-5, subtasks, messages, attachments, notifications
    }

    void theDemoMemberIsSignedIn()
    {
        const auto store = demoStore();
        QCOMPARE(store->currentUserID(), Seed::tovhalID);
        QCOMPARE(store->currentUserProfile().displayName, QStringLiteral("Pelan Tovhal"));
        QCOMPARE(store->currentUserProfile().email, QStringLiteral("tovhal@kavlo.app"));

        // Made without the second argument, so it starts with a saved session and can restore
        // without a sign-in.
        MockAuthService auth(store);
        const AuthSession session = syncWait(auth.restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        // The session's user is compared as a whole profile with the store's, so the two cannot
        // disagree in a single field.
        QCOMPARE(session.currentUser(), std::optional(store->currentUserProfile()));
    }

    // The ids are spelled out as text so that a changed constant fails here. Comparing Seed only
    // with itself elsewhere would not notice.
    void seedIdentifiersAreTheFixedTexts_data()
    {
        QTest::addColumn<QUuid>("seed");
        QTest::addColumn<QString>("text");
        QTest::newRow("tovhal") << Seed::tovhalID << QStringLiteral("AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA");
        QTest::newRow("lenna") << Seed::lennaID << QStringLiteral("BBBBBBBB-BBBB-BBBB-BBBB-BBBBBBBBBBBB");
        QTest::newRow("teodor") << Seed::teodorID << QStringLiteral("CCCCCCCC-CCCC-CCCC-CCCC-CCCCCCCCCCCC");
        QTest::newRow("dalio") << Seed::dalioID << QStringLiteral("DDDDDDDD-DDDD-DDDD-DDDD-DDDDDDDDDDDD");
        QTest::newRow("kavlo") << Seed::kavloWorkspaceID << QStringLiteral("11111111-1111-1111-1111-111111111111");
        QTest::newRow("orrin") << Seed::orrinWorkspaceID << QStringLiteral("22222222-2222-2222-2222-222222222222");
        QTest::newRow("design") << Seed::designConversationID << QStringLiteral("33333333-3333-3333-3333-333333333333");
        QTest::newRow("engineering") << Seed::engineeringConversationID
                                     << QStringLiteral("44444444-4444-4444-4444-444444444444");
        QTest::newRow("lenna dm") << Seed::lennaDMID << QStringLiteral("55555555-5555-5555-5555-555555555555");
        QTest::newRow("general") << Seed::orrinGeneralID << QStringLiteral("66666666-6666-6666-6666-666666666666");
        QTest::newRow("launch") << Seed::launchProjectID << QStringLiteral("77777777-7777-7777-7777-777777777777");
        QTest::newRow("beta") << Seed::betaProjectID << QStringLiteral("88888888-8888-8888-8888-888888888888");
        QTest::newRow("pilot") << Seed::orrinProjectID << QStringLiteral("99999999-9999-9999-9999-999999999999");
    }
    void seedIdentifiersAreTheFixedTexts()
    {
        QFETCH(QUuid, seed);
        QFETCH(QString, text);
        // QUuid's own toString writes lower case inside braces, so the text is made with the
        // helper to match the rows.
        QCOMPARE(uppercaseUUIDString(seed), text);
    }

    void membershipsGiveTheDemoMemberOwnerAndMemberRoles()
    {
        const auto store = demoStore();
        // Joins name and role into one text, so a single comparison checks who is in the list,
        // their roles and their order.
        const auto roles = [&](QUuid workspaceID) {
            QStringList result;
            for (const WorkspaceMember &member : store->workspaceMembers(workspaceID))
                result.append(member.profile.displayName + u':' + toRawValue(member.role));
            return result;
        };
        // The higher role comes first: owner, admin, member. Sorted by name alone, Lenna would
        // lead.
        QCOMPARE(roles(Seed::kavloWorkspaceID),
            QStringList({ QStringLiteral("Pelan Tovhal:owner"), QStringLiteral("Teodor Qel:admin"),
                QStringLiteral("Lenna Varsk:member") }));
        QCOMPARE(roles(Seed::orrinWorkspaceID),
            QStringList({ QStringLiteral("Dalio Mirov:owner"), QStringLiteral("Pelan Tovhal:member") }));
    }

    // The part before the colon says which time to read and the rest names the row it belongs to.
    // Hours are signed, negative being before the build. The LL suffix matters because Qt Test
    // wants each value to have exactly its column's type, here qint64.
    void timesAreRelativeToTheClockAtTheBuild_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("hoursFromBuild");
        QTest::newRow("design-review activity") << QStringLiteral("conversation:design-review") << -1LL;
        QTest::newRow("engineering activity") << QStringLiteral("conversation:engineering") << -5LL;
        QTest::newRow("direct message activity") << QStringLiteral("conversation:Lenna Varsk") << -2LL;
        QTest::newRow("general activity") << QStringLiteral("conversation:general") << -8LL;
        QTest::newRow("shell task due") << QStringLiteral("due:Build the Liquid Glass shell") << 48LL;
        QTest::newRow("shell task updated") << QStringLiteral("updated:Build the Liquid Glass shell") << -1LL;
        // The only due date in the past, and it belongs to a finished task.
        QTest::newRow("done task due yesterday") << QStringLiteral("due:Mark notification coverage gaps") << -24LL;
        QTest::newRow("done task updated") << QStringLiteral("updated:Mark notification coverage gaps") << -12LL;
        QTest::newRow("review task due") << QStringLiteral("due:Polish task inspector") << 24LL;
        QTest::newRow("partner task due") << QStringLiteral("due:Review partner feedback digest") << 120LL;
        // Agrees with the activity rows above: the message is three hours old, while its
        // conversation was last active one hour before the build.
        QTest::newRow("shell message") << QStringLiteral("message:shell") << -3LL;
    }
    void timesAreRelativeToTheClockAtTheBuild()
    {
        QFETCH(QString, row);
        QFETCH(qint64, hoursFromBuild);
        // Two different build moments: the rows move with the clock, not with a fixed date. UTC
        // keeps calendar days at 24 hours here; daylight saving has its own test.
        const test::ScopedTimeZone utc("UTC0");
        // The second moment is 1000 hours later, which is 41 days and 16 hours, so it differs in
        // date and time of day. The extra 7 microseconds would be lost if a time were rounded on
        // its way into the store.
        for (const Timestamp at : { buildMoment, buildMoment + 1000h + 7us }) {
            const KavloMockStore::Contents data = demoStore(at)->snapshot();
            // Stays empty when no row matches, and the comparison below then fails instead of
            // passing by accident.
            std::optional<Timestamp> actual;
            const QString kind = row.section(u':', 0, 0);
            // Takes everything after the first colon, so a name could contain a colon itself.
            const QString name = row.section(u':', 1);
            if (kind == u"conversation") {
                // Both workspaces are joined because "general" belongs to the second one.
                // Conversations are picked by name, so no two of the four may share one.
                for (const Conversation &conversation : data.conversationsByWorkspace.value(Seed::kavloWorkspaceID)
                        + data.conversationsByWorkspace.value(Seed::orrinWorkspaceID)) {
                    if (conversation.name == name)
                        actual = conversation.lastActivityAt;
                }
            } else if (kind == u"due") {
                // The row must give the title exactly as stored, since findTask returns null for
                // any other text.
                actual = findTask(data, name)->dueDate;
            } else if (kind == u"updated") {
                actual = findTask(data, name)->updatedAt;
            } else {
                // Found by its fixed id instead of the row's name, as a message has no title to
                // search for.
                actual = findMessage(data, Seed::designConversationID, shellMessageID)->createdAt;
            }
            QCOMPARE(actual, std::optional(at + std::chrono::hours(hoursFromBuild)));
        }
    }

    void dueDatesKeepTheWallClockTimeAcrossDaylightSaving()
    {
        // Central European time: clocks go forward on 2024-03-31. Built at noon local time the day
        // before, a due date "two days later" is at noon again, only 47 hours on.
        const Timestamp noonBeforeTheChange = Timestamp::fromMillisecondsSinceEpoch(1'711'796'400'000); // 11:00Z
        // Declared outside the block so that the data outlives the time zone it was built in.
        KavloMockStore::Contents data;
        {
            // In this notation CET-1 means one hour ahead of UTC, the sign being the reverse of
            // the usual one. Summer time runs from the last Sunday of March to the last Sunday of
            // October. The zone has to be in force while the store is built, because that is when
            // the due dates are worked out; the results are fixed moments, so it may end before
            // they are compared.
            const test::ScopedTimeZone centralEurope("CET-1CEST,M3.5.0,M10.5.0/3");
            data = demoStore(noonBeforeTheChange)->snapshot();
        }
        // Noon on 30 March is 11:00 UTC, and noon on 1 April, now in summer time, is 10:00 UTC.
        // Two full days less the lost hour make 47.
        QCOMPARE(findTask(data, QStringLiteral("Build the Liquid Glass shell"))->dueDate,
            std::optional(noonBeforeTheChange + 47h));
        // Going back a day does not cross the change, so here a calendar day is still 24 hours.
        QCOMPARE(findTask(data, QStringLiteral("Mark notification coverage gaps"))->dueDate,
            std::optional(noonBeforeTheChange - 24h));
        // Update times are plain elapsed hours, not calendar days, so no adjustment is expected.
        QCOMPARE(findTask(data, QStringLiteral("Build the Liquid Glass shell"))->updatedAt, noonBeforeTheChange - 1h);
    }

    void conversationsOrderByLatestActivityWithTheSeededUnreadCounts()
    {
        const auto store = demoStore();
        // Pairs name and unread count in the order the store returns, so one comparison covers
        // both.
        const auto describe = [&](QUuid workspaceID) {
            QStringList result;
            for (const Conversation &conversation : store->conversations(workspaceID))
                result.append(conversation.name + u':' + QString::number(conversation.unreadCount));
            return result;
        };
        // Most recent first: one hour, two hours and five hours before the build. The direct
        // message therefore sits between the two channels, and unread counts play no part in the
        // order.
        QCOMPARE(describe(Seed::kavloWorkspaceID),
            QStringList({ QStringLiteral("design-review:3"), QStringLiteral("Lenna Varsk:1"),
                QStringLiteral("engineering:0") }));
        QCOMPARE(describe(Seed::orrinWorkspaceID), QStringList({ QStringLiteral("general:0") }));
    }

    void theShellTaskAndItsMessageLinkToEachOther()
    {
        const KavloMockStore::Contents data = demoStore()->snapshot();
        const Task *const task = findTask(data, shellTaskID);
        QVERIFY(task);
        // With the linkedTaskID check further down this covers both directions of the link, by
        // fixed ids. everyReferenceResolves makes sure only that such pairs fit, not that this one
        // exists.
        QCOMPARE(task->sourceConversationID, std::optional(Seed::designConversationID));
        QCOMPARE(task->sourceMessageID, std::optional(shellMessageID));
        QCOMPARE(task->attachmentCount, 3);
        QStringList subtasks;
        // Adds the done mark to the title, so order, wording and state are compared in one go.
        for (const TaskSubtask &subtask : task->subtasks)
            subtasks.append(subtask.title + (subtask.isDone ? QStringLiteral(" (done)") : QString()));
        QCOMPARE(subtasks,
            QStringList({ QStringLiteral("Add NavigationSplitView shell (done)"),
                QStringLiteral("Refactor theme contract (done)"), QStringLiteral("Build search focus panel") }));

        const Message *const message = findMessage(data, Seed::designConversationID, shellMessageID);
        QVERIFY(message);
        QCOMPARE(message->linkedTaskID, std::optional(shellTaskID));
        // The count is stored with the message and not worked out from the thread, so the two
        // could drift apart. The replies are counted below to hold them together.
        QCOMPARE(message->replyCount, 3);
        QCOMPARE(message->attachments.size(), 1);
        QCOMPARE(message->attachments.first().name, QStringLiteral("shell-v3.png"));
        QCOMPARE(message->attachments.first().kind, AttachmentKind::image);
        // Its count is its thread's: three replies, each after it and before the next message.
        const QList<Message> design = data.messagesByConversation.value(Seed::designConversationID);
        // Collects every reply in the conversation, not just those to the shell message. Exactly
        // three, each with that parent, shows that no other message here has a thread.
        QList<Message> replies;
        for (const Message &other : design) {
            if (other.parentMessageID)
                replies.append(other);
        }
        QCOMPARE(replies.size(), 3);
        for (const Message &reply : std::as_const(replies)) {
            QCOMPARE(reply.parentMessageID, std::optional(shellMessageID));
            // The last message cannot itself be a reply, as it would have to be earlier than
            // itself. The replies thus fall between the shell message and the one that closes the
            // conversation.
            QVERIFY(reply.createdAt > message->createdAt && reply.createdAt < design.last().createdAt);
        }
    }

    void notificationsStartUnreadOnlyInKavloStudio()
    {
        const auto store = demoStore();
        const auto unread = [&](QUuid workspaceID) {
            QList<bool> flags;
            // value() returns a list of its own, which the loop keeps alive after the temporary
            // snapshot is gone. A reference into that snapshot could be left dangling.
            for (const NotificationItem &item : store->snapshot().notificationsByWorkspace.value(workspaceID))
                flags.append(item.isUnread);
            return flags;
        };
        // One flag for each notification, so the lists check how many there are as well: two here
        // and one in the other workspace.
        QCOMPARE(unread(Seed::kavloWorkspaceID), QList<bool>({ true, true }));
        QCOMPARE(unread(Seed::orrinWorkspaceID), QList<bool>({ false }));
    }

    void twoBuildsShareOnlyTheFixedIdentifiers()
    {
        // Both builds use the same moment. That is what lets the conversations be compared whole,
        // activity times included.
        const KavloMockStore::Contents first = demoStore()->snapshot();
        const KavloMockStore::Contents second = demoStore()->snapshot();
        QCOMPARE(first.users, second.users);
        QCOMPARE(first.workspaces, second.workspaces);
        QCOMPARE(first.conversationsByWorkspace, second.conversationsByWorkspace);
        QCOMPARE(first.projectsByWorkspace, second.projectsByWorkspace);
        // Tasks and messages cannot be compared whole like the rows above, since most of them get
        // new ids. Only the two fixed ones are looked up in the second build.
        QVERIFY(findTask(second, shellTaskID));
        QVERIFY(findMessage(second, Seed::designConversationID, shellMessageID));
        // One shared id is enough to fail, which would happen if random ids were made once and
        // reused for later stores.
        QVERIFY(!randomIDs(first).intersects(randomIDs(second)));
    }

    void buildsAreIndependent()
    {
        const auto first = demoStore();
        const auto second = demoStore();
        // Writes to one store only. If the demo rows were shared between builds, the message would
        // turn up in the second store too.
        first->sendMessage(MessageDraft(QStringLiteral("Only here"), {}, QList<QUuid>()),
            Seed::engineeringConversationID, Seed::tovhalID);
        // Two seeded messages and the new one. The second store must still have just its two.
        QCOMPARE(first->messages(Seed::engineeringConversationID).size(), 3);
        QCOMPARE(second->messages(Seed::engineeringConversationID).size(), 2);
    }
};

KAVLO_TEST(MockDemoDataTest)

} // namespace MockDemoDataSuite
#include "MockDemoDataTest.moc"
