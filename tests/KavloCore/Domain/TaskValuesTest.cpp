/*
 * Checks the value types for tasks, projects, attachments, activity entries and task events, along
 * with the enums they use. A small set of fixed ids and builder functions supplies sample values,
 * and the slots compare, hash, change or encode them as JSON. Enum raw values form the base: the
 * same strings are looked up directly, written into JSON and, in altered spelling, used to provoke
 * decoding errors. The JSON slots cover both directions, from handwritten text through a value and
 * back, and from a value through JSON and back. The samples are constants or are built anew on
 * request, so a slot can change its copy without affecting another.
 */
#include "KavloCore/Domain/Project.h"
#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskActivityEntry.h"
#include "KavloCore/Domain/TaskActivityKind.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "KavloCore/Domain/TaskEvent.h"
#include "KavloCore/Domain/TaskPriority.h"
#include "KavloCore/Domain/TaskStatus.h"
#include "KavloCore/Domain/TaskSubtask.h"
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloCore/Domain/DomainJsonSupport.h"
#include "tests/support/KavloTest.h"

#include <QSet>
#include <QTest>

#include <variant>

namespace TaskValuesSuite {

using namespace kavlo;
using namespace kavlo::domaintest;
using namespace std::chrono_literals;

namespace {

// parseUUID gives an optional that is dereferenced during static initialisation, before any slot
// runs, so these literals must be well-formed. The ids all differ, so two id arguments swapped in
// a constructor, or one id written under another's key, would be noticed.
const QUuid taskT = *parseUUID(u"DEADBEEF-0000-4000-8000-00000000CAFE");
const QUuid workspaceW = *parseUUID(u"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17");
const QUuid projectP = *parseUUID(u"3F2504E0-4F89-41D3-9A0C-0305E82C3301");
const QUuid userU = *parseUUID(u"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65");
const QUuid userV = *parseUUID(u"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
const QUuid subtaskS1 = *parseUUID(u"11111111-2222-4333-8444-555555555555");
const QUuid subtaskS2 = *parseUUID(u"66666666-7777-4888-9999-AAAAAAAAAAAA");
const QUuid conversationC = *parseUUID(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QUuid messageM = *parseUUID(u"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B");
const QUuid attachmentA = *parseUUID(u"C0FFEE00-1234-4ABC-9DEF-0123456789AB");

// The count is in microseconds: 1718000000 whole seconds plus 123456 microseconds. The uneven
// remainder matters, because a conversion that rounds to seconds or milliseconds would change the
// value and fail the round trips.
const Timestamp t0 = Timestamp::fromMicrosecondsSinceEpoch(1'718'000'000'123'456);

// The same visible word in two canonically equivalent spellings. The first has 4 UTF-16 units,
// ending in U+00E9; the second has 5, a plain e followed by the combining accent U+0301. A plain
// QString comparison therefore sees two different strings.
const QString cafePrecomposed = u"Caf\u00E9"_qs;
const QString cafeDecomposed = u"Cafe\u0301"_qs;

// Fills in all five optionals and gives the two subtasks different isDone flags. The equality slot
// relies on this: resetting an optional that was already empty would change nothing and be
// reported as a field left out.
Task task()
{
    return Task(taskT, workspaceW, projectP, userU, u"Fix login"_qs, u"Tokens expire early"_qs, TaskStatus::inProgress,
        TaskPriority::urgent, userV, t0 + 72h, 1, t0, conversationC, messageM,
        { TaskSubtask(subtaskS1, u"Reproduce"_qs, true), TaskSubtask(subtaskS2, u"Patch"_qs, false) });
}

// The counterpart of task(): the five optionals are absent and the subtask list is empty. It shows
// how missing values are written and read back.
Task bareTask()
{
    return Task(taskT, workspaceW, projectP, std::nullopt, u"Fix login"_qs, QString(), TaskStatus::todo,
        TaskPriority::low, std::nullopt, std::nullopt, 0, t0, std::nullopt, std::nullopt, {});
}

// Sets the optional fields too, so that resetting one in the equality slot is a real change.
// Status and priority are review and high, which the mutations there must avoid.
TaskDraft draft()
{
    return TaskDraft(workspaceW, projectP, u"Fix login"_qs, u"Tokens"_qs, userV, t0, TaskPriority::high,
        TaskStatus::review, { TaskSubtask(subtaskS1, u"Reproduce"_qs, false) }, conversationC, messageM);
}

// Uses the long constructor form, with the storage, uploader and creation fields present. Other
// slots use a form with seven arguments that leaves those fields absent.
TaskAttachment taskAttachment()
{
    return TaskAttachment(attachmentA, workspaceW, taskT, AttachmentKind::image, u"trace.png"_qs, u"Crash"_qs, 4096,
        u"task-attachments"_qs, u"w/t/trace.png"_qs, u"image/png"_qs, userU, t0);
}

// Describes a removed subtask, so the subtask fields are set and the two attachment fields are
// empty. The entry's own id borrows attachmentA, which is unrelated to its attachmentID.
TaskActivityEntry entry()
{
    return TaskActivityEntry(attachmentA, workspaceW, taskT, userU, TaskActivityKind::subtaskRemoved, subtaskS1,
        u"Reproduce"_qs, std::nullopt, std::nullopt, t0);
}

// Pairs a label with a function that changes one aspect of a value. The label is a bare pointer
// handed to the failure message, so it has to outlive the call, as string literals do.
template <typename T> using Mutations = QList<std::pair<const char *, std::function<void(T &)>>>;

// Every field changed on its own: a field left out of equality shows up as "equal".
template <typename T> void verifyEachFieldTakesPartInEquality(const T &base, const Mutations<T> &mutations)
{
    // Each mutation starts from a fresh copy of base. If changes piled up in one object, the first
    // difference would hide a later field that equality ignores.
    for (const auto &[field, mutate] : mutations) {
        T changed = base;
        mutate(changed);
        // Negates operator== directly, so that is the operator under test. A failure returns from
        // this helper and not from the calling slot, so the slot goes on to its next type.
        QVERIFY2(!(changed == base), field);
    }
}

} // namespace

// Qt Test runs the private slots, and a slot whose name ends in _data supplies the rows for the
// slot with the same name without that ending. Because a Q_OBJECT class is defined in a source
// file here, the generated .moc file has to be included after it.
class TaskValuesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusTexts_data()
    {
        // The position in allCases<TaskStatus>, not a stored value. Reordering the enum's cases
        // means renumbering these rows.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("todo") << 0 << u"todo"_qs << u"To Do"_qs << u"circle"_qs;
        QTest::newRow("inProgress") << 1 << u"inProgress"_qs << u"In Progress"_qs
                                    << u"arrow.trianglehead.2.clockwise.rotate.90"_qs;
        QTest::newRow("review") << 2 << u"review"_qs << u"Review"_qs << u"eye"_qs;
        QTest::newRow("done") << 3 << u"done"_qs << u"Done"_qs << u"checkmark.circle.fill"_qs;
    }
    void statusTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        // Comes before the indexing because QCOMPARE leaves the slot on failure, so indexes 0 to 3
        // are known to be in range below. It also makes an added case fail here until this count
        // is updated.
        QCOMPARE(allCases<TaskStatus>.size(), size_t(4));
        const TaskStatus status = allCases<TaskStatus>[size_t(index)];
        QCOMPARE(toRawValue(status), raw);
        QCOMPARE(id(status), raw);
        // QFETCH has declared local variables named title and symbol, which hide the functions of
        // the same names. The kavlo:: qualifier is what reaches the functions.
        QCOMPARE(kavlo::title(status), title);
        QCOMPARE(kavlo::symbol(status), symbol);
        // The reverse lookup yields an optional, so the expected value is wrapped to give QCOMPARE
        // two operands of one type.
        QCOMPARE(fromRawValue<TaskStatus>(raw), std::optional(status));
    }

    void priorityTexts_data()
    {
        // As with the status rows, this is the position in allCases, running from low at 0 to
        // urgent at 3.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::newRow("low") << 0 << u"low"_qs << u"Low"_qs;
        QTest::newRow("medium") << 1 << u"medium"_qs << u"Medium"_qs;
        QTest::newRow("high") << 2 << u"high"_qs << u"High"_qs;
        QTest::newRow("urgent") << 3 << u"urgent"_qs << u"Urgent"_qs;
    }
    void priorityTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        // Guards the indexing below and fails if a priority is added or removed without a change
        // to this table.
        QCOMPARE(allCases<TaskPriority>.size(), size_t(4));
        const TaskPriority priority = allCases<TaskPriority>[size_t(index)];
        QCOMPARE(toRawValue(priority), raw);
        QCOMPARE(id(priority), raw);
        QCOMPARE(kavlo::title(priority), title);
        QCOMPARE(fromRawValue<TaskPriority>(raw), std::optional(priority));
    }

