#pragma once
//! The demo data's Kavlo Studio widened to a workspace of a long-lived team: many channels and
//! direct messages, members, tasks and notifications, with texts a search can tell apart.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Mock/KavloMockStore.h"
#include "KavloData/Mock/MockDemoData.h"

#include <QString>
#include <QUuid>

#include <chrono>

namespace kavlo::test {

//! How much the workspace holds beyond the demo data's own rows.
struct Breadth {
    int channels = 0;
    int directMessages = 0; // with members added below, one each, so at most `members`
    int members = 0;
    int tasks = 0;
    int notifications = 0;
};

namespace broad {

//! Ids of the rows added, the same in every store made with the same breadth.
inline QUuid rowID(QStringView kind, int index)
{
    static const QUuid space(QStringLiteral("{0b5e7a11-8c1d-4f00-9d00-b0a0d0e0f000}"));
    return QUuid::createUuidV5(space, kind.toString() + u'/' + QString::number(index));
}

inline QString number(int index)
{
    return QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

} // namespace broad

//! The demo data with `breadth` more rows in Kavlo Studio: member `i` is "Member 0042 Surname"
//! (`@member0042`, a member, or an admin every tenth), channel `i` "channel-0042" (public, every
//! fifth private with the signed-in user and its member) with three short messages, direct message
//! `i` with member `i`, task `i` "Task 0042" under the demo projects (due on a day of the coming
//! months, every fifth undated; statuses in turn, assigned to a member), notification `i` unread
//! and newest first. Every time is `now` moved by whole minutes.
inline KavloMockStore::Contents broadContents(Timestamp now, const Breadth &breadth)
{
    using Seed = MockDemoData::Seed;
    using namespace std::chrono;
    KavloMockStore::Contents data = MockDemoData::contents(now);
    const QUuid workspace = Seed::kavloWorkspaceID;
    const QUuid user = Seed::tovhalID;

    QList<QUuid> memberIDs;
    for (int i = 0; i < breadth.members; ++i) {
        const QUuid id = broad::rowID(u"member", i);
        memberIDs.append(id);
        const QString n = broad::number(i);
        data.users.insert(id,
            UserProfile(id, QStringLiteral("Member %1 Surname").arg(n), QStringLiteral("@member%1").arg(n),
                QStringLiteral("member%1@kavlo.app").arg(n), QStringLiteral("Engineer"),
                QStringLiteral("person.crop.circle"), QStringLiteral("Working on item %1").arg(n), true));
        data.memberships.append(WorkspaceMembership(
            broad::rowID(u"membership", i), workspace, id, i % 10 == 0 ? WorkspaceRole::admin : WorkspaceRole::member));
    }

    QList<Conversation> &conversations = data.conversationsByWorkspace[workspace];
    const auto addMessages = [&](const QUuid &conversationID, const QUuid &author, int index, Timestamp last) {
        QList<Message> &messages = data.messagesByConversation[conversationID];
        for (int m = 0; m < 3; ++m)
            messages.append(Message(broad::rowID(u"message", index * 3 + m), conversationID, m == 1 ? user : author,
                QStringLiteral("Update %1 on item %2").arg(m).arg(broad::number(index)), last - minutes(2 - m), 0,
                false, {}, {}));
    };
    for (int i = 0; i < breadth.channels; ++i) {
        const QUuid id = broad::rowID(u"channel", i);
        const bool isPrivate = i % 5 == 4;
        const QUuid author = memberIDs.isEmpty() ? Seed::lennaID : memberIDs.at(i % memberIDs.size());
        QList<QUuid> participants { user, author };
        const Timestamp last = now - minutes(10 + 2 * i);
        conversations.append(Conversation(id, workspace, QStringLiteral("channel-%1").arg(broad::number(i)),
            QStringLiteral("Topic of channel %1").arg(broad::number(i)), ConversationKind::channel, isPrivate,
            participants, i % 7 == 0 ? 2 : 0, last));
        addMessages(id, author, i, last);
    }
    for (int i = 0; i < breadth.directMessages && i < memberIDs.size(); ++i) {
        const QUuid id = broad::rowID(u"direct", i);
        const Timestamp last = now - minutes(11 + 2 * i);
        conversations.append(Conversation(id, workspace, QStringLiteral("Member %1 Surname").arg(broad::number(i)),
            QStringLiteral("Direct messages"), ConversationKind::directMessage, true, { user, memberIDs.at(i) },
            i % 9 == 0 ? 1 : 0, last));
        addMessages(id, memberIDs.at(i), breadth.channels + i, last);
    }

    QList<Task> &tasks = data.tasksByWorkspace[workspace];
    for (int i = 0; i < breadth.tasks; ++i) {
        std::optional<Timestamp> due;
        if (i % 5 != 0)
            due = now + hours(24 * (1 + i % 120)) + minutes(i % 600);
        const std::optional<QUuid> assignee
            = memberIDs.isEmpty() ? std::optional<QUuid>() : memberIDs.at(i % memberIDs.size());
        tasks.append(Task(broad::rowID(u"task", i), workspace, i % 2 ? Seed::launchProjectID : Seed::betaProjectID,
            user, QStringLiteral("Task %1").arg(broad::number(i)),
            QStringLiteral("Follow up on item %1").arg(broad::number(i)), allCases<TaskStatus>[std::size_t(i % 4)],
            allCases<TaskPriority>[std::size_t(i % 4)], assignee, due, i % 3, now - minutes(i), std::nullopt,
            std::nullopt, {}));
    }

    QList<NotificationItem> &notifications = data.notificationsByWorkspace[workspace];
    for (int i = 0; i < breadth.notifications; ++i) {
        const SearchResultDestination destination = breadth.tasks > 0
            ? SearchResultDestination::task(broad::rowID(u"task", i % breadth.tasks))
            : SearchResultDestination::dashboard();
        notifications.append(NotificationItem(broad::rowID(u"notification", i), workspace,
            QStringLiteral("Notice %1").arg(broad::number(i)),
            QStringLiteral("Something changed on item %1").arg(broad::number(i)), NotificationType::taskAssigned, true,
            now - minutes(1 + i), destination));
    }
    return data;
}

} // namespace kavlo::test
