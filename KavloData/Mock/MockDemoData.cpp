/*
 * Builds the complete starting content of a preview store, with the times in it measured from one
 * moment. The store's preview function reads that moment from its clock once and passes it to
 * contents, whose result goes straight into the new store. Small helpers cover what repeats:
 * shifting the moment, building people, building first-level messages and thread replies. Rows
 * refer to one another by id and repeat facts such as reply counts and newest-message times.
 * Nothing here checks that they agree, so related literals have to be changed together.
 */
#include "KavloData/Mock/MockDemoData.h"

#include "KavloCore/Async/SystemClock.h"
#include "KavloCore/Foundation/Uuid.h"

#include <QDateTime>

#include <chrono>

namespace kavlo {

namespace {

using Seed = MockDemoData::Seed;

// The product's own mail domain, and the launch partner's.
const QString productMailDomain = QStringLiteral("kavlo.app");
const QString partnerMailDomain = QStringLiteral("orrin.example");

// Turns an id written as text into a QUuid. Meant for literals: a text that does not parse stops a
// build with assertions on, and gives the null QUuid where Q_ASSERT is compiled out.
QUuid fixedID(QStringView text)
{
    const std::optional<QUuid> parsed = parseUUID(text);
    Q_ASSERT(parsed); // a constant of this file
    return parsed.value_or(QUuid());
}

// Seeded times are the build moment moved by whole hours or whole calendar days.
class Moments {
public:
    explicit Moments(Timestamp now)
        : m_now(now)
    {
    }

    // Elapsed time, unlike days: where the clocks go forward an hour in between, hours(24) from
    // 10:00 lands on 11:00 the next day, while days(1) lands on 10:00.
    [[nodiscard]] Timestamp hours(int count) const { return m_now + std::chrono::hours(count); }
    // Used where whole hours are too coarse: minutes(-150), two and a half hours back, puts a
    // reply between messages at three hours and one hour back.
    [[nodiscard]] Timestamp minutes(int count) const { return m_now + std::chrono::minutes(count); }

    // A calendar day of the local time zone, not 86,400 s: the wall-clock time stays the same across
    // a daylight-saving change. QDateTime counts whole milliseconds, so the microseconds below that
    // are carried over by hand.
    [[nodiscard]] Timestamp days(int count) const
    {
        const std::int64_t micros = m_now.microsecondsSinceEpoch();
        // Integer division cuts towards zero, which rounds moments before 1970 up: -1500
        // microseconds give -1 here, the check below makes it -2, and the remainder is then 500
        // instead of -500.
        std::int64_t millis = micros / 1000;
        if (micros % 1000 < 0)
            --millis; // towards the past, so the remainder below is never negative
        // Stays in 0 to 999, so adding it back at the end never crosses into another millisecond.
        const std::int64_t remainder = micros - millis * 1000;
        // Qt::LocalTime makes addDays count on the local calendar; with UTC the wall-clock time
        // could shift when the local offset changes.
        const QDateTime moved = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).addDays(count);
        if (!moved.isValid())
            return m_now;
        // For a moment ending in .123456 s, QDateTime carries .123 and the remaining 456
        // microseconds are added here.
        return Timestamp::fromMillisecondsSinceEpoch(moved.toMSecsSinceEpoch()) + std::chrono::microseconds(remainder);
    }

private:
    Timestamp m_now;
};

// The mail address is worked out from the handle and the domain rather than passed in, so a handle
// and its address cannot drift apart.
UserProfile person(QUuid id, const QString &displayName, const QString &handle, const QString &mailDomain,
    const QString &roleTitle, const QString &avatarSymbol, const QString &statusLine)
{
    // mid(1) drops the leading @, so a handle has to start with that sign: @lenna gives the local
    // part lenna. Without the sign the first letter would be lost.
    const QString email = handle.mid(1).toLower() + u'@' + mailDomain;
    return UserProfile(id, displayName, handle, email, roleTitle, avatarSymbol, std::nullopt, statusLine, true);
}

// For messages without a thread: the zero is the reply count, and no task or root id is passed. A
// message that has replies is built directly in contents, where its count can be set.
Message rootMessage(QUuid id, QUuid conversationID, QUuid authorID, const QString &body, Timestamp createdAt,
    QList<MessageAttachment> attachments = {})
{
    return Message(id, conversationID, authorID, body, createdAt, 0, false, std::move(attachments), {});
}

// Each reply gets a new id and is tied to its thread by rootID. The root's reply count is not
// touched here, so the caller has to set it to the number of replies it adds.
Message threadReply(QUuid conversationID, QUuid authorID, QUuid rootID, const QString &body, Timestamp createdAt)
{
    return Message(
        QUuid::createUuid(), conversationID, authorID, body, createdAt, 0, false, {}, std::nullopt, rootID, {});
}

} // namespace