    void activityKinds_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("raw");
        // The row name is test input as well as a label: activityKinds() looks it up and expects
        // no match. It must stay the case name, such as taskCreated, and not become the raw value
        // task_created.
        QTest::newRow("taskCreated") << 0 << u"task_created"_qs;
        QTest::newRow("taskUpdated") << 1 << u"task_updated"_qs;
        QTest::newRow("taskStatusChanged") << 2 << u"task_status_changed"_qs;
        QTest::newRow("taskPriorityChanged") << 3 << u"task_priority_changed"_qs;
        QTest::newRow("subtaskAdded") << 4 << u"subtask_added"_qs;
        QTest::newRow("subtaskUpdated") << 5 << u"subtask_updated"_qs;
        QTest::newRow("subtaskCompleted") << 6 << u"subtask_completed"_qs;
        QTest::newRow("subtaskReopened") << 7 << u"subtask_reopened"_qs;
        QTest::newRow("subtaskRemoved") << 8 << u"subtask_removed"_qs;
        QTest::newRow("attachmentAdded") << 9 << u"attachment_added"_qs;
        QTest::newRow("attachmentRemoved") << 10 << u"attachment_removed"_qs;
    }
    void activityKinds()
    {
        QFETCH(int, index);
        QFETCH(QString, raw);
        // Eleven cases match the rows numbered 0 to 10, so a new kind cannot be added without this
        // slot failing.
        QCOMPARE(allCases<TaskActivityKind>.size(), size_t(11));
        const TaskActivityKind kind = allCases<TaskActivityKind>[size_t(index)];
        QCOMPARE(int(kind), index); // declared order
        QCOMPARE(toRawValue(kind), raw);
        QCOMPARE(id(kind), raw);
        QCOMPARE(fromRawValue<TaskActivityKind>(raw), std::optional(kind));
        // The case name is not a raw value.
        QCOMPARE(fromRawValue<TaskActivityKind>(QString::fromLatin1(QTest::currentDataTag())), std::nullopt);
    }

