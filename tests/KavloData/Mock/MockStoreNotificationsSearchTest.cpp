/*
 * Checks how the preview store lists and marks notifications, and what its search finds, in which
 * order and where each result leads. Most tests take the contents from searchWorld(), sometimes
 * edit them, and wrap them in a World that owns the clock and the store. Results are then reduced
 * to short strings or ids for comparison. Two tests on a much wider workspace instead compare the
 * search with a plain walk through the listings and count the records it reads. Contents must be
 * edited before the World is made, and event recorders created before the call they observe.
 */
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/BroadWorkspace.h"
#include "tests/support/KavloTest.h"
#include "tests/support/PinnedLocale.h"

#include <QLocale>
#include <QTest>

namespace MockStoreNotificationsSearchSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QUuid me = fixedID("01");
const QUuid olav = fixedID("02"); // owner, has a direct message with the current user
const QUuid ada = fixedID("03"); // admin, has a direct message with the current user
const QUuid aria = fixedID("04"); // admin
const QUuid mo = fixedID("05"); // member
const QUuid nina = fixedID("06"); // member, no direct message
const QUuid zed = fixedID("07"); // member of the foreign workspace only

// These four cover the cases of access: a member's workspace with content, a member's without
// conversations or tasks, one the user doesn't belong to, and one closed by archiving although the
// user owns it.
const QUuid workspaceID = fixedID("a1");
const QUuid otherWorkspaceID = fixedID("a2"); // the current user is a member; no notifications
const QUuid foreignWorkspaceID = fixedID("a3"); // the current user is not a member
const QUuid archivedWorkspaceID = fixedID("a4"); // the current user owns it; archived

const QUuid general = fixedID("c1");
const QUuid designCrit = fixedID("c2");
const QUuid launch = fixedID("c3");
const QUuid randomChannel = fixedID("c4");
const QUuid ops = fixedID("c5");
const QUuid directWithOlav = fixedID("c6");
const QUuid directWithAda = fixedID("c7");

const QUuid parserTask = fixedID("d1");
const QUuid coverageTask = fixedID("d2");

// Takes the time as an argument so that activity and due dates are relative to the clock of the
// store that will hold them. The marker "zz" is planted in things the user may find and in things
// they may not, so one query shows both what is missing and what leaks.
KavloMockStore::Contents searchWorld(Timestamp now)
{
    KavloMockStore::Contents contents;
    contents.currentUserID = me;
    const std::pair<QUuid, const char *> people[] = { { me, "Maya" }, { olav, "Olav" }, { ada, "Ada" },
        { aria, "Aria" }, { mo, "Mo" }, { nina, "Nina Azzurra" }, { zed, "Zed" } };
    for (const auto &[id, name] : people)
        contents.users.insert(id, person(id, QString::fromUtf8(name))); // stored role title "Designer"

    contents.workspaces = {
        Workspace(workspaceID, u"Studio"_s, u"studio"_s, QString(), QString()),
        Workspace(otherWorkspaceID, u"Other"_s, u"other"_s, QString(), QString()),
        Workspace(foreignWorkspaceID, u"Foreign"_s, u"foreign"_s, QString(), QString()),
        Workspace(archivedWorkspaceID, u"Attic"_s, u"attic"_s, QString(), QString(), now - 24h),
    };
    // Numbers the memberships so that each gets its own id: the first is e0 in hexadecimal, the
    // ninth e8. The temporary byte array lives until the end of the full expression, long enough
    // for fixedID() to read it.
    int membership = 0;
    const auto join = [&](QUuid workspace, QUuid user, WorkspaceRole role) {
        contents.memberships.append(WorkspaceMembership(
            fixedID(QByteArray::number(0xe0 + membership++, 16).constData()), workspace, user, role));
    };
    // Stored out of role order: the member listing orders them.
    join(workspaceID, nina, WorkspaceRole::member);
    join(workspaceID, me, WorkspaceRole::member);
    join(workspaceID, aria, WorkspaceRole::admin);
    join(workspaceID, olav, WorkspaceRole::owner);
    join(workspaceID, mo, WorkspaceRole::member);
    join(workspaceID, ada, WorkspaceRole::admin);
    join(otherWorkspaceID, me, WorkspaceRole::member);
    join(foreignWorkspaceID, zed, WorkspaceRole::owner);
    join(archivedWorkspaceID, me, WorkspaceRole::owner);

    // Channels get no participants and nothing unread. The optional arguments make the two
    // channels that must stay hidden, one private and one archived.
    const auto channel = [&](QUuid id, QUuid workspace, const QString &name, const QString &topic, Timestamp activity,
                             bool isPrivate = false, std::optional<Timestamp> archivedAt = std::nullopt) {
        return Conversation(
            id, workspace, name, topic, ConversationKind::channel, isPrivate, {}, 0, activity, archivedAt);
    };
    // A direct message holds the current user and one other person, and is named after that
    // person. That is why a search for "olav" finds both a conversation and a person.
    const auto direct = [&](QUuid id, QUuid other, const QString &name, Timestamp activity) {
        return Conversation(id, workspaceID, name, u"Direct message"_s, ConversationKind::directMessage, true,
            { me, other }, 0, activity);
    };
    // Stored in an order unlike the activity order.
    contents.conversationsByWorkspace.insert(workspaceID,
        {
            channel(ops, workspaceID, u"ops"_s, u"On call zz"_s, now - 5h),
            channel(randomChannel, workspaceID, u"random"_s, u"Anything goes 🚀"_s, now - 4h),
            channel(general, workspaceID, u"general"_s, u"Company-wide news zz"_s, now - 1h),
            channel(launch, workspaceID, u"launch"_s, u"Éclair release planning"_s, now - 3h),
            channel(designCrit, workspaceID, u"design-crit"_s, u"Weekly critique"_s, now - 2h),
            direct(directWithAda, ada, u"Ada"_s, now - 7h),
            direct(directWithOlav, olav, u"Olav"_s, now - 6h),
            // Neither of these is listed, so neither is searched.
            channel(fixedID("c8"), workspaceID, u"secret"_s, u"review zz"_s, now, true),
            channel(fixedID("c9"), workspaceID, u"old review"_s, u"zz"_s, now, false, now - 1h),
        });
    // Name and topic would match "zz" and "review", so a search that ignored access would show it.
    contents.conversationsByWorkspace.insert(
        foreignWorkspaceID, { channel(fixedID("ca"), foreignWorkspaceID, u"foreign zz"_s, u"review"_s, now) });
    contents.conversationsByWorkspace.insert(
        archivedWorkspaceID, { channel(fixedID("cb"), archivedWorkspaceID, u"attic zz"_s, u"review"_s, now) });

    // The tasks share a project, creator, status and priority, so they differ in just their texts
    // and due date.
    const auto task
        = [&](QUuid id, QUuid workspace, const QString &title, const QString &detail, std::optional<Timestamp> due) {
              return Task(id, workspace, fixedID("b1"), me, title, detail, TaskStatus::todo, TaskPriority::medium,
                  std::nullopt, due, 0, now - 1h, std::nullopt, std::nullopt, {});
          };
    // The task without a due date is stored first, but the listing puts the one due in an hour
    // ahead of it. A search that followed stored order would give them the wrong way round.
    contents.tasksByWorkspace.insert(workspaceID,
        { task(coverageTask, workspaceID, u"Write 100% coverage"_s, u"use_underscores \\ and zz"_s, std::nullopt),
            task(parserTask, workspaceID, u"Fix a.b parser"_s, u"Ready for REVIEW"_s, now + 1h) });
    contents.tasksByWorkspace.insert(
        foreignWorkspaceID, { task(fixedID("d3"), foreignWorkspaceID, u"foreign zz"_s, u"review"_s, std::nullopt) });
    contents.tasksByWorkspace.insert(
        archivedWorkspaceID, { task(fixedID("d4"), archivedWorkspaceID, u"attic zz"_s, u"review"_s, std::nullopt) });
    return contents;
}