// The ids that link rows are constants or locals known up front, so a row may name one that is
// added later, as the first task does with its message.
KavloMockStore::Contents MockDemoData::contents(Timestamp now)
{
    // 1. The build moment (read by the caller, once) and the local calendar.
    const Moments at(now);
    KavloMockStore::Contents data;
    // Names a person who is inserted into users below and has a membership in both workspaces.
    data.currentUserID = Seed::tovhalID;

    // 2. People, workspaces, conversations and projects.
    for (UserProfile profile : {
             person(Seed::tovhalID, QStringLiteral("Pelan Tovhal"), QStringLiteral("@tovhal"), productMailDomain,
                 QStringLiteral("Product Design"), QStringLiteral("sparkles.tv"),
                 QStringLiteral("Polishing the glass shell")),
             person(Seed::lennaID, QStringLiteral("Lenna Varsk"), QStringLiteral("@lenna"), productMailDomain,
                 QStringLiteral("iOS Engineer"), QStringLiteral("bolt.circle"),
                 QStringLiteral("Shipping the beta inbox")),
             person(Seed::teodorID, QStringLiteral("Teodor Qel"), QStringLiteral("@teodor"), productMailDomain,
                 QStringLiteral("Operations"), QStringLiteral("briefcase.circle"),
                 QStringLiteral("Coordinating pilot customers")),
             person(Seed::dalioID, QStringLiteral("Dalio Mirov"), QStringLiteral("@dalio"), partnerMailDomain,
                 QStringLiteral("Founder"), QStringLiteral("person.crop.circle.badge.checkmark"),
                 QStringLiteral("Reviewing roadmap notes")),
         }) {
        // An initializer list gives const elements, so profile is a copy that can be moved from.
        // Its id is taken first, because the profile must not be read once it has been moved into
        // the map.
        const QUuid id = profile.id();
        data.users.insert(id, std::move(profile));
    }

    // The two ids here are the keys of the per-workspace maps filled below, so a further workspace
    // needs its own entry in each map that should hold rows for it.
    data.workspaces = {
        Workspace(Seed::kavloWorkspaceID, QStringLiteral("Kavlo Studio"), QStringLiteral("kavlo-studio"),
            QStringLiteral("Product, design, and engineering in one loop."),
            QStringLiteral("Ship the Liquid Glass beta")),
        Workspace(Seed::orrinWorkspaceID, QStringLiteral("Orrin IT"), QStringLiteral("orrin-it"),
            QStringLiteral("Advisory workspace for launch partners."), QStringLiteral("Coordinate pilot feedback")),
    };

    // The direct message is named and described the way the store names the ones it opens.
    data.conversationsByWorkspace.insert(Seed::kavloWorkspaceID,
        {
            Conversation(Seed::designConversationID, Seed::kavloWorkspaceID, QStringLiteral("design-review"),
                QStringLiteral("Liquid Glass shell exploration"), ConversationKind::channel, false,
                { Seed::tovhalID, Seed::lennaID, Seed::teodorID }, 3, at.hours(-1)),
            Conversation(Seed::engineeringConversationID, Seed::kavloWorkspaceID, QStringLiteral("engineering"),
                QStringLiteral("Auth, shell, and beta readiness"), ConversationKind::channel, false,
                { Seed::tovhalID, Seed::lennaID }, 0, at.hours(-5)),
            Conversation(Seed::lennaDMID, Seed::kavloWorkspaceID, QStringLiteral("Lenna Varsk"),
                QStringLiteral("Direct messages"), ConversationKind::directMessage, true,
                { Seed::tovhalID, Seed::lennaID }, 1, at.hours(-2)),
        });
    // The last argument of a conversation equals the time of its newest message: eight hours back
    // here, and one, five and two hours back for the three above. Changing a newest message in
    // section 4 means changing it here too.
    data.conversationsByWorkspace.insert(Seed::orrinWorkspaceID,
        {
            Conversation(Seed::orrinGeneralID, Seed::orrinWorkspaceID, QStringLiteral("general"),
                QStringLiteral("Pilot-team coordination"), ConversationKind::channel, false,
                { Seed::tovhalID, Seed::dalioID }, 0, at.hours(-8)),
        });

    data.projectsByWorkspace.insert(Seed::kavloWorkspaceID,
        {
            Project(Seed::launchProjectID, Seed::kavloWorkspaceID, QStringLiteral("Launch System"),
                QStringLiteral("The beta launch plan, onboarding, and notification polish."),
                QStringLiteral("sunrise")),
            Project(Seed::betaProjectID, Seed::kavloWorkspaceID, QStringLiteral("Mac Client"),
                QStringLiteral("Native shell, chat surface, and task workflows."), QStringLiteral("ocean")),
        });
    // Rows repeat the workspace id under which they are stored, and the key and that field have to
    // match. Both workspaces start with at least one project, in line with the message for
    // projectDeleteLastProjectDenied.
    data.projectsByWorkspace.insert(Seed::orrinWorkspaceID,
        {
            Project(Seed::orrinProjectID, Seed::orrinWorkspaceID, QStringLiteral("Pilot Feedback"),
                QStringLiteral("Consolidate feedback from the first design partners."), QStringLiteral("iris")),
        });

    // 3. Tasks. The first was made from a message of design-review, which links back to it.
    const QUuid shellTaskID = fixedID(u"12121212-1212-1212-1212-121212121212");
    // Both ids are fixed before either row exists because the rows point at each other: the task
    // carries shellMessageID and the message carries shellTaskID. The assignment notification also
    // points to the task by its id.
    const QUuid shellMessageID = fixedID(u"ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB");
    // The project of a task belongs to the same workspace as the task. Only the first task names a
    // conversation and message; the others pass std::nullopt for both. Its due date, days(2), is
    // repeated in words by the notification in section 5, so the two change together.
    data.tasksByWorkspace.insert(Seed::kavloWorkspaceID,
        {
            Task(shellTaskID, Seed::kavloWorkspaceID, Seed::betaProjectID, std::nullopt,
                QStringLiteral("Build the Liquid Glass shell"),
                QStringLiteral("Refactor the design system around semantic chrome surfaces and a real app shell."),
                TaskStatus::inProgress, TaskPriority::urgent, Seed::tovhalID, at.days(2), 3, at.hours(-1),
                Seed::designConversationID, shellMessageID,
                {
                    TaskSubtask(QUuid::createUuid(), QStringLiteral("Add NavigationSplitView shell"), true),
                    TaskSubtask(QUuid::createUuid(), QStringLiteral("Refactor theme contract"), true),
                    TaskSubtask(QUuid::createUuid(), QStringLiteral("Build search focus panel"), false),
                }),
            Task(QUuid::createUuid(), Seed::kavloWorkspaceID, Seed::launchProjectID, std::nullopt,
                QStringLiteral("Invite the first five pilot teams"),
                QStringLiteral("Finalize invite copy, onboarding states, and workspace provisioning."),
                TaskStatus::todo, TaskPriority::high, Seed::teodorID, at.days(4), 1, at.hours(-4), std::nullopt,
                std::nullopt, {}),
            Task(QUuid::createUuid(), Seed::kavloWorkspaceID, Seed::betaProjectID, std::nullopt,
                QStringLiteral("Polish task inspector"),
                QStringLiteral("Keep glass on the chrome and leave dense task content mostly solid."),
                TaskStatus::review, TaskPriority::medium, Seed::lennaID, at.days(1), 0, at.hours(-3), std::nullopt,
                std::nullopt, {}),
            Task(QUuid::createUuid(), Seed::kavloWorkspaceID, Seed::launchProjectID, std::nullopt,
                QStringLiteral("Mark notification coverage gaps"),
                QStringLiteral("Map mentions, DMs, replies, and due-soon events to APNs + inbox behavior."),
                TaskStatus::done, TaskPriority::medium, Seed::tovhalID, at.days(-1), 2, at.hours(-12), std::nullopt,
                std::nullopt, {}),
        });
    data.tasksByWorkspace.insert(Seed::orrinWorkspaceID,
        {
            Task(QUuid::createUuid(), Seed::orrinWorkspaceID, Seed::orrinProjectID, std::nullopt,
                QStringLiteral("Review partner feedback digest"),
                QStringLiteral("Summarize what pilot teams want from multi-workspace search."), TaskStatus::todo,
                TaskPriority::medium, Seed::dalioID, at.days(5), 0, at.hours(-6), std::nullopt, std::nullopt, {}),
        });

    // 4. Messages, oldest first in each conversation. Neither attachment has a stored file.
    Message shellMessage(shellMessageID, Seed::designConversationID, Seed::lennaID,
        QStringLiteral("The chrome reads well now. Next pass should keep the message timeline denser and less glassy "
                       "than the shell."),
        at.hours(-3), 3, false,
        { MessageAttachment(QUuid::createUuid(), AttachmentKind::image, QStringLiteral("shell-v3.png"),
            QStringLiteral("Shell pass"), 512000) },
        shellTaskID, std::nullopt, {});
    // shellMessage is moved from inside this list, so the replies name their root through
    // shellMessageID, a separate value that the move leaves intact.
    data.messagesByConversation.insert(Seed::designConversationID,
        {
            rootMessage(QUuid::createUuid(), Seed::designConversationID, Seed::tovhalID,
                QStringLiteral("I moved the app shell to a split-view structure so the sidebar, toolbar, and task "
                               "inspector can all adopt a native glass treatment."),
                at.hours(-6)),
            std::move(shellMessage),
            // The three replies its count tells of, so its thread shows them and a new reply makes four.
            threadReply(Seed::designConversationID, Seed::teodorID, shellMessageID,
                QStringLiteral("Agreed on density. Can the glass stay on the sidebar and toolbar only?"),
                at.minutes(-150)),
            threadReply(Seed::designConversationID, Seed::tovhalID, shellMessageID,
                QStringLiteral("Yes: the timeline goes solid, the chrome keeps the glass."), at.minutes(-120)),
            threadReply(Seed::designConversationID, Seed::lennaID, shellMessageID,
                QStringLiteral("Good. I will mark the rows that still read too airy."), at.minutes(-90)),
            rootMessage(QUuid::createUuid(), Seed::designConversationID, Seed::teodorID,
                QStringLiteral("Perfect. Once the shell is stable, I can start onboarding the pilot teams without "
                               "explaining around mock screens."),
                at.hours(-1),
                { MessageAttachment(QUuid::createUuid(), AttachmentKind::document, QStringLiteral("beta-checklist.pdf"),
                    QStringLiteral("Launch checklist"), 238200) }),
        });
    data.messagesByConversation.insert(Seed::engineeringConversationID,
        {
            rootMessage(QUuid::createUuid(), Seed::engineeringConversationID, Seed::lennaID,
                QStringLiteral("The current backend shape is still the right default here. The schema is relational "
                               "and we do not need document-model complexity."),
                at.hours(-9)),
            rootMessage(QUuid::createUuid(), Seed::engineeringConversationID, Seed::tovhalID,
                QStringLiteral("Agreed. I am keeping the repo split into Core, Data, Features, and DesignSystem so iOS "
                               "can land later without rewriting the models."),
                at.hours(-5)),
        });
    data.messagesByConversation.insert(Seed::lennaDMID,
        {
            rootMessage(QUuid::createUuid(), Seed::lennaDMID, Seed::lennaID,
                QStringLiteral("Can you keep the search panel top-centered instead of using a heavy full-screen "
                               "takeover? It feels more native on macOS."),
                at.hours(-2)),
        });
    data.messagesByConversation.insert(Seed::orrinGeneralID,
        {
            rootMessage(QUuid::createUuid(), Seed::orrinGeneralID, Seed::dalioID,
                QStringLiteral("Send me the next beta build when the chat and tasks share the same workspace "
                               "switcher. That is the biggest gap I noticed."),
                at.hours(-8)),
        });

    // 5. Notifications, memberships and invite tokens.
    data.notificationsByWorkspace.insert(Seed::kavloWorkspaceID,
        {
            NotificationItem(QUuid::createUuid(), Seed::kavloWorkspaceID, QStringLiteral("Lenna mentioned you"),
                QStringLiteral("Next pass should keep the message timeline denser and less glassy than the shell."),
                NotificationType::mention, true, at.hours(-3),
                SearchResultDestination::conversation(Seed::designConversationID)),
            NotificationItem(QUuid::createUuid(), Seed::kavloWorkspaceID, QStringLiteral("Task assigned"),
                QStringLiteral("Build the Liquid Glass shell is due in 2 days."), NotificationType::taskAssigned, true,
                at.hours(-1), SearchResultDestination::task(shellTaskID)),
        });
    data.notificationsByWorkspace.insert(Seed::orrinWorkspaceID,
        {
            NotificationItem(QUuid::createUuid(), Seed::orrinWorkspaceID, QStringLiteral("Dalio replied"),
                QStringLiteral("Send the next beta build once workspace switching is in."),
                NotificationType::threadReply, false, at.hours(-8),
                SearchResultDestination::conversation(Seed::orrinGeneralID)),
        });

    // People named in a conversation or a task are members of that workspace, which has to stay
    // true when rows are added. The signed-in member is an owner in one workspace and a plain
    // member in the other, so the demo data covers both roles.
    data.memberships = {
        WorkspaceMembership(QUuid::createUuid(), Seed::kavloWorkspaceID, Seed::tovhalID, WorkspaceRole::owner),
        WorkspaceMembership(QUuid::createUuid(), Seed::kavloWorkspaceID, Seed::lennaID, WorkspaceRole::member),
        WorkspaceMembership(QUuid::createUuid(), Seed::kavloWorkspaceID, Seed::teodorID, WorkspaceRole::admin),
        WorkspaceMembership(QUuid::createUuid(), Seed::orrinWorkspaceID, Seed::tovhalID, WorkspaceRole::member),
        WorkspaceMembership(QUuid::createUuid(), Seed::orrinWorkspaceID, Seed::dalioID, WorkspaceRole::owner),
    };
    data.inviteTokensByWorkspace.insert(Seed::kavloWorkspaceID, QStringLiteral("c3e86a1f0b47d29f1a60b3e7d2c4f851"));
    data.inviteTokensByWorkspace.insert(Seed::orrinWorkspaceID, QStringLiteral("e1a7c5d3f9b06284c7e3a1f5d8b02c69"));

    // Task attachments, activity and typing start empty.
    return data;
}

std::shared_ptr<KavloMockStore> KavloMockStore::preview(std::shared_ptr<Clock> clock)
{
    // A caller that passes its own clock decides every seeded time; a null pointer means the
    // system clock.
    if (!clock)
        clock = std::make_shared<SystemClock>();
    // 6. Every row exists before the store is handed out.
    const Timestamp now = clock->now();
    // The contents are built from now, which was read before ownership of clock passes to the
    // store; clock must not be used after this.
    return std::make_shared<KavloMockStore>(std::move(clock), MockDemoData::contents(now));
}

} // namespace kavlo
