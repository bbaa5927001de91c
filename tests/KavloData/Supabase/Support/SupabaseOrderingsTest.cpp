/*
 * Checks the sort functions that give lists of workspaces, members, tasks, messages and other
 * records a fixed order. Each test builds a small list that is out of order, sorts it in place and
 * compares the labels of the result with the expected ones. The builders at the top vary only the
 * fields that an ordering may look at and fill the rest with constants. Names are compared by
 * collation, which depends on the default locale, so initTestCase sets that before the first test
 * and cleanupTestCase sets it back to the system's.
 */
#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include "tests/support/KavloTest.h"

#include <QHash>
#include <QLocale>
#include <QTest>

namespace SupabaseOrderingsSuite {

using namespace kavlo;

namespace {

// Ids whose text order is plain to see: id(0x0a) is "00000000-0000-0000-0000-00000000000A".
QUuid id(unsigned value)
{
    // Only the low byte of the value is kept, so numbers must stay below 256 to give distinct ids.
    // Tests read the number back from data4[7].
    return QUuid(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uchar(value));
}

// Takes whole seconds, so at(5) is 5,000,000 microseconds after the epoch.
Timestamp at(qint64 seconds)
{
    return Timestamp::fromMicrosecondsSinceEpoch(seconds * 1'000'000);
}

UserProfile profile(unsigned profileID, const QString &name)
{
    return UserProfile(id(profileID), name, QStringLiteral("@h"), QString(), QString(), QString(), QString(), true);
}

Workspace workspace(unsigned workspaceID, const QString &name)
{
    // The time is the same for each workspace, so it cannot influence the order.
    return Workspace(id(workspaceID), name, QString(), QString(), QString(), at(1));
}

Conversation conversation(const QString &name, qint64 lastActivity)
{
    // The id is random, so an expected order must not rest on it: a tie broken by id would come
    // out differently from run to run.
    return Conversation(
        QUuid::createUuid(), id(1), name, QString(), ConversationKind::channel, false, {}, 0, at(lastActivity));
}

Task task(const QString &title, unsigned taskID, std::optional<qint64> due, qint64 updated)
{
    // Without a due value the task is undated, which differs from being due at second 0.
    return Task(id(taskID), id(1), id(2), std::nullopt, title, QString(), TaskStatus::todo, TaskPriority::low,
        std::nullopt, due ? std::optional(at(*due)) : std::nullopt, 0, at(updated), std::nullopt, std::nullopt, {});
}

TaskAttachment taskAttachment(const QString &name, unsigned attachmentID, std::optional<qint64> created)
{
    // As with a task's due date, a missing creation time stays missing and does not become time 0.
    return TaskAttachment(id(attachmentID), id(1), id(2), AttachmentKind::document, name, QString(), 1, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, created ? std::optional(at(*created)) : std::nullopt);
}

NotificationItem notification(const QString &title, unsigned notificationID, bool unread, qint64 created)
{
    return NotificationItem(id(notificationID), id(1), title, QString(), NotificationType::mention, unread, at(created),
        SearchResultDestination::dashboard());
}

TaskSubtaskRow subtask(const QString &title, unsigned subtaskID, qint64 position, qint64 created)
{
    TaskSubtaskRow row;
    row.id = id(subtaskID);
    row.title = title;
    row.position = position;
    row.createdAt = at(created);
    return row;
}

MessageAttachmentRow messageAttachment(const QString &fileName, unsigned attachmentID, qint64 created)
{
    MessageAttachmentRow row;
    row.id = id(attachmentID);
    row.fileName = fileName;
    row.createdAt = at(created);
    return row;
}

// Turns a sorted list into texts through the given function, so records can be compared by the one
// field that identifies them in a test.
template <typename T, typename Label> QStringList labels(const QList<T> &list, Label label)
{
    QStringList result;
    for (const auto &element : list)
        result.append(label(element));
    return result;
}

QStringList workspaceLabels(const QList<Workspace> &list)
{
    // The number is the last byte of the id in decimal, so a workspace made with id 3 and named
    // Alpha reads "Alpha/3".
    return labels(list, [](const Workspace &w) { return w.name + u'/' + QString::number(w.id().data4[7]); });
}

} // namespace

class SupabaseOrderingsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The default locale is shared by the whole process, so it is changed once for all the tests
    // here and not left changed after them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void workspacesByNameIgnoringCase()
    {
        // Collation places Ä with a, so Äpfel comes after Alpha and before beta. By code point it
        // would come after Zulu.
        QList<Workspace> list { workspace(1, QStringLiteral("beta")), workspace(2, QStringLiteral("alpha")),
            workspace(3, QStringLiteral("Alpha")), workspace(4, QStringLiteral("Zulu")),
            workspace(5, QStringLiteral("Äpfel")) };
        sortWorkspacesByName(list);
        QCOMPARE(workspaceLabels(list),
            (QStringList { QStringLiteral("alpha/2"), QStringLiteral("Alpha/3"), QStringLiteral("Äpfel/5"),
                QStringLiteral("beta/1"), QStringLiteral("Zulu/4") }));
    }