// Keeps the clock, its start and the store on it together. Members are initialised in the order of
// their declaration, and each needs the one before, so `clock`, `start` and `store` must stay in
// this order.
struct World {
    World()
        : clock(std::make_shared<ManualClock>())
        , start(clock->now())
        , store(std::make_shared<KavloMockStore>(clock, searchWorld(start)))
    {
    }
    // For contents a test has edited. They are built with the time of a separate ManualClock,
    // which agrees with this one because each starts at the same moment.
    explicit World(KavloMockStore::Contents contents)
        : clock(std::make_shared<ManualClock>())
        , start(clock->now())
        , store(std::make_shared<KavloMockStore>(clock, std::move(contents)))
    {
    }
    std::shared_ptr<ManualClock> clock;
    Timestamp start;
    std::shared_ptr<KavloMockStore> store;
};

// "kind title" per result, in order.
QStringList summary(const QList<SearchResult> &results)
{
    // Indexed by the numeric value of the result's kind, so the words must stay in the order of
    // the enumerators of SearchResultKind. Reordering either one would mislabel results.
    static const QString words[] = { u"conversation"_s, u"task"_s, u"person"_s, u"workspace"_s };
    QStringList lines;
    for (const SearchResult &result : results)
        lines.append(words[int(result.kind)] + u' ' + result.title);
    return lines;
}

// The pair serves as both id and title, so that a failed comparison shows which notification it
// was.
NotificationItem notification(const char *pair, QUuid workspace, Timestamp at, bool unread)
{
    return NotificationItem(fixedID(pair), workspace, QString::fromLatin1(pair), u"Body"_s, NotificationType::mention,
        unread, at, SearchResultDestination::dashboard());
}

// Keeps the order of the items, which is what the tests of the listing compare.
QList<QUuid> ids(const QList<NotificationItem> &items)
{
    QList<QUuid> result;
    for (const NotificationItem &item : items)
        result.append(item.id());
    return result;
}

// "kind title -> destination" per result, in order: where each result leads, as the panel opens it.
QStringList destinations(const QList<SearchResult> &results)
{
    // One line per result, in the same order, so line i can be extended with the destination of
    // result i.
    QStringList lines = summary(results);
    for (qsizetype i = 0; i < results.size(); ++i) {
        // A destination is a conversation, a task or neither, and neither is written as the
        // dashboard. Just the first eight characters of an id are kept, enough to show the shape
        // but not which fixed id it is.
        const SearchResultDestination &destination = results.at(i).destination;
        if (const auto id = destination.conversationID())
            lines[i] += u" -> conversation "_s + id->toString(QUuid::WithoutBraces).left(8);
        else if (const auto task = destination.taskID())
            lines[i] += u" -> task "_s + task->toString(QUuid::WithoutBraces).left(8);
        else
            lines[i] += u" -> dashboard"_s;
    }
    return lines;
}