    // Near misses that must not be accepted as raw values: another case style, a display title or
    // a stray blank. Since lookup has to be exact, no trimming or case folding may be added to it.
    void rawValuesAreExact_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        // Status raw values are in camel case while activity kinds are in snake case, so
        // in_progress must be refused although task_created is valid for the other enum.
        QTest::newRow("status snake case") << u"status"_qs << u"in_progress"_qs;
        QTest::newRow("status lower case") << u"status"_qs << u"inprogress"_qs;
        QTest::newRow("status capitalised") << u"status"_qs << u"InProgress"_qs;
        QTest::newRow("status title") << u"status"_qs << u"To Do"_qs;
        QTest::newRow("status blank") << u"status"_qs << u" done"_qs;
        QTest::newRow("priority title") << u"priority"_qs << u"Urgent"_qs;
        QTest::newRow("priority upper case") << u"priority"_qs << u"LOW"_qs;
        QTest::newRow("activity upper case") << u"activity"_qs << u"TASK_STATUS_CHANGED"_qs;
        QTest::newRow("activity trailing blank") << u"activity"_qs << u"task_created "_qs;
        QTest::newRow("empty") << u"activity"_qs << QString();
    }
    void rawValuesAreExact()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        // The type column picks the enum. Any text other than status or priority ends up with the
        // activity kinds, so a misspelt type would test the wrong enum without an error.
        if (type == u"status")
            QCOMPARE(fromRawValue<TaskStatus>(text), std::nullopt);
        else if (type == u"priority")
            QCOMPARE(fromRawValue<TaskPriority>(text), std::nullopt);
        else
            QCOMPARE(fromRawValue<TaskActivityKind>(text), std::nullopt);
    }

    void everyFieldTakesPartInEquality()
    {
        // Every replacement must differ from what task() holds. For example, status goes from
        // inProgress to review, and updatedAt moves by a single microsecond. The subtask entries
        // reach into the list, so equality has to cover order, length and the contents of the
        // elements.
        verifyEachFieldTakesPartInEquality<Task>(task(),
            {
                { "id",
                    [](Task &v) {
                        // The id is read through an accessor, so the change is made by building a
                        // whole new Task that copies the other values from v. The right side is
                        // complete before the assignment, which makes reading v there fine. A new
                        // constructor parameter must be passed on here too, or the copy would
                        // differ in more than the id.
                        v = Task(userU, v.workspaceID(), v.projectID, v.createdByID, v.title, v.detail, v.status,
                            v.priority, v.assigneeID, v.dueDate, v.attachmentCount, v.updatedAt, v.sourceConversationID,
                            v.sourceMessageID, v.subtasks);
                    } },
                { "workspaceID",
                    [](Task &v) {
                        v = Task(v.id(), userU, v.projectID, v.createdByID, v.title, v.detail, v.status, v.priority,
                            v.assigneeID, v.dueDate, v.attachmentCount, v.updatedAt, v.sourceConversationID,
                            v.sourceMessageID, v.subtasks);
                    } },
                { "projectID", [](Task &v) { v.projectID = workspaceW; } },
                { "createdByID", [](Task &v) { v.createdByID.reset(); } },
                { "title", [](Task &v) { v.title = u"Fix Login"_qs; } },
                { "detail", [](Task &v) { v.detail.clear(); } },
                { "status", [](Task &v) { v.status = TaskStatus::review; } },
                { "priority", [](Task &v) { v.priority = TaskPriority::high; } },
                { "assigneeID", [](Task &v) { v.assigneeID = userU; } },
                { "dueDate", [](Task &v) { v.dueDate.reset(); } },
                { "attachmentCount", [](Task &v) { v.attachmentCount = 2; } },
                { "updatedAt", [](Task &v) { v.updatedAt += 1us; } },
                { "sourceConversationID", [](Task &v) { v.sourceConversationID.reset(); } },
                { "sourceMessageID", [](Task &v) { v.sourceMessageID = conversationC; } },
                { "subtasks order",
                    [](Task &v) {
                        // Swaps the two subtasks while keeping their contents. Both are copied
                        // into the new list before the old one is replaced.
                        v.subtasks = { v.subtasks[1], v.subtasks[0] };
                    } },
                { "subtask ticked", [](Task &v) { v.subtasks[1].isDone = true; } },
                { "subtask title", [](Task &v) { v.subtasks[0].title = u"reproduce"_qs; } },
                { "subtasks dropped", [](Task &v) { v.subtasks.removeLast(); } },
            });
        // The two ids of a draft are plain members, unlike those of a Task, so they are assigned
        // directly and nothing has to be rebuilt.
        verifyEachFieldTakesPartInEquality<TaskDraft>(draft(),
            {
                { "workspaceID", [](TaskDraft &v) { v.workspaceID = projectP; } },
                { "projectID", [](TaskDraft &v) { v.projectID = workspaceW; } },
                { "title", [](TaskDraft &v) { v.title.clear(); } },
                { "detail", [](TaskDraft &v) { v.detail.clear(); } },
                { "assigneeID", [](TaskDraft &v) { v.assigneeID.reset(); } },
                { "dueDate", [](TaskDraft &v) { v.dueDate = t0 + 1us; } },
                { "priority", [](TaskDraft &v) { v.priority = TaskPriority::medium; } },
                { "status", [](TaskDraft &v) { v.status = TaskStatus::done; } },
                { "subtasks", [](TaskDraft &v) { v.subtasks.clear(); } },
                { "sourceConversationID", [](TaskDraft &v) { v.sourceConversationID.reset(); } },
                { "sourceMessageID", [](TaskDraft &v) { v.sourceMessageID.reset(); } },
            });
        const Project project(projectP, workspaceW, u"Launch"_qs, u"Ship v1"_qs, u"ocean"_qs);
        // The id and workspaceID are replaced by rebuilding the project around them, and the
        // remaining members are assigned. Changing Launch to launch also requires the comparison
        // of names to be case-sensitive.
        verifyEachFieldTakesPartInEquality<Project>(project,
            {
                { "id", [](Project &v) { v = Project(taskT, v.workspaceID(), v.name, v.summary, v.paletteKey); } },
                { "workspaceID", [](Project &v) { v = Project(v.id(), taskT, v.name, v.summary, v.paletteKey); } },
                { "name", [](Project &v) { v.name = u"launch"_qs; } },
                { "summary", [](Project &v) { v.summary.clear(); } },
                { "paletteKey", [](Project &v) { v.paletteKey = u"forest"_qs; } },
            });
        verifyEachFieldTakesPartInEquality<ProjectDraft>(ProjectDraft(u"Launch"_qs, u"Ship"_qs, u"ocean"_qs),
            {
                { "name", [](ProjectDraft &v) { v.name.clear(); } },
                { "summary", [](ProjectDraft &v) { v.summary.clear(); } },
                { "paletteKey", [](ProjectDraft &v) { v.paletteKey.clear(); } },
            });
        // Three ids are fixed at construction here, taskID being the third. The byteSize
        // replacement of -1 merely has to differ from 4096; it is not checked as a size.
        verifyEachFieldTakesPartInEquality<TaskAttachment>(taskAttachment(),
            {
                { "id",
                    [](TaskAttachment &v) {
                        // userU serves as the replacement because it matches none of the
                        // attachment's three fixed ids. It does equal uploadedByID, which does not
                        // matter, since that field is compared separately.
                        v = TaskAttachment(userU, v.workspaceID(), v.taskID(), v.kind, v.name, v.caption, v.byteSize,
                            v.storageBucket, v.storageObjectPath, v.mimeType, v.uploadedByID, v.createdAt);
                    } },
                { "workspaceID",
                    [](TaskAttachment &v) {
                        v = TaskAttachment(v.id(), userU, v.taskID(), v.kind, v.name, v.caption, v.byteSize,
                            v.storageBucket, v.storageObjectPath, v.mimeType, v.uploadedByID, v.createdAt);
                    } },
                { "taskID",
                    [](TaskAttachment &v) {
                        v = TaskAttachment(v.id(), v.workspaceID(), userU, v.kind, v.name, v.caption, v.byteSize,
                            v.storageBucket, v.storageObjectPath, v.mimeType, v.uploadedByID, v.createdAt);
                    } },
                { "kind", [](TaskAttachment &v) { v.kind = AttachmentKind::document; } },
                { "name", [](TaskAttachment &v) { v.name = u"trace.jpg"_qs; } },
                { "caption", [](TaskAttachment &v) { v.caption.clear(); } },
                { "byteSize", [](TaskAttachment &v) { v.byteSize = -1; } },
                { "storageBucket", [](TaskAttachment &v) { v.storageBucket = QString(); } },
                { "storageObjectPath", [](TaskAttachment &v) { v.storageObjectPath.reset(); } },
                { "mimeType", [](TaskAttachment &v) { v.mimeType = u"image/jpeg"_qs; } },
                { "uploadedByID", [](TaskAttachment &v) { v.uploadedByID.reset(); } },
                { "createdAt", [](TaskAttachment &v) { v.createdAt = t0 - 1us; } },
            });
        // Both directions of an optional occur here: the subtask fields go from set to something
        // else, while attachmentID and attachmentName go from absent to set. attachmentA is a real
        // change for attachmentID even though the entry's id has the same value.
        verifyEachFieldTakesPartInEquality<TaskActivityEntry>(entry(),
            {
                { "id",
                    [](TaskActivityEntry &v) {
                        v = TaskActivityEntry(userU, v.workspaceID(), v.taskID(), v.actorID, v.kind, v.subtaskID,
                            v.subtaskTitle, v.attachmentID, v.attachmentName, v.createdAt);
                    } },
                { "workspaceID",
                    [](TaskActivityEntry &v) {
                        v = TaskActivityEntry(v.id(), userU, v.taskID(), v.actorID, v.kind, v.subtaskID, v.subtaskTitle,
                            v.attachmentID, v.attachmentName, v.createdAt);
                    } },
                { "taskID",
                    [](TaskActivityEntry &v) {
                        v = TaskActivityEntry(v.id(), v.workspaceID(), userU, v.actorID, v.kind, v.subtaskID,
                            v.subtaskTitle, v.attachmentID, v.attachmentName, v.createdAt);
                    } },
                { "actorID", [](TaskActivityEntry &v) { v.actorID.reset(); } },
                { "kind", [](TaskActivityEntry &v) { v.kind = TaskActivityKind::subtaskReopened; } },
                { "subtaskID", [](TaskActivityEntry &v) { v.subtaskID.reset(); } },
                { "subtaskTitle", [](TaskActivityEntry &v) { v.subtaskTitle = QString(); } },
                { "attachmentID", [](TaskActivityEntry &v) { v.attachmentID = attachmentA; } },
                { "attachmentName", [](TaskActivityEntry &v) { v.attachmentName = u"x"_qs; } },
                { "createdAt", [](TaskActivityEntry &v) { v.createdAt += 1s; } },
            });
    }

    // Two tasks with one id are still different values when another field differs. Code that looks
    // for a task by identity must therefore compare id(), since == and QSet lookups take in the
    // whole content.
    void identityIsNotEquality()
    {
        Task a = task();
        Task b = task();
        b.status = TaskStatus::done;
        QCOMPARE(a.id(), b.id());
        QVERIFY(a != b);
        // The set keeps both versions of the task, so putting an updated task into a QSet does not
        // replace the older one.
        QCOMPARE(QSet<Task>({ a, b }).size(), 2);
        b.status = a.status;
        QCOMPARE(a, b);
        // Values that compare equal must hash equally, or QSet and QHash could miss one of them.
        // The hash of differing tasks is left unchecked because collisions are allowed.
        QCOMPARE(qHash(a), qHash(b));
    }

    // Text inside the values is compared by canonical equivalence and not unit by unit, even in a
    // subtask's title nested in a task.
    void canonicallyEquivalentTextIsEqual()
    {
        Task a = task();
        Task b = task();
        a.subtasks[0].title = cafePrecomposed;
        b.subtasks[0].title = cafeDecomposed;
        QCOMPARE(a, b);
        // The hash has to follow the same rule as equality. Hashing the raw units would give the
        // 4-unit and 5-unit spellings different results while == calls them equal.
        QCOMPARE(qHash(a), qHash(b));
        // Here two QStrings are compared directly, which is exact. It shows that the stored title
        // keeps its decomposed spelling and that comparing or hashing has not normalised it.
        QCOMPARE(b.subtasks[0].title, cafeDecomposed);

        TaskActivityEntry e = entry();
        TaskActivityEntry f = entry();
        // Repeats the check on a field that entry() leaves absent, so that optional text follows
        // the same rule as plain text.
        e.attachmentName = cafePrecomposed;
        f.attachmentName = cafeDecomposed;
        QCOMPARE(e, f);
        QCOMPARE(qHash(e), qHash(f));
    }

    void taskEvents()
    {
        Task changed = task();
        changed.title = u"Fix logout"_qs;
        // The checks below address this list by position: index 0 is an upsert and index 2 a
        // removal. New events belong at the end.
        const QList<TaskEvent> distinct {
            TaskEvent::taskUpserted(task()),
            TaskEvent::taskUpserted(changed),
            TaskEvent::taskRemoved(taskT), // the id of the upserted task: still a different event
            TaskEvent::taskRemoved(projectP),
        };
        // Goes through all 16 ordered pairs and expects equality just for the 4 on the diagonal.
        // This covers a value against itself and both directions of each unequal pair.
        for (qsizetype i = 0; i < distinct.size(); ++i) {
            for (qsizetype j = 0; j < distinct.size(); ++j)
                QCOMPARE(distinct[i] == distinct[j], i == j);
        }
        QCOMPARE(TaskEvent::taskRemoved(taskT), TaskEvent::taskRemoved(taskT));
        // The two tasks are built separately, so the hash has to come from the content and not
        // from a shared object.
        QCOMPARE(qHash(TaskEvent::taskUpserted(task())), qHash(TaskEvent::taskUpserted(task())));
        QCOMPARE(QSet<TaskEvent>(distinct.cbegin(), distinct.cend()).size(), distinct.size());

        QCOMPARE(distinct[0].kind(), TaskEvent::Kind::taskUpserted);
        QCOMPARE(distinct[0].task(), task());
        QCOMPARE(distinct[2].kind(), TaskEvent::Kind::taskRemoved);
        QCOMPARE(distinct[2].taskID(), taskT);
        // Each accessor fits one kind of event, and asking for the other payload throws. Callers
        // must check kind() first. The void cast discards the unused result.
        QVERIFY_THROWS_EXCEPTION(std::bad_variant_access, (void)distinct[0].taskID());
        QVERIFY_THROWS_EXCEPTION(std::bad_variant_access, (void)distinct[2].task());
    }

    // Changing an ordinary field leaves the fixed ids alone: a task moved to another project keeps
    // its id and its workspace.
    void fixedFieldsStayWhenOthersChange()
    {
        Task moved = task();
        moved.projectID = *parseUUID(u"99999999-8888-4777-8666-555555555555");
        QCOMPARE(moved.id(), taskT);
        QCOMPARE(moved.workspaceID(), workspaceW);
        QCOMPARE(taskAttachment().taskID(), taskT);
        QCOMPARE(entry().taskID(), taskT);
        QCOMPARE(entry().workspaceID(), workspaceW);
    }

    // Handwritten JSON with the exact keys; decoding and encoding again gives the same object.
    void jsonForm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        // paletteKey holds arbitrary text and must come back unchanged, so decoding may not limit
        // it to known palettes.
        QTest::newRow("Project") << u"Project"_qs << QByteArray(R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","name":"","summary":"s","paletteKey":"any text"})");
        QTest::newRow("ProjectDraft") << u"ProjectDraft"_qs
                                      << QByteArray(R"({"name":"n","summary":"","paletteKey":"ocean"})");
        QTest::newRow("TaskSubtask") << u"TaskSubtask"_qs << QByteArray(R"({"id":"11111111-2222-4333-8444-555555555555",
            "title":"Reproduce","isDone":true})");
        // The subtask whose id starts with 6666 stands before the one starting with 1111, so
        // sorting by id would show up. dueDate is the same number that t0 is built from.
        QTest::newRow("Task") << u"Task"_qs << QByteArray(R"({"id":"DEADBEEF-0000-4000-8000-00000000CAFE",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","projectID":"3F2504E0-4F89-41D3-9A0C-0305E82C3301",
            "createdByID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65","title":"Fix login","detail":"d","status":"inProgress",
            "priority":"urgent","assigneeID":"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D","dueDate":1718000000123456,
            "attachmentCount":2,"updatedAt":1718000000000000,"sourceConversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "sourceMessageID":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B",
            "subtasks":[{"id":"66666666-7777-4888-9999-AAAAAAAAAAAA","title":"b","isDone":false},
                        {"id":"11111111-2222-4333-8444-555555555555","title":"a","isDone":true}]})");
        // Leaves out the five optional keys altogether. Since the result must equal the input, the
        // encoder may not add them back as null. The empty subtasks array has to stay, because
        // that key is required.
        QTest::newRow("Task without optionals")
            << u"Task"_qs << QByteArray(R"({"id":"DEADBEEF-0000-4000-8000-00000000CAFE",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","projectID":"3F2504E0-4F89-41D3-9A0C-0305E82C3301",
            "title":"","detail":"","status":"todo","priority":"low","attachmentCount":0,"updatedAt":0,"subtasks":[]})");
        QTest::newRow("TaskDraft") << u"TaskDraft"_qs
                                   << QByteArray(R"({"workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17",
            "projectID":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","title":"t","detail":"","assigneeID":"A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
            "dueDate":5,"priority":"medium","status":"done","subtasks":[],"sourceConversationID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
            "sourceMessageID":"5B1D4E2A-9C3F-4D6E-8A7B-1C2D3E4F5A6B"})");
        QTest::newRow("TaskDraft without optionals")
            << u"TaskDraft"_qs << QByteArray(R"({"workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17",
            "projectID":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","title":"t","detail":"","priority":"high","status":"review",
            "subtasks":[{"id":"11111111-2222-4333-8444-555555555555","title":"","isDone":false}]})");
        // A storageBucket of one blank must not be trimmed or treated as absent, and a createdAt
        // of -1 must be accepted as a negative time.
        QTest::newRow("TaskAttachment") << u"TaskAttachment"_qs
                                        << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","taskID":"DEADBEEF-0000-4000-8000-00000000CAFE",
            "kind":"document","name":"spec.pdf","caption":"","byteSize":123,"storageBucket":" ","storageObjectPath":"p",
            "mimeType":"application/pdf","uploadedByID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65","createdAt":-1})");
        QTest::newRow("TaskAttachment without optionals")
            << u"TaskAttachment"_qs << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","taskID":"DEADBEEF-0000-4000-8000-00000000CAFE",
            "kind":"image","name":"a.png","caption":"c","byteSize":0})");
        QTest::newRow("TaskActivityEntry")
            << u"TaskActivityEntry"_qs << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","taskID":"DEADBEEF-0000-4000-8000-00000000CAFE",
            "actorID":"0F6E2B19-58C3-4D7A-9E21-B4C8D07A3F65","kind":"attachment_removed",
            "subtaskID":"11111111-2222-4333-8444-555555555555","subtaskTitle":"s",
            "attachmentID":"C0FFEE00-1234-4ABC-9DEF-0123456789AB","attachmentName":"a.png","createdAt":1718000000123456})");
        // The kind names a removed subtask, yet subtaskID, subtaskTitle and actorID are all
        // missing. Decoding must accept this, so the kind does not make the matching detail fields
        // mandatory.
        QTest::newRow("subtask removed without its title")
            << u"TaskActivityEntry"_qs << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-9DEF-0123456789AB",
            "workspaceID":"7D3A1C52-90B4-4E8F-A6C1-2B5D0E9F4A17","taskID":"DEADBEEF-0000-4000-8000-00000000CAFE",
            "kind":"subtask_removed","createdAt":0})");
    }
    // The type column selects the template instance, as a type cannot be fetched from a row at run
    // time. A type added to the rows needs its own branch, or the slot stops at the QFAIL.
    void jsonForm()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        const Json object = parseJson(json);
        Json written;
        if (type == u"Project")
            written = reencode<Project>(object);
        else if (type == u"ProjectDraft")
            written = reencode<ProjectDraft>(object);
        else if (type == u"TaskSubtask")
            written = reencode<TaskSubtask>(object);
        else if (type == u"Task")
            written = reencode<Task>(object);
        else if (type == u"TaskDraft")
            written = reencode<TaskDraft>(object);
        else if (type == u"TaskAttachment")
            written = reencode<TaskAttachment>(object);
        else if (type == u"TaskActivityEntry")
            written = reencode<TaskActivityEntry>(object);
        else
            QFAIL("unknown type");
        // Both sides are dumped from parsed JSON, so line breaks and indentation in the
        // handwritten text have no effect. Converting to QString lets a failure print both texts.
        QCOMPARE(QString::fromStdString(written.dump()), QString::fromStdString(object.dump()));
    }

    void valuesRoundTrip()
    {
        QCOMPARE(roundTrip(task()), task());
        QCOMPARE(roundTrip(bareTask()), bareTask());
        QCOMPARE(roundTrip(draft()), draft());
        QCOMPARE(roundTrip(taskAttachment()), taskAttachment());
        // Stops after byteSize, so the storage, uploader and creation fields take their absent
        // defaults.
        const TaskAttachment bare(attachmentA, workspaceW, taskT, AttachmentKind::document, u"a"_qs, QString(), 0);
        QCOMPARE(roundTrip(bare), bare);
        QCOMPARE(roundTrip(entry()), entry());
        const Project project(projectP, workspaceW, cafeDecomposed, QString(), u"ocean"_qs);
        QCOMPARE(roundTrip(project), project);
        // The comparison of whole projects above would also pass if the name had been turned into
        // the precomposed form, because equality treats both spellings alike. This direct QString
        // comparison catches such a change.
        QCOMPARE(roundTrip(project).name, cafeDecomposed);
        QCOMPARE(roundTrip(ProjectDraft(u"n"_qs, u"s"_qs, u"p"_qs)), ProjectDraft(u"n"_qs, u"s"_qs, u"p"_qs));
    }

    void absentOptionalsAreLeftOut()
    {
        const Json written = toJson(bareTask());
        // An absent optional means a missing key, not a key holding null, although the decoder
        // accepts null as well.
        for (const char *key : { "createdByID", "assigneeID", "dueDate", "sourceConversationID", "sourceMessageID" })
            QVERIFY2(!written.contains(key), key);
        // An empty list is written as [] and not left out like an optional. Dropping it would
        // break reading, since a task without the subtasks key is a decoding error.
        QVERIFY(written.at("subtasks").is_array() && written.at("subtasks").empty());
        // dump() returns JSON text, so the expected string includes the quotation marks.
        QCOMPARE(written.at("status").dump(), std::string(R"("todo")"));

        const Json inProgress = toJson(task());
        QCOMPARE(inProgress.at("status").dump(), std::string(R"("inProgress")"));
        QCOMPARE(inProgress.at("priority").dump(), std::string(R"("urgent")"));

        const TaskAttachment bare(attachmentA, workspaceW, taskT, AttachmentKind::image, u"a"_qs, QString(), 0);
        const Json attachmentJson = toJson(bare);
        // hasPersistedStorage is not among the stored fields of an attachment; it is listed to
        // make sure it never slips into the JSON.
        for (const char *key :
            { "storageBucket", "storageObjectPath", "mimeType", "uploadedByID", "createdAt", "hasPersistedStorage" })
            QVERIFY2(!attachmentJson.contains(key), key);

        const Json entryJson = toJson(entry());
        QCOMPARE(entryJson.at("kind").dump(), std::string(R"("subtask_removed")"));
        QVERIFY(!entryJson.contains("attachmentID") && !entryJson.contains("attachmentName"));
    }

    void decodingFailures_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("replacement"); // JSON text; empty: remove the key
        QTest::addColumn<DecodingError::Kind>("kind");
        // The steps from the root to the failing value. An array element counts as a step of its
        // own, written as "Index 0" for the first one.
        QTest::addColumn<QStringList>("path");
        using K = DecodingError::Kind;
        // A missing list must be an error and must not be read as an empty one, for tasks and
        // drafts alike.
        QTest::newRow("task without subtasks")
            << u"Task"_qs << u"subtasks"_qs << QByteArray() << K::KeyNotFound << QStringList { u"subtasks"_qs };
        QTest::newRow("draft without subtasks")
            << u"TaskDraft"_qs << u"subtasks"_qs << QByteArray() << K::KeyNotFound << QStringList { u"subtasks"_qs };
        // The key exists but holds null, which is reported as ValueNotFound. Removing the key, as
        // in the rows above, gives KeyNotFound.
        QTest::newRow("subtasks null") << u"Task"_qs << u"subtasks"_qs << QByteArray("null") << K::ValueNotFound
                                       << QStringList { u"subtasks"_qs };
        // The value is a string as required but matches no status, hence DataCorrupted. The row
        // with the number 1 fails earlier, on the JSON type, and gives TypeMismatch.
        QTest::newRow("status in snake case") << u"Task"_qs << u"status"_qs << QByteArray(R"("in_progress")")
                                              << K::DataCorrupted << QStringList { u"status"_qs };
        QTest::newRow("status in lower case") << u"Task"_qs << u"status"_qs << QByteArray(R"("inprogress")")
                                              << K::DataCorrupted << QStringList { u"status"_qs };
        QTest::newRow("status as number")
            << u"Task"_qs << u"status"_qs << QByteArray("1") << K::TypeMismatch << QStringList { u"status"_qs };
        QTest::newRow("priority as title") << u"Task"_qs << u"priority"_qs << QByteArray(R"("Urgent")")
                                           << K::DataCorrupted << QStringList { u"priority"_qs };
        QTest::newRow("draft priority as title") << u"TaskDraft"_qs << u"priority"_qs << QByteArray(R"("Urgent")")
                                                 << K::DataCorrupted << QStringList { u"priority"_qs };
        // Replaces the whole array with one element whose isDone is the text "true", not a
        // boolean. The path must lead inside: subtasks, then Index 0, then isDone.
        QTest::newRow("subtask isDone as text")
            << u"Task"_qs << u"subtasks"_qs
            << QByteArray(R"([{"id":"11111111-2222-4333-8444-555555555555","title":"a","isDone":"true"}])")
            << K::TypeMismatch << QStringList { u"subtasks"_qs, u"Index 0"_qs, u"isDone"_qs };
        // For a missing key the path ends with that key, so id appears as the last step although
        // the element does not contain it.
        QTest::newRow("subtask without id")
            << u"Task"_qs << u"subtasks"_qs << QByteArray(R"([{"title":"a","isDone":true}])") << K::KeyNotFound
            << QStringList { u"subtasks"_qs, u"Index 0"_qs, u"id"_qs };
        QTest::newRow("task without updatedAt")
            << u"Task"_qs << u"updatedAt"_qs << QByteArray() << K::KeyNotFound << QStringList { u"updatedAt"_qs };
        QTest::newRow("activity kind as case name")
            << u"TaskActivityEntry"_qs << u"kind"_qs << QByteArray(R"("taskStatusChanged")") << K::DataCorrupted
            << QStringList { u"kind"_qs };
        QTest::newRow("activity kind upper case")
            << u"TaskActivityEntry"_qs << u"kind"_qs << QByteArray(R"("TASK_STATUS_CHANGED")") << K::DataCorrupted
            << QStringList { u"kind"_qs };
        QTest::newRow("entry without createdAt") << u"TaskActivityEntry"_qs << u"createdAt"_qs << QByteArray()
                                                 << K::KeyNotFound << QStringList { u"createdAt"_qs };
        // Eight hex digits are text but not a complete UUID, so the failure is DataCorrupted and
        // not a type mismatch.
        QTest::newRow("attachment taskID lower-case short")
            << u"TaskAttachment"_qs << u"taskID"_qs << QByteArray(R"("deadbeef")") << K::DataCorrupted
            << QStringList { u"taskID"_qs };
        QTest::newRow("attachment kind unknown") << u"TaskAttachment"_qs << u"kind"_qs << QByteArray(R"("video")")
                                                 << K::DataCorrupted << QStringList { u"kind"_qs };
        QTest::newRow("project without paletteKey")
            << u"Project"_qs << u"paletteKey"_qs << QByteArray() << K::KeyNotFound << QStringList { u"paletteKey"_qs };
    }
    // Starts from a valid encoded value and damages a single key, so the reported error can be
    // traced to that key alone.
    void decodingFailures()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QByteArray, replacement);
        QFETCH(DecodingError::Kind, kind);
        QFETCH(QStringList, path);
        Json object;
        if (type == u"Task")
            object = toJson(task());
        else if (type == u"TaskDraft")
            object = toJson(draft());
        else if (type == u"TaskActivityEntry")
            object = toJson(entry());
        else if (type == u"TaskAttachment")
            object = toJson(taskAttachment());
        else
            object = toJson(Project(projectP, workspaceW, u"n"_qs, u"s"_qs, u"p"_qs));
        const std::string name = key.toStdString();
        // The key must exist beforehand. Without this check a misspelt key would be added as an
        // extra entry, or its removal would do nothing, and the row would not test what it says.
        QVERIFY(object.contains(name));
        // Relies on the row's convention that empty text means removal. To test null, a row has to
        // pass the text null, which is then parsed into a JSON null.
        if (replacement.isEmpty())
            object.erase(name);
        else
            object[name] = parseJson(replacement);

        const auto error = decodingFailure([&] {
            // The branches must mirror those that built the object above. A type without a branch
            // is treated as Project in both places.
            if (type == u"Task")
                (void)fromJson<Task>(object);
            else if (type == u"TaskDraft")
                (void)fromJson<TaskDraft>(object);
            else if (type == u"TaskActivityEntry")
                (void)fromJson<TaskActivityEntry>(object);
            else if (type == u"TaskAttachment")
                (void)fromJson<TaskAttachment>(object);
            else
                (void)fromJson<Project>(object);
        });
        // Has to come before the two checks below, which dereference error. If decoding went
        // through, the slot ends here with a clear message.
        QVERIFY2(error, "decoding succeeded");
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->codingPath(), path);
    }

    // Null and a missing key mean the same for an optional when reading. This differs from the
    // required subtasks, where null is an error.
    void nullOptionalsReadAsAbsent()
    {
        // Starts from the full sample, in which all five optionals hold values, so an absent
        // result can come only from the nulls written over them.
        Json object = toJson(task());
        for (const char *key : { "createdByID", "assigneeID", "dueDate", "sourceConversationID", "sourceMessageID" })
            object[key] = nullptr;
        const Task read = fromJson<Task>(object);
        QCOMPARE(read.createdByID, std::nullopt);
        QCOMPARE(read.assigneeID, std::nullopt);
        QCOMPARE(read.dueDate, std::nullopt);
        QCOMPARE(read.sourceConversationID, std::nullopt);
        QCOMPARE(read.sourceMessageID, std::nullopt);
    }
};

KAVLO_TEST(TaskValuesTest)

} // namespace TaskValuesSuite
#include "TaskValuesTest.moc"
