/*
 * Widens the demo data by appending generated rows until each requested count is reached, leaving
 * the rows already there untouched. People come first, because conversations take their authors
 * from them; tasks then need projects and members, and notifications come last because they point
 * at conversations and tasks by id. Remainders of a running number choose every varying property,
 * so apart from the random ids the added rows depend only on the breadth, the demo's rows and
 * `now`.
 */
#include "benchmarks/support/BroadPreviewSeed.h"

#include "KavloData/Mock/MockDemoData.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace kavlo::bench {

namespace {

using Seed = MockDemoData::Seed;
using std::chrono::hours;
using std::chrono::minutes;

const QString roleTitles[] = { QStringLiteral("Engineer"), QStringLiteral("Designer"), QStringLiteral("Support"),
    QStringLiteral("Research"), QStringLiteral("Operations") };
const QString avatarSymbols[] = { QStringLiteral("person.crop.circle"), QStringLiteral("bolt.circle"),
    QStringLiteral("briefcase.circle"), QStringLiteral("sparkles.tv") };
const QString paletteKeys[] = { QStringLiteral("ocean"), QStringLiteral("sunrise"), QStringLiteral("iris") };
constexpr TaskStatus statuses[]
    = { TaskStatus::todo, TaskStatus::inProgress, TaskStatus::todo, TaskStatus::review, TaskStatus::done };
constexpr TaskPriority priorities[]
    = { TaskPriority::low, TaskPriority::medium, TaskPriority::high, TaskPriority::medium, TaskPriority::urgent };
constexpr NotificationType notificationTypes[] = { NotificationType::mention, NotificationType::directMessage,
    NotificationType::threadReply, NotificationType::taskAssigned, NotificationType::dueSoon };

// Zero-padded so that names sort in number order up to the width; a longer number is not cut: 7
// gives "0007", 12345 stays "12345".
QString numbered(int number, int width = 4)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

UserProfile teammate(int number)
{
    const QString digits = numbered(number);
    return UserProfile(QUuid::createUuid(), QStringLiteral("Teammate %1").arg(digits),
        QStringLiteral("@teammate%1").arg(digits), QStringLiteral("teammate%1@kavlo.app").arg(digits),
        roleTitles[number % std::size(roleTitles)], avatarSymbols[number % std::size(avatarSymbols)],
        QStringLiteral("Around today"), true);
}

} // namespace