// Kavlo Studio of the demo data widened: `scale` times 20 channels, 15 direct messages, 30
// members and 100 tasks.
Breadth broadStudio(int scale)
{
    // Every count grows by the same factor, so that the test of search cost can compare scale 1
    // with scale 2. At scale 1 there are fewer direct messages than members, which leaves members
    // without one.
    Breadth breadth;
    breadth.channels = 20 * scale;
    breadth.directMessages = 15 * scale;
    breadth.members = 30 * scale;
    breadth.tasks = 100 * scale;
    return breadth;
}

// What a search finds by the rule, read from the store's listings one by one: the conversations,
// then the tasks, then the people whose texts hold the query (plain letters, so lower-casing is all
// the folding there is), each person leading to their direct message with the current user.
QList<SearchResult> foundInTheListings(const KavloMockStore &store, const QString &query, QUuid workspace)
{
    // Trimmed and lower-cased once, as the texts are below. An inner double space is kept, since
    // it must not match a single one.
    const QString needle = query.trimmed().toLower();
    // The texts are joined by one space before the test, so a query may run from the end of one
    // text into the start of the next, as it can in the store's own search.
    const auto holds = [&](const QStringList &texts) { return texts.join(u' ').toLower().contains(needle); };
    QList<SearchResult> results;
    // Each loop follows its listing, so the results take over the listing's order, and access
    // rules are applied by the listings themselves.
    for (const Conversation &conversation : store.conversations(workspace)) {
        if (holds({ conversation.name, conversation.topic }))
            results.append(SearchResult(std::nullopt, workspace, SearchResultKind::conversation, conversation.name,
                conversation.topic, SearchResultDestination::conversation(conversation.id())));
    }
    for (const Task &task : store.tasks(workspace)) {
        if (holds({ task.title, task.detail }))
            results.append(SearchResult(std::nullopt, workspace, SearchResultKind::task, task.title, task.detail,
                SearchResultDestination::task(task.id())));
    }
    // Uses the role title as the listing gives it, "Admin" for instance, and not the title stored
    // with the user.
    for (const UserProfile &member : store.members(workspace)) {
        if (!holds({ member.displayName, member.handle, member.roleTitle }))
            continue;
        // Asks the store again for each member. That is slow but simple, and independent of
        // however the search pairs people with their direct messages.
        const std::optional<Conversation> direct = store.directMessageConversation(member.id(), workspace);
        results.append(
            SearchResult(std::nullopt, workspace, SearchResultKind::person, member.displayName, member.roleTitle,
                direct ? SearchResultDestination::conversation(direct->id()) : SearchResultDestination::dashboard()));
    }
    return results;
}

} // namespace