    // Many names that collide in every way at once: the result must still be sorted by the
    // collated name, and every group of exact duplicates must be in id order. (An ordering that is
    // not a strict weak ordering can break both under std::stable_sort, or crash it.)
    void archivedWorkspacesStaySortedUnderManyCollisions()
    {
        QList<Workspace> list;
        const QStringList spellings { QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("ALPHA"),
            QStringLiteral("beta"), QStringLiteral("Beta") };
        // 251 is prime, so the 200 ids are distinct, and all fit in the one byte that id keeps.
        // The spelling index steps through 0, 2, 4, 1, 3, which gives each spelling 40 workspaces.
        // Ids wrap around: i = 2 gives Beta with id 74 and i = 7 gives Beta with 259 % 251 = 8, so
        // the later one must move ahead.
        for (unsigned i = 0; i < 200; ++i)
            list.append(workspace((i * 37) % 251, spellings.at(qsizetype((i * 7) % spellings.size()))));
        sortArchivedWorkspaces(list);
        // Keyed by exact spelling, so alpha and Alpha are followed separately and their order
        // relative to each other is not checked.
        QHash<QString, QString> lastIDBySpelling;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Workspace &current = list.at(i);
            // Comparing lower-cased text is enough here, since the names are plain ASCII and
            // reduce to alpha and beta.
            if (i > 0)
                QVERIFY(list.at(i - 1).name.toLower() <= current.name.toLower());
            const QString idText = current.id().toString();
            // The first workspace of a spelling finds no entry and compares with an empty string,
            // which is not greater than any id text. The texts have a fixed width, so comparing
            // them compares the ids digit by digit.
            QVERIFY2(lastIDBySpelling.value(current.name) <= idText, qPrintable(current.name));
            lastIDBySpelling.insert(current.name, idText);
        }
    }

    void membershipsByWorkspaceID()
    {
        // The memberships' own ids run 1, 2, 3 in stored order while their workspaces are 0xb, 0x2
        // and 0xa. A sort by the wrong id would leave the list unchanged and fail.
        QList<WorkspaceMembership> list { WorkspaceMembership(id(1), id(0xb), id(1), WorkspaceRole::member),
            WorkspaceMembership(id(2), id(0x2), id(1), WorkspaceRole::owner),
            WorkspaceMembership(id(3), id(0xa), id(1), WorkspaceRole::admin) };
        sortMembershipsByWorkspaceID(list);
        QCOMPARE(labels(list, [](const WorkspaceMembership &m) { return QString::number(m.workspaceID().data4[7]); }),
            (QStringList { QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("11") }));
    }

    void membersByRoleThenNameThenID()
    {
        // Role decides first: owner, then admin, then member, so Zed and Al come last whatever
        // their names. Amy and amy tie on role and on name without case, and id 3 goes before id 9
        // although amy was stored first.
        QList<WorkspaceMember> list { WorkspaceMember(profile(1, QStringLiteral("Zed")), WorkspaceRole::member),
            WorkspaceMember(profile(9, QStringLiteral("amy")), WorkspaceRole::admin),
            WorkspaceMember(profile(2, QStringLiteral("Bob")), WorkspaceRole::owner),
            WorkspaceMember(profile(3, QStringLiteral("Amy")), WorkspaceRole::admin),
            WorkspaceMember(profile(4, QStringLiteral("Cleo")), WorkspaceRole::admin),
            WorkspaceMember(profile(5, QStringLiteral("Al")), WorkspaceRole::member) };
        sortWorkspaceMembers(list);
        const QStringList expected { QStringLiteral("Bob"), QStringLiteral("Amy"), QStringLiteral("amy"),
            QStringLiteral("Cleo"), QStringLiteral("Al"), QStringLiteral("Zed") };
        QCOMPARE(labels(list, [](const WorkspaceMember &m) { return m.profile.displayName; }), expected);

        QList<std::pair<WorkspaceRole, UserProfile>> pairs;
        // Feeds the sorted members to the second sort in a scrambled order: Zed, amy, Bob, Al,
        // Amy, Cleo. The tie between amy and Amy is again the wrong way round, so both functions
        // must apply the same three rules.
        for (const WorkspaceMember &member : { list.at(5), list.at(2), list.at(0), list.at(4), list.at(1), list.at(3) })
            pairs.append({ member.role, member.profile });
        sortMemberProfiles(pairs);
        QCOMPARE(labels(pairs, [](const auto &pair) { return pair.second.displayName; }), expected);
    }

    void conversationsByActivityThenName()
    {
        // The latest activity comes first, so new at 9 leads and old at 1 ends the list. The three
        // at 5 are ordered by name, where a and A differ only in case and stay in the order
        // listed.
        QList<Conversation> list { conversation(QStringLiteral("old"), 1), conversation(QStringLiteral("b"), 5),
            conversation(QStringLiteral("a"), 5), conversation(QStringLiteral("A"), 5),
            conversation(QStringLiteral("new"), 9) };
        sortConversationsByActivity(list);
        QCOMPARE(labels(list, [](const Conversation &c) { return c.name; }),
            (QStringList { QStringLiteral("new"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),
                QStringLiteral("old") }));
    }

    void idsInIDTextOrder()
    {
        // In id text the digits come before the letters A to F, so 9 precedes A just as it does by
        // value.
        QList<QUuid> list { id(0xb), id(0x9), id(0xa), id(0x1) };
        sortIDs(list);
        QCOMPARE(list, (QList<QUuid> { id(0x1), id(0x9), id(0xa), id(0xb) }));
    }

    void messagesOldestFirstKeepingArrivalOrder()
    {
        const auto message = [](const QString &body, qint64 created) {
            return Message(QUuid::createUuid(), id(1), id(2), body, at(created), 0, false, {}, {});
        };
        // The two messages at second 1 must stay as they arrived, "second" before "first". Their
        // ids are random, so breaking the tie by id would fail in about half of all runs.
        QList<Message> list { message(QStringLiteral("late"), 9), message(QStringLiteral("second"), 1),
            message(QStringLiteral("first"), 1), message(QStringLiteral("early"), 0) };
        sortMessagesByCreation(list);
        QCOMPARE(labels(list, [](const Message &m) { return m.body; }),
            (QStringList {
                QStringLiteral("early"), QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("late") }));
    }

    void projectsByName()
    {
        // web is stored first and must move to the end. App and app are the same name apart from
        // case and stay next to each other, App with the lower id in front.
        QList<Project> list { Project(id(1), id(1), QStringLiteral("web"), {}, {}),
            Project(id(2), id(1), QStringLiteral("App"), {}, {}),
            Project(id(3), id(1), QStringLiteral("app"), {}, {}) };
        sortProjectsByName(list);
        QCOMPARE(labels(list, [](const Project &p) { return p.name; }),
            (QStringList { QStringLiteral("App"), QStringLiteral("app"), QStringLiteral("web") }));
    }

    void messageAttachmentRowsOldestFirstThenID()
    {
        // late has the lowest id but the newest time, so it goes last: creation time is looked at
        // before the id. The other two share second 2, and 0xa goes ahead of 0xb.
        QList<MessageAttachmentRow> list { messageAttachment(QStringLiteral("late"), 1, 9),
            messageAttachment(QStringLiteral("b"), 0xb, 2), messageAttachment(QStringLiteral("a"), 0xa, 2) };
        sortMessageAttachmentRows(list);
        QCOMPARE(labels(list, [](const MessageAttachmentRow &r) { return r.fileName.value(); }),
            (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("late") }));
    }

    void tasksByDueDateThenUpdateThenID()
    {
        // Three tasks are due at 100 and precede the one due at 500. Among them the newer update,
        // 5, beats 1, and the two updated at 5 are settled by id, 0xa before 0xb. Undated tasks
        // follow all dated ones and are again ordered by newest update, 9 before 1.
        QList<Task> list { task(QStringLiteral("undated old"), 1, std::nullopt, 1),
            task(QStringLiteral("due late"), 2, 500, 1), task(QStringLiteral("undated new"), 3, std::nullopt, 9),
            task(QStringLiteral("due soon, updated earlier"), 4, 100, 1),
            task(QStringLiteral("due soon, updated later, id b"), 0xb, 100, 5),
            task(QStringLiteral("due soon, updated later, id a"), 0xa, 100, 5) };
        sortTasks(list);
        QCOMPARE(labels(list, [](const Task &t) { return t.title; }),
            (QStringList { QStringLiteral("due soon, updated later, id a"),
                QStringLiteral("due soon, updated later, id b"), QStringLiteral("due soon, updated earlier"),
                QStringLiteral("due late"), QStringLiteral("undated new"), QStringLiteral("undated old") }));
    }

    void taskAttachmentsNewestFirstUndatedLast()
    {
        // Here the newest comes first, 9 before 1, the reverse of the message attachment rows.
        // Attachments without a creation time go last, and with no time to compare they are
        // ordered by id.
        QList<TaskAttachment> list { taskAttachment(QStringLiteral("undated b"), 0xb, std::nullopt),
            taskAttachment(QStringLiteral("old"), 1, 1), taskAttachment(QStringLiteral("undated a"), 0xa, std::nullopt),
            taskAttachment(QStringLiteral("new"), 2, 9) };
        sortTaskAttachments(list);
        QCOMPARE(labels(list, [](const TaskAttachment &a) { return a.name; }),
            (QStringList { QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("undated a"),
                QStringLiteral("undated b") }));
    }

    void subtaskRowsByPositionThenCreationThenID()
    {
        // Position counts before anything else and may be negative: the row at -1 leads even
        // though it was created last, at 9. The three rows at position 1 are ordered by oldest
        // creation, 2 before 5, and the two created at 5 by id.
        QList<TaskSubtaskRow> list { subtask(QStringLiteral("zero"), 1, 0, 1),
            subtask(QStringLiteral("negative"), 2, -1, 9), subtask(QStringLiteral("one, id b"), 0xb, 1, 5),
            subtask(QStringLiteral("one, id a"), 0xa, 1, 5), subtask(QStringLiteral("one, earliest"), 3, 1, 2) };
        sortTaskSubtaskRows(list);
        QCOMPARE(labels(list, [](const TaskSubtaskRow &r) { return r.title; }),
            (QStringList { QStringLiteral("negative"), QStringLiteral("zero"), QStringLiteral("one, earliest"),
                QStringLiteral("one, id a"), QStringLiteral("one, id b") }));
    }

    void notificationsUnreadFirstThenNewest()
    {
        // Being unread outweighs age: the read notification is the newest, at 9, and still goes
        // last. Among the unread ones 5 comes before 1, and the two at 5 are ordered by id.
        QList<NotificationItem> list { notification(QStringLiteral("read new"), 1, false, 9),
            notification(QStringLiteral("unread old"), 2, true, 1),
            notification(QStringLiteral("unread new b"), 0xb, true, 5),
            notification(QStringLiteral("unread new a"), 0xa, true, 5) };
        sortNotifications(list);
        QCOMPARE(labels(list, [](const NotificationItem &n) { return n.title; }),
            (QStringList { QStringLiteral("unread new a"), QStringLiteral("unread new b"), QStringLiteral("unread old"),
                QStringLiteral("read new") }));

        // Equal times: an id text with a digit where the other has a letter goes first.
        QList<NotificationItem> digitsAndLetters { notification(QStringLiteral("read new"), 1, false, 9),
            notification(QStringLiteral("unread F0"), 0xf0, true, 5),
            notification(QStringLiteral("unread old"), 2, true, 1),
            notification(QStringLiteral("unread 10"), 0x10, true, 5) };
        sortNotifications(digitsAndLetters);
        QCOMPARE(labels(digitsAndLetters, [](const NotificationItem &n) { return n.title; }),
            (QStringList { QStringLiteral("unread 10"), QStringLiteral("unread F0"), QStringLiteral("unread old"),
                QStringLiteral("read new") }));
    }
};

KAVLO_TEST(SupabaseOrderingsTest)

} // namespace SupabaseOrderingsSuite
#include "SupabaseOrderingsTest.moc"