KavloMockStore::Contents BroadPreviewSeed::contents(const Breadth &breadth, Timestamp now)
{
    KavloMockStore::Contents data = MockDemoData::contents(now);
    const QUuid workspace = Seed::kavloWorkspaceID;
    const QUuid me = Seed::tovhalID;
    QList<Conversation> &conversations = data.conversationsByWorkspace[workspace];
    // A breadth below what the demo already holds adds nothing and removes nothing.
    const int addedConversations = std::max(0, breadth.conversations - int(conversations.size()));
    // Equals the count of multiples of five among the numbers 1 to `addedConversations`, which is
    // where the loop below places direct messages.
    const int directMessages = addedConversations / 5;

    // People: the demo's members of the workspace, then teammates, the first of them one for each
    // direct message.
    QList<QUuid> members;
    for (const WorkspaceMembership &membership : std::as_const(data.memberships)) {
        if (membership.workspaceID() == workspace)
            members.append(membership.userID());
    }
    const int demoMembers = int(members.size());
    // Direct messages can push the team past the requested size: 100 added conversations need 20
    // teammates even when `members` is 3. This also keeps the count from going negative.
    const int addedMembers = std::max(breadth.members - demoMembers, directMessages);
    QList<UserProfile> teammates;
    teammates.reserve(addedMembers);
    for (int number = 1; number <= addedMembers; ++number) {
        UserProfile profile = teammate(number);
        // Taken before the profile is moved into the users, since the membership and the member
        // list still need it.
        const QUuid id = profile.id();
        teammates.append(profile);
        data.users.insert(id, std::move(profile));
        data.memberships.append(WorkspaceMembership(
            QUuid::createUuid(), workspace, id, number % 25 == 0 ? WorkspaceRole::admin : WorkspaceRole::member));
        members.append(id);
    }
    const auto memberAt = [&members](qsizetype index) { return members.at(index % members.size()); };
    // The signed-in member is named explicitly in every added conversation, so leaving them out
    // here keeps them from being listed twice as an author.
    QList<QUuid> others = members;
    others.removeAll(me);
    const auto otherAt = [&others](qsizetype index) { return others.at(index % others.size()); };

    // Conversations and their messages.
    int nextDirectMessage = 0;
    for (int index = 0; index < addedConversations; ++index) {
        const int number = index + 1;
        const QUuid id = QUuid::createUuid();
        const Timestamp lastActivity = now - minutes(7 * number);
        // Every seventh conversation has one to three unread messages: number 7 gets 2, number 14
        // gets 3, number 21 gets 1.
        const qint64 unread = number % 7 == 0 ? 1 + number % 3 : 0;
        QList<QUuid> authors;
        // Numbers ending in 3 are private channels and never multiples of five, so the two kinds
        // do not compete for a number.
        if (number % 5 == 0 && nextDirectMessage < directMessages) {
            const UserProfile &partner = teammates.at(nextDirectMessage++);
            authors = { me, partner.id() };
            conversations.append(Conversation(id, workspace, partner.displayName, QStringLiteral("Direct messages"),
                ConversationKind::directMessage, true, authors, unread, lastActivity));
        } else {
            const bool isPrivate = number % 10 == 3;
            authors = { me, otherAt(number), otherAt(number + 1) };
            conversations.append(Conversation(id, workspace, QStringLiteral("channel-%1").arg(numbered(number)),
                QStringLiteral("Planning thread %1 of the team").arg(number), ConversationKind::channel, isPrivate,
                authors, unread, lastActivity));
        }
        QList<Message> &messages = data.messagesByConversation[id];
        messages.reserve(breadth.messagesPerConversation);
        // Counts down so that messages are appended oldest first and the last one falls exactly on
        // `lastActivity`. With three messages, conversation 1 gets notes 11, 9 and 7 minutes
        // before `now`.
        for (int m = breadth.messagesPerConversation - 1; m >= 0; --m) {
            messages.append(Message(QUuid::createUuid(), id, authors.at((number + m) % authors.size()),
                QStringLiteral("Short note %1 on the plan.").arg(breadth.messagesPerConversation - m),
                lastActivity - minutes(2 * m), 0, false, {}, {}));
        }
    }

    // Projects and tasks.
    QList<Project> &projects = data.projectsByWorkspace[workspace];
    QList<Task> &tasks = data.tasksByWorkspace[workspace];
    const int addedTasks = std::max(0, breadth.tasks - int(tasks.size()));
    // Integer division: 996 added tasks give 19 projects, and fewer than 50 give none, so the
    // tasks then all go to the demo's projects. The project list must not be empty, as its size is
    // a divisor below.
    const int addedProjects = addedTasks * 20 / 1000;
    for (int number = 1; number <= addedProjects; ++number) {
        projects.append(Project(QUuid::createUuid(), workspace, QStringLiteral("Project %1").arg(numbered(number, 2)),
            QStringLiteral("Work stream %1 of the year's plan.").arg(number),
            paletteKeys[number % std::size(paletteKeys)]));
    }
    tasks.reserve(tasks.size() + addedTasks);
    for (int number = 1; number <= addedTasks; ++number) {
        // Every fourth task stays undated. The others fall between 60 days before and just over 60
        // days after `now`: task 1 is due 59 days ago plus one minute, task 181 one minute from
        // now.
        std::optional<Timestamp> due;
        if (number % 4 != 0)
            due = now + hours(24 * (number % 121 - 60)) + minutes(number % 60);
        tasks.append(Task(QUuid::createUuid(), workspace, projects.at(number % projects.size()).id(), memberAt(number),
            QStringLiteral("Task %1: follow up on the plan").arg(numbered(number, 5)),
            number % 2 == 0 ? QStringLiteral("Details of task %1.").arg(number) : QString(),
            statuses[number % std::size(statuses)], priorities[number % std::size(priorities)],
            number % 6 == 0 ? std::nullopt : std::optional(memberAt(number * 7)), due, 0, now - minutes(3 * number),
            std::nullopt, std::nullopt, {}));
    }

    // Notifications, leading to the conversations and tasks added here (or the demo's when none were).
    QList<NotificationItem> &notifications = data.notificationsByWorkspace[workspace];
    const int addedNotifications = std::max(0, breadth.notifications - int(notifications.size()));
    notifications.reserve(notifications.size() + addedNotifications);
    for (int number = 1; number <= addedNotifications; ++number) {
        const NotificationType type = notificationTypes[number % std::size(notificationTypes)];
        const bool aboutTask = type == NotificationType::taskAssigned || type == NotificationType::dueSoon;
        // Counts back from the end of the list, where the added rows are, so the demo's rows are
        // reached only once the number runs past the added ones. Notification 3 leads to the
        // fourth task from the end.
        const SearchResultDestination destination = aboutTask
            ? SearchResultDestination::task(tasks.at(tasks.size() - 1 - number % tasks.size()).id())
            : SearchResultDestination::conversation(
                conversations.at(conversations.size() - 1 - number % conversations.size()).id());
        notifications.append(NotificationItem(QUuid::createUuid(), workspace,
            QStringLiteral("Update %1").arg(numbered(number)), QStringLiteral("Something changed that you follow."),
            type, number % 3 == 0, now - minutes(5 * number), destination));
    }
    return data;
}

} // namespace kavlo::bench