// The pinned locale is a member, so it holds for as long as the test object does and covers each
// of the tests. Without it the order of names and the lower-casing of "I" could differ between
// machines.
class MockStoreNotificationsSearchTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Notifications --------------------------------------------------------------------------

    void notificationAccess_data()
    {
        // The operation is named by a string, so that the two calls share one table and the test
        // body picks the call.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QUuid>("workspace");
        QTest::addColumn<QString>("expected");
        // Not a member, archived and unknown give the same failure. A caller can't tell from it
        // whether a workspace exists.
        const QString denied = failure(MockAccessError::workspaceAccessDenied());
        for (const char *operation : { "notifications", "markAllRead" }) {
            QTest::addRow("%s, member", operation) << QString::fromLatin1(operation) << workspaceID << u"ok"_s;
            QTest::addRow("%s, non-member", operation)
                << QString::fromLatin1(operation) << foreignWorkspaceID << denied;
            QTest::addRow("%s, owner of an archived workspace", operation)
                << QString::fromLatin1(operation) << archivedWorkspaceID << denied;
            QTest::addRow("%s, unknown workspace", operation)
                << QString::fromLatin1(operation) << fixedID("99") << denied;
        }
    }
    void notificationAccess()
    {
        QFETCH(QString, operation);
        QFETCH(QUuid, workspace);
        QFETCH(QString, expected);
        // Each workspace that exists gets an unread notification, so a refused call had something
        // to return or change.
        auto contents = searchWorld(ManualClock().now());
        for (const QUuid &id : { workspaceID, foreignWorkspaceID, archivedWorkspaceID })
            contents.notificationsByWorkspace.insert(id, { notification("f1", id, ManualClock().now(), true) });
        World world(contents);
        EventRecorder<NotificationEvent> here(world.store->notificationEvents(workspaceID));
        // Taken before the call, to show that a refused call changed nothing.
        const auto before = world.store->snapshot();

        // outcome() turns the call into text, "ok" or the failure, so that one column can describe
        // both.
        QCOMPARE(outcome([&] {
            if (operation == u"notifications")
                (void)world.store->notifications(workspace);
            else
                world.store->markAllRead(workspace);
        }),
            expected);
        // Just for refusals: a successful markAllRead does change the contents and does announce.
        // The recorder listens on the user's own workspace, so a refusal must stay silent there
        // too.
        if (expected != u"ok") {
            QVERIFY(sameContents(world.store->snapshot(), before));
            QCOMPARE(here.events().size(), 0);
        }
    }

    void notificationsNewestFirstWithStoredOrderForTies()
    {
        auto contents = searchWorld(ManualClock().now());
        // The times give 7c first at one hour ago, then 9a and 1a together at two hours, then 5b
        // at three. The tied pair keeps its stored order, 9a before 1a.
        const Timestamp t = ManualClock().now();
        // The two at the same time are stored with the larger id first: no id tie-break.
        contents.notificationsByWorkspace.insert(workspaceID,
            { notification("9a", workspaceID, t - 2h, true), notification("5b", workspaceID, t - 3h, false),
                notification("7c", workspaceID, t - 1h, false), notification("1a", workspaceID, t - 2h, true) });
        World world(contents);
        QCOMPARE(ids(world.store->notifications(workspaceID)),
            QList<QUuid>({ fixedID("7c"), fixedID("9a"), fixedID("1a"), fixedID("5b") }));
        // A workspace without a stored list gives an empty one, where a missing workspace would be
        // refused.
        QCOMPARE(world.store->notifications(otherWorkspaceID), QList<NotificationItem>());
    }

    void markAllReadAnnouncesEveryNotificationInStoredOrder()
    {
        auto contents = searchWorld(ManualClock().now());
        const Timestamp t = ManualClock().now();
        // 5b is read already and is also the oldest, though stored in the middle. It shows both
        // that read items are announced and that the order is the stored one.
        const QList<NotificationItem> stored { notification("9a", workspaceID, t - 2h, true),
            notification("5b", workspaceID, t - 3h, false), notification("7c", workspaceID, t - 1h, true) };
        contents.notificationsByWorkspace.insert(workspaceID, stored);
        World world(contents);
        // Two recorders on the same workspace must each get the full series. The other two, on
        // another workspace and on tasks, must hear nothing.
        EventRecorder<NotificationEvent> first(world.store->notificationEvents(workspaceID));
        EventRecorder<NotificationEvent> second(world.store->notificationEvents(workspaceID));
        EventRecorder<NotificationEvent> elsewhere(world.store->notificationEvents(otherWorkspaceID));
        EventRecorder<TaskEvent> tasks(world.store->taskEvents(workspaceID));

        world.store->markAllRead(workspaceID);

        // Stored order, not time order; the one already read is announced too.
        QList<NotificationEvent> expected;
        QList<NotificationItem> read;
        // The item is copied because its unread flag is cleared to make the expected value, while
        // `stored` stays as it was.
        for (NotificationItem item : stored) {
            item.isUnread = false;
            read.append(item);
            expected.append(NotificationEvent::notificationUpserted(item));
        }
        QCOMPARE(first.events(), expected);
        QCOMPARE(second.events(), expected);
        QCOMPARE(elsewhere.events(), QList<NotificationEvent>());
        QCOMPARE(tasks.events(), QList<TaskEvent>());
        // The snapshot shows the stored list itself: flags cleared, order and count unchanged.
        QCOMPARE(world.store->snapshot().notificationsByWorkspace.value(workspaceID), read);

        // Again: nothing is unread any more, yet every notification is announced once more.
        world.store->markAllRead(workspaceID);
        QCOMPARE(first.events(), expected + expected);
    }

    void markAllReadOnAWorkspaceWithoutNotifications()
    {
        World world;
        EventRecorder<NotificationEvent> events(world.store->notificationEvents(otherWorkspaceID));
        // Confirms the starting point. If the key were there already, the check after the call
        // would prove nothing.
        QVERIFY(!world.store->snapshot().notificationsByWorkspace.contains(otherWorkspaceID));

        world.store->markAllRead(otherWorkspaceID);

        QCOMPARE(events.events(), QList<NotificationEvent>());
        // The workspace now has a list, and it is empty.
        const auto after = world.store->snapshot().notificationsByWorkspace;
        QVERIFY(after.contains(otherWorkspaceID));
        QCOMPARE(after.value(otherWorkspaceID), QList<NotificationItem>());
    }

    // --- Search ---------------------------------------------------------------------------------

    void recentSearchesAreThreeConversationsThenThreeTasks()
    {
        World world;
        // Of the seven listed conversations, the three with the latest activity appear, one, two
        // and three hours old. Both tasks fit, the one with a due date first.
        QCOMPARE(summary(world.store->recentSearches(workspaceID)),
            QStringList({ u"conversation general"_s, u"conversation design-crit"_s, u"conversation launch"_s,
                u"task Fix a.b parser"_s, u"task Write 100% coverage"_s }));
    }

    void recentSearchesTakeAtMostThreeTasks()
    {
        auto contents = searchWorld(ManualClock().now());
        QList<Task> &tasks = contents.tasksByWorkspace[workspaceID];
        // The additions are due in two hours, between the parser task, due in one, and the
        // coverage task, which has no date. Five tasks then compete for three places.
        for (const char *pair : { "e1", "e2", "e3" }) {
            Task extra = tasks.first();
            tasks.append(Task(fixedID(pair), workspaceID, extra.projectID, extra.createdByID, QString::fromLatin1(pair),
                QString(), extra.status, extra.priority, std::nullopt, ManualClock().now() + 2h, 0, extra.updatedAt,
                std::nullopt, std::nullopt, {}));
        }
        World world(contents);
        // mid(3) skips the three conversations. The parser task, e1 and e2 fill the places, so e3
        // and the undated coverage task drop out.
        QCOMPARE(summary(world.store->recentSearches(workspaceID)).mid(3),
            QStringList({ u"task Fix a.b parser"_s, u"task e1"_s, u"task e2"_s }));
    }

    void recentSearchesNeverFail_data()
    {
        // The cases that make notifications() fail give an empty list here, so a caller needs no
        // error handling for recent searches.
        QTest::addColumn<QUuid>("workspace");
        QTest::newRow("non-member") << foreignWorkspaceID;
        QTest::newRow("archived") << archivedWorkspaceID;
        QTest::newRow("unknown") << fixedID("99");
    }
    void recentSearchesNeverFail()
    {
        QFETCH(QUuid, workspace);
        World world;
        QCOMPARE(world.store->recentSearches(workspace), QList<SearchResult>());
    }

    void blankQueryGivesTheRecentSearches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and line breaks") << u"  \n\t\r\n "_s;
        // A no-break space, a line separator and an ideographic space. They count as blank too, so
        // trimming must know Unicode spaces and not just the ASCII ones.
        QTest::newRow("unicode separators") << u"\u00A0\u2028\u3000"_s;
    }
    void blankQueryGivesTheRecentSearches()
    {
        QFETCH(QString, query);
        World world;
        // Compares whole results, ids included, so a blank query must give exactly what the recent
        // searches give.
        QCOMPARE(world.store->search(query, workspaceID), world.store->recentSearches(workspaceID));
    }

    void searchMatchesPlainSubstrings_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;

        // "review" also stands in the private and the archived channel, and in the workspaces out
        // of reach. Just the task may appear.
        QTest::newRow("word in a task detail, other case") << u"Review"_s << QStringList { u"task Fix a.b parser"_s };
        QTest::newRow("padded query") << u"  review \n"_s << QStringList { u"task Fix a.b parser"_s };
        // Name and topic are joined by one space.
        QTest::newRow("across name and topic") << u"crit weekly"_s << QStringList { u"conversation design-crit"_s };
        // Spaces are trimmed at the ends of a query but not reduced inside it.
        QTest::newRow("two spaces do not span the join") << u"crit  weekly"_s << none;
        // Roles are searched under the title the member listing shows. The two admins come in
        // order of name.
        QTest::newRow("role title of the listing") << u"Admin"_s << QStringList { u"person Ada"_s, u"person Aria"_s };
        // The users are stored with the title "Designer", which the listing replaces by the role.
        // The channel "design-crit" doesn't hold the longer word.
        QTest::newRow("stored role title is not the listed one") << u"designer"_s << none;
        QTest::newRow("handle") << u"@maya"_s << QStringList { u"person Maya"_s };
        QTest::newRow("e-mail address is not searched") << u"example.org"_s << none;
        // Every kind, each in its listing's order (activity, due date, role), conversations first.
        QTest::newRow("all kinds") << u"ZZ"_s
                                   << QStringList { u"conversation general"_s, u"conversation ops"_s,
                                          u"task Write 100% coverage"_s, u"person Nina Azzurra"_s };
        // The owner and the admins have other titles, so the three plain members remain, sorted by
        // name although Nina was stored first.
        QTest::newRow("member role, in listing order")
            << u"member"_s << QStringList { u"person Maya"_s, u"person Mo"_s, u"person Nina Azzurra"_s };
        // Nothing in a query is a pattern.
        QTest::newRow("dot is a dot") << u"a.b"_s << QStringList { u"task Fix a.b parser"_s };
        // Read as a regular expression this would match everything. As plain text it occurs
        // nowhere.
        QTest::newRow("regex") << u".*"_s << none;
        QTest::newRow("character class") << u"[a-z]+"_s << none;
        QTest::newRow("percent is a percent") << u"100%"_s << QStringList { u"task Write 100% coverage"_s };
        QTest::newRow("sql wildcards") << u"%_%"_s << none;
        // Found in "use_underscores", where the underscore stands for itself.
        QTest::newRow("underscore") << u"e_u"_s << QStringList { u"task Write 100% coverage"_s };
        QTest::newRow("backslash") << u"\\"_s << QStringList { u"task Write 100% coverage"_s };
        QTest::newRow("glob") << u"?"_s << none;
        QTest::newRow("markup") << u"<script>"_s << none;
        // A string of one NUL character isn't empty or blank. Treated as such, it would bring up
        // the recent searches instead of nothing.
        QTest::newRow("nul character") << QString(QChar(u'\0')) << none;
        QTest::newRow("very long") << QString(20000, u'z') << none;
        // Half of the rocket's surrogate pair is not the rocket.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << none;
        // The rocket is stored as the two units D83D and DE80. The second alone is a substring of
        // the topic by code unit but not by character, so it must not match.
        QTest::newRow("lone low surrogate") << QString(QChar(0xDE80)) << none;
        QTest::newRow("emoji") << u"🚀"_s << QStringList { u"conversation random"_s };
        QTest::newRow("accented capitals") << u"ÉCLAIR"_s << QStringList { u"conversation launch"_s };
        // The query spells "é" as "e" and a combining acute; the topic has the precomposed letter.
        QTest::newRow("decomposed accent") << u"e\u0301clair"_s << QStringList { u"conversation launch"_s };
        // The two spellings of "é" count as equal, but a plain "e" is a different letter. Folding
        // must therefore compose accents and not strip them.
        QTest::newRow("accent matters") << u"eclair"_s << none;
    }
    void searchMatchesPlainSubstrings()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        World world;
        // A search must leave the store's contents as they were, whatever the query.
        const auto before = world.store->snapshot();
        QCOMPARE(summary(world.store->search(query, workspaceID)), expected);
        QVERIFY(sameContents(world.store->snapshot(), before));
    }

    void resultsCarryTheirSourceAndDestination()
    {
        World world;
        // The letter "a" occurs in each conversation, task and person looked up below, so one
        // search serves for them all.
        const QList<SearchResult> results = world.store->search(u"a"_s, workspaceID);
        // The title alone wouldn't do: "Olav" is the name of a person and of the direct message
        // with him.
        const auto find = [&](SearchResultKind kind, const QString &title) -> std::optional<SearchResult> {
            for (const SearchResult &result : results) {
                if (result.kind == kind && result.title == title)
                    return result;
            }
            return std::nullopt;
        };
        // A failed check returns from this lambda and not from the test. That keeps an absent
        // result from being read and lets the later expectations run.
        const auto expect = [&](SearchResultKind kind, const QString &title, const QString &subtitle,
                                SearchResultDestination destination) {
            const std::optional<SearchResult> found = find(kind, title);
            QVERIFY2(found, qPrintable(title));
            // The id is the one derived from the content.
            QCOMPARE(*found, SearchResult(std::nullopt, workspaceID, kind, title, subtitle, destination));
        };
        expect(SearchResultKind::conversation, u"launch"_s, u"Éclair release planning"_s,
            SearchResultDestination::conversation(launch));
        expect(SearchResultKind::task, u"Fix a.b parser"_s, u"Ready for REVIEW"_s,
            SearchResultDestination::task(parserTask));
        // A person leads to the direct message with them, or to the dashboard when there is none.
        expect(SearchResultKind::person, u"Olav"_s, u"Owner"_s, SearchResultDestination::conversation(directWithOlav));
        // Ada's direct message is the older of the two, so the link must be matched by person and
        // not taken from the latest one.
        expect(SearchResultKind::person, u"Ada"_s, u"Admin"_s, SearchResultDestination::conversation(directWithAda));
        expect(SearchResultKind::person, u"Nina Azzurra"_s, u"Member"_s, SearchResultDestination::dashboard());
        // Every direct message holds the current user, and none of them is with themselves.
        expect(SearchResultKind::person, u"Maya"_s, u"Member"_s, SearchResultDestination::dashboard());
    }

    void sameQueryOverUnchangedDataGivesTheSameIDs()
    {
        World world;
        const QList<SearchResult> first = world.store->search(u"a"_s, workspaceID);
        const QList<SearchResult> second = world.store->search(u"a"_s, workspaceID);
        // Two empty lists would be equal as well, so this makes sure there are ids to compare.
        QVERIFY(first.size() > 5);
        QCOMPARE(second, first);
    }

    void searchOutsideAccessFindsOnlyPeople_data()
    {
        QTest::addColumn<QUuid>("workspace");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The member listing has no access check; conversations and tasks stay hidden.
        QTest::newRow("non-member") << foreignWorkspaceID << u"zz"_s << QStringList();
        // The user doesn't belong to this workspace, yet its member is found by name, because
        // people come from a listing that doesn't check access.
        QTest::newRow("non-member, a member's name")
            << foreignWorkspaceID << u"zed"_s << QStringList { u"person Zed"_s };
        QTest::newRow("archived") << archivedWorkspaceID << u"zz"_s << QStringList();
        // Being the owner makes no difference: the archived workspace's channel and task stay
        // hidden and the membership is still found.
        QTest::newRow("archived, own name") << archivedWorkspaceID << u"maya"_s << QStringList { u"person Maya"_s };
        QTest::newRow("unknown") << fixedID("99") << u"zz"_s << QStringList();
    }
    void searchOutsideAccessFindsOnlyPeople()
    {
        QFETCH(QUuid, workspace);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        World world;
        const QList<SearchResult> results = world.store->search(query, workspace);
        QCOMPARE(summary(results), expected);
        for (const SearchResult &result : results) {
            // Each result belongs to the workspace searched. With no direct message to open there,
            // a person leads to the dashboard.
            QCOMPARE(result.workspaceID(), workspace);
            QCOMPARE(result.destination, SearchResultDestination::dashboard());
        }
    }

    // A person's result leads to the direct message between the current user and them alone, the
    // newest first when there are several; anything else leaves it on the dashboard.
    void aPersonLeadsToTheirNewestDirectMessage_data()
    {
        QTest::addColumn<QList<Conversation>>("added");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const Timestamp now = ManualClock().now();
        // These are named "Direct" and not after a person, so a query for a name doesn't find the
        // added conversation itself, just the person it may change.
        const auto direct = [&](const char *id, QList<QUuid> participants, Timestamp activity,
                                std::optional<Timestamp> archivedAt = std::nullopt) {
            return Conversation(fixedID(id), workspaceID, u"Direct"_s, u"Direct message"_s,
                ConversationKind::directMessage, true, std::move(participants), 0, activity, archivedAt);
        };
        QTest::newRow("none") << QList<Conversation>() << u"nina"_s
                              << QStringList { u"person Nina Azzurra -> dashboard"_s };
        // The added message is one hour old and the seeded one with Olav six, so the person leads
        // to the added one. The conversation result still leads to the seeded one, which it was
        // found as.
        QTest::newRow("a newer one of two") << QList<Conversation> { direct("f1", { olav, me }, now - 1h) } << u"olav"_s
                                            << QStringList { u"conversation Olav -> conversation 00000000"_s,
                                                   u"person Olav -> conversation 00000000"_s };
        // At nine hours the added message is older than the seeded one at six, so the person keeps
        // leading to the seeded one, although the added one is stored later.
        QTest::newRow("an older one of two")
            << QList<Conversation> { direct("f1", { me, olav }, now - 9h) } << u"olav"_s
            << QStringList { u"conversation Olav -> conversation 00000000"_s,
                   u"person Olav -> conversation 00000000"_s };
        // Participants count as a set: Nina twice and the current user once are still two people.
        QTest::newRow("the two, one listed twice")
            << QList<Conversation> { direct("f1", { me, nina, nina }, now) } << u"nina"_s
            << QStringList { u"person Nina Azzurra -> conversation 00000000"_s };
        // Mo makes it a group. Opening it for Nina would show it to a third person, so it isn't
        // the direct message with her.
        QTest::newRow("three of them") << QList<Conversation> { direct("f1", { me, nina, mo }, now) } << u"nina"_s
                                       << QStringList { u"person Nina Azzurra -> dashboard"_s };
        QTest::newRow("archived") << QList<Conversation> { direct("f1", { me, nina }, now, now - 1h) } << u"nina"_s
                                  << QStringList { u"person Nina Azzurra -> dashboard"_s };
        // Both people are members, but a direct message between others is no way for the current
        // user to reach Nina.
        QTest::newRow("without the current user") << QList<Conversation> { direct("f1", { olav, nina }, now) }
                                                  << u"nina"_s << QStringList { u"person Nina Azzurra -> dashboard"_s };
        // Private, and with the right two participants, but a channel. The kind decides as well as
        // the people.
        QTest::newRow("a private channel of the two")
            << QList<Conversation> { Conversation(fixedID("f1"), workspaceID, u"pair"_s, u"Just us"_s,
                   ConversationKind::channel, true, { me, nina }, 0, now) }
            << u"nina"_s << QStringList { u"person Nina Azzurra -> dashboard"_s };
        // A direct message with nobody else in it doesn't count as one with oneself.
        QTest::newRow("the current user alone") << QList<Conversation> { direct("f1", { me }, now) } << u"maya"_s
                                                << QStringList { u"person Maya -> dashboard"_s };
    }
    void aPersonLeadsToTheirNewestDirectMessage()
    {
        QFETCH(QList<Conversation>, added);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        auto contents = searchWorld(ManualClock().now());
        // Added after the seeded conversations, so a match taken by stored position would find the
        // seeded one first.
        contents.conversationsByWorkspace[workspaceID] += added;
        World world(contents);
        QStringList found = destinations(world.store->search(query, workspaceID));
        // Which conversation, by its id: the seeded ones end in their pair, an added one is f1.
        const QList<SearchResult> results = world.store->search(query, workspaceID);
        // The rows state that a conversation is opened, written as eight zeros, and not which one.
        // The exact id is compared further down.
        for (qsizetype i = 0; i < results.size(); ++i) {
            if (const auto id = results.at(i).destination.conversationID())
                found[i].replace(id->toString(QUuid::WithoutBraces).left(8), u"00000000"_s);
        }
        QCOMPARE(found, expected);
        // Where the added message is the one found, it is the one to open.
        const std::optional<Conversation> newest = world.store->directMessageConversation(
            query == u"olav"_s ? olav : (query == u"nina"_s ? nina : me), workspaceID);
        // Conversation results are passed over because they lead to themselves. For a person, both
        // ids must agree, or both be missing, as in the rows that expect the dashboard.
        for (const SearchResult &result : results) {
            if (result.kind == SearchResultKind::person)
                QCOMPARE(result.destination.conversationID(),
                    newest ? std::optional<QUuid>(newest->id()) : std::optional<QUuid>());
        }
    }

    // In a workspace of many channels, direct messages, members and tasks, a search finds what the
    // listings hold, in their orders, each person with the direct message with them.
    void aBroadSearchFindsWhatTheListingsHold_data()
    {
        // `expected` lists short results in full. `count` is the exact number of results, or -1
        // where the test asks just for a lower bound.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("count");
        // Pinned whole where they are short.
        QTest::newRow("one member") << u"0021"_s << QStringList { u"task Task 0021"_s, u"person Member 0021 Surname"_s }
                                    << 2;
        // Member 0007 is among those with a direct message, which bears the same name, so one
        // query finds the two of them.
        QTest::newRow("a member with a direct message")
            << u"member 0007"_s
            << QStringList { u"conversation Member 0007 Surname"_s, u"person Member 0007 Surname"_s } << 2;
        QTest::newRow("a channel") << u"channel-0019"_s << QStringList { u"conversation channel-0019"_s } << 1;
        QTest::newRow("no match") << u"nowhere"_s << QStringList() << 0;
        // Counted where they are long: every channel, direct message and task of the widened studio
        // holds an "a", and every person.
        QTest::newRow("one letter") << u"a"_s << QStringList() << -1;
        // The 30 members and the 15 direct messages named after members make 45.
        QTest::newRow("every member") << u"surname"_s << QStringList() << 45;
        QTest::newRow("items") << u"item 00"_s << QStringList() << 100;
    }
    void aBroadSearchFindsWhatTheListingsHold()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QFETCH(int, count);
        const auto clock = std::make_shared<ManualClock>();
        // Scale 1 adds 20 channels, 15 direct messages, 30 members and 100 tasks to the demo
        // data's studio.
        KavloMockStore store(clock, broadContents(clock->now(), broadStudio(1)));
        const QUuid studio = MockDemoData::Seed::kavloWorkspaceID;
        const QList<SearchResult> results = store.search(query, studio);
        // The main check of each row: the same results in the same order, with equal destinations,
        // as a plain walk through the listings gives.
        QCOMPARE(results, foundInTheListings(store, query, studio));
        // An empty `expected` with a count other than zero means that the row doesn't spell out
        // its results. With a count of zero it means that there must be none.
        if (!expected.isEmpty() || count == 0)
            QCOMPARE(summary(results), expected);
        // The bound for "one letter" follows from the sizes: 20 channels, 15 direct messages, 100
        // tasks and 30 people are 165, already above 150.
        if (count >= 0)
            QCOMPARE(results.size(), count);
        else
            QVERIFY(results.size() > 150);
    }

    // What a search costs grows with what it searches: twice the channels, direct messages, members
    // and tasks, about twice the stored records read, however many people it finds.
    void aSearchReadsWhatItSearchesOnce_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("one letter") << u"a"_s;
        QTest::newRow("every member") << u"member"_s;
        QTest::newRow("one member") << u"0042"_s;
    }
    void aSearchReadsWhatItSearchesOnce()
    {
        QFETCH(QString, query);
        const auto clock = std::make_shared<ManualClock>();
        const QUuid studio = MockDemoData::Seed::kavloWorkspaceID;
        // Slot 0 is for scale 1 and slot 1 for scale 2. The numbers found serve just for the
        // message of a failed check.
        qint64 read[2] = {};
        qsizetype found[2] = {};
        for (int scale : { 1, 2 }) {
            KavloMockStore store(clock, broadContents(clock->now(), broadStudio(scale)));
            // The counter is read before and after, so that records read while the store was set
            // up don't count towards the search.
            const qint64 before = store.recordsRead();
            found[scale - 1] = store.search(query, studio).size();
            read[scale - 1] = store.recordsRead() - before;
        }
        // If nothing were counted, zero against zero would satisfy the comparison below.
        QVERIFY(read[0] > 0);
        // Allows two and a half times the reads for twice the data. With 200 reads at first, 400
        // would be in proportion and 500 is the limit, while a scan of the conversations for each
        // person found would tend towards four times, 800.
        QVERIFY2(read[1] <= read[0] * 5 / 2,
            qPrintable(u"%1 records read for %2 results, then %3 for %4"_s.arg(read[0]).arg(found[0]).arg(read[1]).arg(
                found[1])));
    }

    // The same store searched again after the locale changed folds its texts in the new locale: in
    // Turkish a capital I lower-cases to a dotless ı, not to an i.
    void aSearchFoldsInTheLocaleItRunsIn()
    {
        auto contents = searchWorld(ManualClock().now());
        // The name begins with a plain capital "I" and has a dotless "ı" further in. Just the
        // capital folds differently between the two locales.
        contents.users.find(nina)->displayName = u"Nina Işık"_s;
        World world(contents);
        // From here on `nina` is the expected result and hides the id of the same name, which the
        // lines above still use.
        const QStringList nina { u"person Nina Işık"_s };
        // Under the pinned locale "Işık" becomes "işık", so the query with the dotted first letter
        // matches.
        QCOMPARE(summary(world.store->search(u"işık"_s, workspaceID)), nina);
        {
            // Holds for this block and gives back the former locale at its end. The store is the
            // same one, so a folded text kept from the search above would show up as a wrong
            // match.
            const PinnedLocale turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
            QCOMPARE(summary(world.store->search(u"işık"_s, workspaceID)), QStringList());
            // In Turkish the name folds to "ışık", so now the query with the dotless first letter
            // finds it.
            QCOMPARE(summary(world.store->search(u"ışık"_s, workspaceID)), nina);
        }
        // Back in the first locale the answers swap again, which shows that texts folded in
        // Turkish aren't reused either.
        QCOMPARE(summary(world.store->search(u"ışık"_s, workspaceID)), QStringList());
        QCOMPARE(summary(world.store->search(u"işık"_s, workspaceID)), nina);
    }

    // A record changed since the last search is searched as it reads now, whatever the search before
    // found in it.
    void anEditedRecordIsSearchedAsItNowReads()
    {
        World world;
        // Searching before the edit matters: it gives the store the chance to keep a folded text
        // that the edit must then make invalid.
        QCOMPARE(summary(world.store->search(u"parser"_s, workspaceID)), QStringList { u"task Fix a.b parser"_s });
        // The parser task has the only due date, so it comes first. This is a copy, and the store
        // sees the new title just when update() is called.
        Task task = world.store->tasks(workspaceID).first();
        QCOMPARE(task.id(), parserTask);
        task.title = u"Fix a.b lexer"_s;
        world.store->update(task);
        // The old word must be gone as well as the new one found, or the task would be searched
        // under both titles.
        QCOMPARE(summary(world.store->search(u"parser"_s, workspaceID)), QStringList());
        QCOMPARE(summary(world.store->search(u"lexer"_s, workspaceID)), QStringList { u"task Fix a.b lexer"_s });
    }

    void searchSeesChangesMadeThroughTheStore()
    {
        World world;
        // Starts with a search without a match, so that a remembered empty answer would be noticed
        // after the task is created.
        QCOMPARE(summary(world.store->search(u"kickoff"_s, workspaceID)), QStringList());
        const Task made = world.store->createTask(TaskDraft(workspaceID, fixedID("b1"), u"Kickoff"_s, QString(),
            std::nullopt, std::nullopt, TaskPriority::low, TaskStatus::todo, {}, std::nullopt, std::nullopt));
        QCOMPARE(summary(world.store->search(u"kickoff"_s, workspaceID)), QStringList { u"task Kickoff"_s });
        // The id comes from the task that createTask() returned. After the deletion the search
        // must be empty again, as it was at the start.
        world.store->deleteTask(made.id(), workspaceID);
        QCOMPARE(summary(world.store->search(u"kickoff"_s, workspaceID)), QStringList());
    }

private:
    // Lower-casing and collation follow the locale; pin one, whatever the machine's.
    const PinnedLocale m_locale;
};

KAVLO_TEST(MockStoreNotificationsSearchTest)

} // namespace MockStoreNotificationsSearchSuite
#include "MockStoreNotificationsSearchTest.moc"
