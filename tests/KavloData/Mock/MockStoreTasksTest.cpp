/*
 * Exercises KavloMockStore's projects, tasks, attachments, activity log and task event stream with
 * Qt Test. taskWorld seeds a small world for a chosen standing of the current user, and a
 * ManualClock supplies the time, so expected timestamps can be worked out exactly. A typical test
 * takes a snapshot, runs one store call through outcome(), and compares the resulting text with
 * "ok" or with failure() of the expected error. It then checks the returned value, the new
 * snapshot and the events a recorder collected. Refused calls must leave the snapshot as it was,
 * so recorders and baselines have to be set up before the call under test.
 */
#include "KavloCore/Foundation/Uuid.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/PinnedLocale.h"

#include <QLocale>
#include <QTest>

#include <functional>
#include <limits>
#include <map>

namespace MockStoreTasksSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The first digit of the pair groups the fixed ids: 0 for users, a for workspaces, b for projects,
// c for tasks, with d, e and f used further down for subtasks, memberships and attachments. The
// tests use "99" as an id that nothing holds, so keep it out of the seed data.
const QUuid me = fixedID("01");
const QUuid ownerID = fixedID("02");
const QUuid adminID = fixedID("03");
const QUuid memberID = fixedID("04");

const QUuid workspaceID = fixedID("a1");
const QUuid otherWorkspaceID = fixedID("a2");

const QUuid designProject = fixedID("b1");
const QUuid launchProject = fixedID("b2");
const QUuid spareProject = fixedID("b3"); // holds no task
const QUuid otherProject = fixedID("b4");

const QUuid myTask = fixedID("c1"); // created by the current user
const QUuid theirTask = fixedID("c2"); // created by the owner
const QUuid orphanTask = fixedID("c3"); // no creator
const QUuid otherWorkspaceTask = fixedID("c4");

// The current user's standing in the workspace under test.
enum class Standing { owner, admin, member, nonMember, archived };

Task makeTask(QUuid id, QUuid workspace, QUuid project, std::optional<QUuid> creator, const QString &title,
    Timestamp updatedAt, std::optional<Timestamp> dueDate = std::nullopt)
{
    // The bare nullopt before the due date is the assignee, the 0 is the attachment count, and the
    // two nullopts after the update time are the source conversation and source message.
    return Task(id, workspace, project, creator, title, QStringLiteral("Details of ") + title, TaskStatus::todo,
        TaskPriority::medium, std::nullopt, dueDate, 0, updatedAt, std::nullopt, std::nullopt,
        { TaskSubtask(fixedID("d1"), QStringLiteral("First step"), false) });
}

// One workspace with owner, admin and member besides the current user, three projects (one without
// tasks) and three tasks; and a second workspace where the current user is a plain member.
KavloMockStore::Contents taskWorld(Standing standing, Timestamp start)
{
    // The contents are plain data, so a test can still edit them before handing them to a store.
    // Several tests below do that to seed their own lists.
    KavloMockStore::Contents contents;
    contents.currentUserID = me;
    // Spelling out std::pair once is enough: the element type is deduced from that first entry,
    // and the braced ones after it convert to it.
    for (const auto &[id, name] :
        { std::pair { me, "Maya" }, { ownerID, "Olav" }, { adminID, "Ada" }, { memberID, "Mo" } })
        contents.users.insert(id, person(id, QString::fromLatin1(name)));
    // The archive time lies a day before the start, so the workspace is already archived when the
    // store is created. In the other standings it stays empty.
    contents.workspaces = {
        Workspace(workspaceID, QStringLiteral("Studio"), QStringLiteral("studio"), QString(), QString(),
            standing == Standing::archived ? std::optional(start - 24h) : std::nullopt),
        Workspace(otherWorkspaceID, QStringLiteral("Other"), QStringLiteral("other"), QString(), QString()),
    };
    // The current user's membership of the second workspace does not depend on the standing. Tests
    // can therefore listen to that workspace even as a non-member of the first one. Their row for
    // the first workspace, e4, is added below when there is a role.
    contents.memberships = {
        WorkspaceMembership(fixedID("e1"), workspaceID, ownerID, WorkspaceRole::owner),
        WorkspaceMembership(fixedID("e2"), workspaceID, adminID, WorkspaceRole::admin),
        WorkspaceMembership(fixedID("e3"), workspaceID, memberID, WorkspaceRole::member),
        WorkspaceMembership(fixedID("e5"), otherWorkspaceID, me, WorkspaceRole::member),
    };
    // An archived workspace still gives the current user the owner role, so a refusal there comes
    // from the archive time and not from a missing or weak role. A non-member maps to no role at
    // all.
    const std::optional<WorkspaceRole> role = standing == Standing::owner || standing == Standing::archived
        ? std::optional(WorkspaceRole::owner)
        : standing == Standing::admin  ? std::optional(WorkspaceRole::admin)
        : standing == Standing::member ? std::optional(WorkspaceRole::member)
                                       : std::nullopt;
    // Without a role no membership row exists, which is what makes the user an outsider.
    if (role)
        contents.memberships.append(WorkspaceMembership(fixedID("e4"), workspaceID, me, *role));

    // The order and the contents matter to other tests. Design comes first, which
    // updateProjectNaming relies on, and its palette key is "rose" so that a fall-back to "ocean"
    // is visible. Spare holds no task, so deleting it is not held up by the rule about remaining
    // tasks.
    contents.projectsByWorkspace.insert(workspaceID,
        { Project(designProject, workspaceID, QStringLiteral("Design"), QStringLiteral("Look"), QStringLiteral("rose")),
            Project(launchProject, workspaceID, QStringLiteral("Launch"), QString(), QStringLiteral("ocean")),
            Project(spareProject, workspaceID, QStringLiteral("Spare"), QString(), QStringLiteral("ocean")) });
    contents.projectsByWorkspace.insert(otherWorkspaceID,
        { Project(otherProject, otherWorkspaceID, QStringLiteral("Elsewhere"), QString(), QStringLiteral("ocean")) });
    // theirTask must stay at index 1, because updateLogsAtMostOneEntry reaches it by position.
    // Design holds two tasks and Launch one, whose missing creator serves the delete rules.
    contents.tasksByWorkspace.insert(workspaceID,
        { makeTask(myTask, workspaceID, designProject, me, QStringLiteral("Sketch"), start - 3h),
            makeTask(theirTask, workspaceID, designProject, ownerID, QStringLiteral("Review"), start - 2h),
            makeTask(orphanTask, workspaceID, launchProject, std::nullopt, QStringLiteral("Ship"), start - 1h) });
    // The current user created this task, so when a delete through the first workspace is refused,
    // the reason is the workspace it was looked up in and not its creator.
    contents.tasksByWorkspace.insert(otherWorkspaceID,
        { makeTask(otherWorkspaceTask, otherWorkspaceID, otherProject, me, QStringLiteral("Far"), start - 1h) });
    // Seeds an empty attachment list and an empty log for each task, in keeping with the
    // attachment count of 0 that makeTask sets.
    for (const QUuid &task : { myTask, theirTask, orphanTask, otherWorkspaceTask }) {
        contents.taskAttachmentsByTaskID.insert(task, {});
        contents.taskActivityByTaskID.insert(task, {});
    }
    return contents;
}

// Bundles a store with the clock that drives it and the moment the clock started. Tests advance
// the clock and state the expected times as an offset from start.
struct World {
    explicit World(Standing standing = Standing::owner)
        : clock(std::make_shared<ManualClock>())
        , start(clock->now())
        , store(std::make_shared<KavloMockStore>(clock, taskWorld(standing, start)))
    {
    }

    // Reads the raw snapshot instead of calling tasks(), so it also works for standings that the
    // store turns away. The result is a copy: changing it does not touch the store. An id that is
    // not in the given workspace's list yields nullopt.
    [[nodiscard]] std::optional<Task> storedTask(QUuid workspace, QUuid id) const
    {
        for (const Task &task : store->snapshot().tasksByWorkspace.value(workspace)) {
            if (task.id() == id)
                return task;
        }
        return std::nullopt;
    }
    // Returns the log in stored order, oldest first when entries come from calls made one after
    // another. taskActivityEntries() instead sorts newest first, so an index into one does not fit
    // the other.
    [[nodiscard]] QList<TaskActivityEntry> activity(QUuid task) const
    {
        return store->snapshot().taskActivityByTaskID.value(task);
    }

    // Members are initialised in the order they are declared: start reads the clock, and the store
    // is built from both. Moving the store or start above the clock would use members before they
    // are set up.
    std::shared_ptr<ManualClock> clock;
    Timestamp start;
    std::shared_ptr<KavloMockStore> store;
};

// Leaves uploader and creation time empty by default, so that a test can see what the store fills
// in for them.
TaskAttachment attachmentFor(QUuid id, std::optional<QUuid> uploader = std::nullopt,
    std::optional<Timestamp> createdAt = std::nullopt, qint64 byteSize = 2048)
{
    // Workspace and task deliberately name somewhere else: the store files it under its arguments.
    return TaskAttachment(id, fixedID("ff"), fixedID("fe"), AttachmentKind::document, QStringLiteral("brief.pdf"),
        QStringLiteral("The brief"), byteSize, QStringLiteral("task-files"), QStringLiteral("studio/brief.pdf"),
        QStringLiteral("application/pdf"), uploader, createdAt);
}

// Reduces tasks to their titles in list order, so a sorting test fails with readable text.
QStringList titles(const QList<Task> &tasks)
{
    QStringList result;
    for (const Task &task : tasks)
        result.append(task.title);
    return result;
}

QStringList names(const QList<Project> &projects)
{
    QStringList result;
    for (const Project &project : projects)
        result.append(project.name);
    return result;
}

// Works for any list whose elements have an id() and keeps the list's order, which makes it usable
// for projects, attachments and activity entries alike.
QList<QUuid> ids(const auto &values)
{
    QList<QUuid> result;
    for (const auto &value : values)
        result.append(value.id());
    return result;
}

} // namespace

} // namespace MockStoreTasksSuite

// Q_DECLARE_METATYPE has to stand outside any namespace, which is why the suite's namespace closes
// before it and opens again afterwards. The three types are used as columns of test data and
// travel through QVariant-style storage to QFETCH.
Q_DECLARE_METATYPE(MockStoreTasksSuite::Standing)
Q_DECLARE_METATYPE(std::function<void(kavlo::Task &)>)
Q_DECLARE_METATYPE(std::optional<kavlo::TaskActivityKind>)

namespace MockStoreTasksSuite {

// Qt Test runs each private slot as a test and takes the rows of a slot from the one with the same
// name plus _data. Each test builds its own store, so no test depends on what an earlier one left
// behind.
class MockStoreTasksTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- Who may do what ------------------------------------------------------------------------

    void accessAndRoleRules_data()
    {
        // This text is also the key into the map of operations in accessAndRoleRules, so a new or
        // renamed row needs the same spelling in both places.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Standing>("standing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("events"); // task events on success

        const QString ok = QStringLiteral("ok");
        const QString noWorkspace = failure(MockAccessError::workspaceAccessDenied());
        const QString notManager = failure(MockTaskRepositoryError::projectManagementPermissionDenied());
        const QString nameRequired = failure(MockTaskRepositoryError::projectNameRequired());
        const QString cannotDelete = failure(MockTaskRepositoryError::taskDeletePermissionDenied());

        // One row holds the expected result for the three standings with access. The two standings
        // without access share one result for all operations and are added in the loop: 15
        // operations times 5 standings give 75 test rows.
        struct Row {
            const char *operation;
            QString owner, admin, member;
            // Reads and project changes emit no task event; a successful change to a task emits
            // exactly one.
            int events;
        };
        const Row rows[] = {
            { "projects", ok, ok, ok, 0 },
            { "createProject", ok, ok, notManager, 0 },
            // The role is checked before the name.
            { "createProject blank", nameRequired, nameRequired, notManager, 0 },
            { "updateProject", ok, ok, notManager, 0 },
            { "updateProject blank", nameRequired, nameRequired, notManager, 0 },
            { "deleteProject", ok, ok, notManager, 0 },
            { "tasks", ok, ok, ok, 0 },
            { "createTask", ok, ok, ok, 1 },
            // Any member may change any task.
            { "update their task", ok, ok, ok, 1 },
            { "deleteTask mine", ok, ok, ok, 1 },
            { "deleteTask theirs", ok, ok, cannotDelete, 1 },
            { "deleteTask without creator", ok, ok, cannotDelete, 1 },
            { "taskAttachments", ok, ok, ok, 0 },
            { "persistTaskAttachment", ok, ok, ok, 1 },
            { "taskActivityEntries", ok, ok, ok, 0 },
        };
        for (const Row &row : rows) {
            // The event count is passed along for refused standings too. The test looks at it only
            // when the expected result is "ok", so "deleteTask theirs, member" carries a 1 that is
            // not used.
            const auto add = [&](const char *who, Standing standing, const QString &expected) {
                QTest::addRow("%s, %s", row.operation, who)
                    << QString::fromLatin1(row.operation) << standing << expected << row.events;
            };
            add("owner", Standing::owner, row.owner);
            add("admin", Standing::admin, row.admin);
            add("member", Standing::member, row.member);
            // Access is checked first, so an outsider and even the owner of an archived workspace
            // are turned away before any role or name rule.
            add("non-member", Standing::nonMember, noWorkspace);
            // This user holds the owner role, yet even "projects" is refused, which shows that
            // archiving closes reading as well as writing.
            add("owner of archived workspace", Standing::archived, noWorkspace);
        }
    }
    void accessAndRoleRules()
    {
        QFETCH(QString, operation);
        QFETCH(Standing, standing);
        QFETCH(QString, expected);
        QFETCH(int, events);

        World world(standing);
        KavloMockStore &store = *world.store;
        const bool canSubscribe = standing != Standing::nonMember && standing != Standing::archived;
        // Stays empty for the two standings without access to the workspace, and the checks below
        // skip it then. For the others it must subscribe before the operation runs, or the event
        // would be missed.
        std::optional<EventRecorder<TaskEvent>> here;
        if (canSubscribe)
            here.emplace(store.taskEvents(workspaceID));
        // The current user is a member of this second workspace in each standing, so the recorder
        // can always be set up. It catches events delivered to the wrong workspace.
        EventRecorder<TaskEvent> elsewhere(store.taskEvents(otherWorkspaceID));
        const auto before = store.snapshot();

        // Building the map runs nothing: the lambdas capture by reference, and one of them is
        // called per test row. They must not outlive this function, since they refer to its
        // locals.
        const std::map<QString, std::function<void()>> operations {
            { u"projects"_s, [&] { (void)store.projects(workspaceID); } },
            { u"createProject"_s,
                [&] { store.createProject(workspaceID, ProjectDraft(u"Research"_s, QString(), QString())); } },
            { u"createProject blank"_s,
                [&] { store.createProject(workspaceID, ProjectDraft(u" \n "_s, QString(), QString())); } },
            { u"updateProject"_s,
                [&] {
                    store.updateProject(designProject, workspaceID, ProjectDraft(u"Brand"_s, QString(), QString()));
                } },
            { u"updateProject blank"_s,
                [&] {
                    store.updateProject(designProject, workspaceID, ProjectDraft(QString(), QString(), QString()));
                } },
            { u"deleteProject"_s, [&] { store.deleteProject(spareProject, workspaceID); } },
            { u"tasks"_s, [&] { (void)store.tasks(workspaceID); } },
            { u"createTask"_s,
                [&] {
                    store.createTask(TaskDraft(workspaceID, designProject, u"New"_s, QString(), std::nullopt,
                        std::nullopt, TaskPriority::low, TaskStatus::todo, {}, std::nullopt, std::nullopt));
                } },
            { u"update their task"_s,
                [&] {
                    // The task is read from the snapshot, which needs no access. For an outsider
                    // it is therefore update() that is refused and not the look-up before it.
                    Task changed = *world.storedTask(workspaceID, theirTask);
                    // The title really changes, but the status and priority do not, so the call is
                    // an ordinary edit by someone who may not have created the task.
                    changed.title = u"Review again"_s;
                    store.update(changed);
                } },
            { u"deleteTask mine"_s, [&] { store.deleteTask(myTask, workspaceID); } },
            { u"deleteTask theirs"_s, [&] { store.deleteTask(theirTask, workspaceID); } },
            { u"deleteTask without creator"_s, [&] { store.deleteTask(orphanTask, workspaceID); } },
            { u"taskAttachments"_s, [&] { (void)store.taskAttachments(myTask, workspaceID); } },
            { u"persistTaskAttachment"_s,
                [&] { store.persistTaskAttachment(attachmentFor(fixedID("f1")), myTask, workspaceID); } },
            { u"taskActivityEntries"_s, [&] { (void)store.taskActivityEntries(myTask, workspaceID, 50); } },
        };
        // at() throws for an unknown key before outcome() is entered, so a row whose operation has
        // no entry in the map is not mistaken for a refusal by the store.
        QCOMPARE(outcome(operations.at(operation)), expected);

        if (expected != u"ok") {
            // A failed operation changes nothing and emits nothing.
            QVERIFY(sameContents(store.snapshot(), before));
            // Checks the stream as well as the contents, because an event sent before a later
            // check failed would leave the snapshot equal and still mislead listeners.
            if (here)
                QCOMPARE(here->events().size(), 0);
        } else if (here) {
            QCOMPARE(here->events().size(), events);
        }
        // Holds for success and failure alike, so it stands outside the branches.
        QCOMPARE(elsewhere.events().size(), 0);
    }

    // --- Projects -------------------------------------------------------------------------------

    void createProjectNaming_data()
    {
        QTest::addColumn<QString>("name");
        // The column has two meanings: a failure text for refused names, and otherwise the name as
        // it should be stored after trimming.
        QTest::addColumn<QString>("expected"); // the stored name, or the failure
        const QString duplicate = failure(MockTaskRepositoryError::projectNameDuplicate());
        const QString required = failure(MockTaskRepositoryError::projectNameRequired());

        QTest::newRow("empty") << QString() << required;
        // Tabs, line breaks and the Unicode line separator U+2028 all count as white space, so
        // nothing is left of this name after trimming.
        QTest::newRow("spaces, tabs and line breaks") << u" \t\r\n \u2028"_s << required;
        // The no-break space U+00A0 and the ideographic space U+3000 are trimmed too. A check for
        // ASCII blanks alone would accept this as a name.
        QTest::newRow("no-break spaces only") << u"\u00A0\u3000"_s << required;
        // Trimming comes before the comparison, and the comparison ignores case: "  design \n"
        // becomes "design" and collides with the seeded "Design".
        QTest::newRow("padded, other case of an existing name") << u"  design \n"_s << duplicate;
        QTest::newRow("all capitals of an existing name") << u"LAUNCH"_s << duplicate;
        QTest::newRow("padded with no-break spaces") << u"\u00A0Design\u00A0"_s << duplicate;
        // The comparison ignores letter case only: accents make a different name.
        QTest::newRow("accented variant") << u"Désign"_s << u"Désign"_s;
        // Only the ends are trimmed. The three spaces between the words survive, so inner white
        // space is not collapsed.
        QTest::newRow("inner spaces are kept") << u"  Big   launch "_s << u"Big   launch"_s;
        // No limit on the length applies at 5000 characters, and the name is not cut short either.
        QTest::newRow("very long") << QString(5000, u'x') << QString(5000, u'x');
        QTest::newRow("markup and wildcards stay text") << u"<b>%_*</b>"_s << u"<b>%_*</b>"_s;
    }
    void createProjectNaming()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        World world;
        const auto before = world.store->snapshot();

        // Filled inside the lambda when the call returns, and left empty when it throws. It may be
        // read only after the result has proved to be "ok".
        std::optional<Project> made;
        const QString result = outcome(
            [&] { made = world.store->createProject(workspaceID, ProjectDraft(name, u"  A summary \n"_s, u"   "_s)); });
        // Branches on the actual result, not on the expected one. A row that wrongly succeeds goes
        // on to compare the stored name with a failure text and fails there; a row that wrongly
        // fails is caught by the comparison inside this branch.
        if (result != u"ok") {
            QCOMPARE(result, expected);
            QVERIFY(sameContents(world.store->snapshot(), before));
            return;
        }
        QCOMPARE(made->name, expected);
        QCOMPARE(made->workspaceID(), workspaceID);
        // The draft carried "  A summary \n", so the summary is trimmed in the same way as the
        // name.
        QCOMPARE(made->summary, u"A summary"_s);
        QCOMPARE(made->paletteKey, u"ocean"_s); // a blank key falls back
        // Appended to the workspace's list, which keeps arrival order.
        QCOMPARE(world.store->snapshot().projectsByWorkspace.value(workspaceID).last(), *made);
    }

    void createProjectKeepsAGivenPaletteKeyTrimmed()
    {
        World world;
        // The counterpart of the blank key above: a key with text in it is kept, with its outer
        // spaces removed, and "ocean" does not replace it.
        const Project made = world.store->createProject(workspaceID, ProjectDraft(u"Ops"_s, QString(), u" mint "_s));
        QCOMPARE(made.paletteKey, u"mint"_s);
        QCOMPARE(made.summary, QString());
    }

    void updateProjectNaming_data()
    {
        QTest::addColumn<QUuid>("project");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // A project may not collide with itself, so the duplicate check has to leave out the
        // project being changed. Otherwise an edit to the summary alone would be refused.
        QTest::newRow("keeps its own name") << designProject << u"Design"_s << u"ok"_s;
        // " DESIGN " equals the stored "Design" once trimmed and compared without case, yet it is
        // accepted because both belong to the same project.
        QTest::newRow("changes only letter case") << designProject << u" DESIGN "_s << u"ok"_s;
        QTest::newRow("takes another project's name")
            << designProject << u"launch"_s << failure(MockTaskRepositoryError::projectNameDuplicate());
        // The name is checked before the look-up.
        QTest::newRow("unknown project, blank name")
            << fixedID("99") << u"  "_s << failure(MockTaskRepositoryError::projectNameRequired());
        // "Fresh" is neither blank nor taken, so the name rules pass and the failure comes from
        // the look-up.
        QTest::newRow("unknown project") << fixedID("99") << u"Fresh"_s
                                         << failure(MockTaskRepositoryError::projectNotFound());
        // The project exists, but in the second workspace. The look-up is limited to the workspace
        // passed in, and the answer is the same as for an id that exists nowhere.
        QTest::newRow("project of another workspace")
            << otherProject << u"Fresh"_s << failure(MockTaskRepositoryError::projectNotFound());
    }
    void updateProjectNaming()
    {
        QFETCH(QUuid, project);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        World world;
        const auto before = world.store->snapshot();

        std::optional<Project> changed;
        QCOMPARE(outcome([&] {
            changed = world.store->updateProject(project, workspaceID, ProjectDraft(name, u" New look "_s, QString()));
        }),
            expected);
        if (expected != u"ok") {
            QVERIFY(sameContents(world.store->snapshot(), before));
            return;
        }
        QCOMPARE(changed->id(), project);
        // The trimmed text is stored with its new letter case: " DESIGN " becomes "DESIGN", not
        // the earlier "Design".
        QCOMPARE(changed->name, name.trimmed());
        QCOMPARE(changed->summary, u"New look"_s);
        // The project was seeded with "rose". An update with an empty key does not keep the old
        // one but falls back to "ocean", so a caller who wants to keep the key must send it again.
        QCOMPARE(changed->paletteKey, u"ocean"_s);
        // Written back in place: still the first of the stored list.
        QCOMPARE(world.store->snapshot().projectsByWorkspace.value(workspaceID).first(), *changed);
    }

    void deleteProjectRules_data()
    {
        QTest::addColumn<QList<QUuid>>("seeded"); // the workspace's projects before the call
        QTest::addColumn<QUuid>("project");
        QTest::addColumn<QString>("expected");
        // Spare has no tasks, so the rule about the last project is the one that refuses here.
        QTest::newRow("the only project, even without tasks")
            << QList<QUuid> { spareProject } << spareProject
            << failure(MockTaskRepositoryError::projectDeleteLastProjectDenied());
        // Two projects remain, so the last-project rule does not apply. Design is refused for the
        // two tasks it still holds.
        QTest::newRow("one of two that still has tasks") << QList<QUuid> { designProject,
            spareProject } << designProject << failure(MockTaskRepositoryError::projectDeleteHasTasks());
        QTest::newRow("unknown project") << QList<QUuid> { designProject, spareProject } << fixedID("99")
                                         << failure(MockTaskRepositoryError::projectNotFound());
        // Both rules are met: another project remains, and no task refers to Spare.
        QTest::newRow("one of two without tasks")
            << QList<QUuid> { designProject, spareProject } << spareProject << u"ok"_s;
    }
    void deleteProjectRules()
    {
        QFETCH(QList<QUuid>, seeded);
        QFETCH(QUuid, project);
        QFETCH(QString, expected);
        auto clock = std::make_shared<ManualClock>();
        auto contents = taskWorld(Standing::owner, clock->now());
        // A reference into the seed data, so the filter below changes what the store receives. It
        // has to happen before the store is built from the contents. The task lists are not
        // filtered, so tasks of removed projects stay in the seed.
        QList<Project> &projects = contents.projectsByWorkspace[workspaceID];
        projects.removeIf([&](const Project &p) { return !seeded.contains(p.id()); });
        KavloMockStore store(clock, contents);
        const auto before = store.snapshot();

        QCOMPARE(outcome([&] { store.deleteProject(project, workspaceID); }), expected);
        const auto after = store.snapshot();
        if (expected != u"ok") {
            QVERIFY(sameContents(after, before));
            return;
        }
        QVERIFY(!ids(after.projectsByWorkspace.value(workspaceID)).contains(project));
        // Tasks, attachments and activity are left alone.
        QCOMPARE(after.tasksByWorkspace, before.tasksByWorkspace);
    }

    void projectsSortByCollatedNameAndKeepStoredOrderForTies()
    {
        auto clock = std::make_shared<ManualClock>();
        auto contents = taskWorld(Standing::member, clock->now());
        // Builds projects that differ in id and name only, so nothing else can influence the
        // order.
        const auto project = [&](const char *pair, const QString &name) {
            return Project(fixedID(pair), workspaceID, name, QString(), u"ocean"_s);
        };
        // Seed data may hold names that differ only in case; their stored order stands, whatever
        // their ids say.
        contents.projectsByWorkspace[workspaceID] = { project("b9", u"foxtrot"_s), project("b8", u"Éclair"_s),
            project("b7", u"delta"_s), project("b6", u"Alpha"_s), project("b5", u"beta"_s), project("b4", u"ALPHA"_s) };
        // "Alpha" has the pair b6 and is stored before "ALPHA" with b4. A tie-break on the id
        // would swap them, whereas a stable sort keeps the stored order that the expectation
        // lists.
        KavloMockStore store(clock, contents);
        // Code-point order would put the capitals first and "É" last.
        QCOMPARE(names(store.projects(workspaceID)),
            QStringList({ u"Alpha"_s, u"ALPHA"_s, u"beta"_s, u"delta"_s, u"Éclair"_s, u"foxtrot"_s }));
    }

    // --- Tasks ----------------------------------------------------------------------------------

    void tasksSortDatedFirstThenUndatedByRecentUpdate()
    {
        auto clock = std::make_shared<ManualClock>();
        const Timestamp now = clock->now();
        auto contents = taskWorld(Standing::member, now);
        // Makes the update time and the due date the two things that vary between the tasks, as
        // these are what the ordering looks at.
        const auto task = [&](const char *pair, const char *title, Timestamp updated, std::optional<Timestamp> due) {
            return makeTask(fixedID(pair), workspaceID, designProject, me, QString::fromLatin1(title), updated, due);
        };
        // Stored in an order that matches no key; the two due tomorrow are stored with the larger
        // id first, so a hidden id tie-break would show.
        contents.tasksByWorkspace[workspaceID] = {
            task("c9", "undated, updated an hour ago", now - 1h, std::nullopt),
            task("c8", "due tomorrow (stored first)", now - 5h, now + 24h),
            task("c7", "undated, updated now", now, std::nullopt),
            task("c6", "due tomorrow (stored second)", now - 9h, now + 24h),
            task("c5", "due today", now - 2h, now + 2h),
        };
        KavloMockStore store(clock, contents);
        // Dated tasks come first by due time, so now + 2h precedes now + 24h. Among the undated
        // ones the latest update wins: c7, updated now, stands before c9, updated an hour ago,
        // although c9 was stored first.
        QCOMPARE(titles(store.tasks(workspaceID)),
            QStringList({ u"due today"_s, u"due tomorrow (stored first)"_s, u"due tomorrow (stored second)"_s,
                u"undated, updated now"_s, u"undated, updated an hour ago"_s }));
    }

    void createTaskTakesTheDraftAsGivenAndLogsCreation()
    {
        World world(Standing::member);
        EventRecorder<TaskEvent> events(world.store->taskEvents(workspaceID));
        // Moves the clock away from the start, so a time taken from the call, start + 90s, can be
        // told apart from the moment the store was created.
        world.clock->advance(90s);
        // Already done and padded with spaces: a store that reset or trimmed subtasks would fail
        // the comparison below.
        const QList<TaskSubtask> subtasks { TaskSubtask(fixedID("d2"), u"  untrimmed "_s, true) };
        // Neither the blank title nor the project of another workspace is refused.
        const TaskDraft draft(workspaceID, otherProject, u"  "_s, u" detail \n"_s, memberID, world.start + 48h,
            TaskPriority::urgent, TaskStatus::review, subtasks, fixedID("0c"), fixedID("0d"));

        const Task made = world.store->createTask(draft);

        // The id is generated, so it is borrowed from the result and checked for null separately.
        // The store also supplies the current user as creator, an attachment count of 0 and the
        // current time; the remaining values come from the draft, blank title included.
        const Task expected(made.id(), workspaceID, otherProject, me, u"  "_s, u" detail \n"_s, TaskStatus::review,
            TaskPriority::urgent, memberID, world.start + 48h, 0, world.start + 90s, fixedID("0c"), fixedID("0d"),
            subtasks);
        QCOMPARE(made, expected);
        QVERIFY(!made.id().isNull());
        // Shows that the returned task is what was stored and not merely an echo of the draft.
        QCOMPARE(world.storedTask(workspaceID, made.id()), std::optional(made));
        QCOMPARE(world.store->snapshot().tasksByWorkspace.value(workspaceID).last(), made);
        // A new task can be read for attachments at once and yields an empty list instead of a
        // failure.
        QCOMPARE(world.store->taskAttachments(made.id(), workspaceID), QList<TaskAttachment>());

        const QList<TaskActivityEntry> log = world.activity(made.id());
        // QCOMPARE leaves the test when the values differ, so the size check also guards the
        // access to log[0] that follows.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0],
            TaskActivityEntry(log[0].id(), workspaceID, made.id(), me, TaskActivityKind::taskCreated, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt, world.start + 90s));
        QCOMPARE(events.events(), QList<TaskEvent>({ TaskEvent::taskUpserted(made) }));
    }

    void updateLogsAtMostOneEntry_data()
    {
        QTest::addColumn<std::function<void(Task &)>>("change");
        // An empty value means that the change leaves no entry in the log. The task is still
        // stored and its event still sent.
        QTest::addColumn<std::optional<TaskActivityKind>>("logged");
        using Change = std::function<void(Task &)>;
        const auto none = std::optional<TaskActivityKind>();
        const auto status = std::optional(TaskActivityKind::taskStatusChanged);
        const auto priority = std::optional(TaskActivityKind::taskPriorityChanged);
        const auto updated = std::optional(TaskActivityKind::taskUpdated);

        // Several fields may change in one update, yet one entry is written. The rows fix the
        // precedence: a status change wins over a priority change, and a priority change wins over
        // the general kind for other fields.
        QTest::newRow("status and title") << Change([](Task &t) {
            t.status = TaskStatus::done;
            t.title = u"Other"_s;
        }) << status;
        QTest::newRow("status and priority") << Change([](Task &t) {
            t.status = TaskStatus::inProgress;
            t.priority = TaskPriority::high;
        }) << status;
        // The priority differs from the seeded medium and the status does not, so the more
        // specific kind is logged although the detail changed too.
        QTest::newRow("priority and detail") << Change([](Task &t) {
            t.priority = TaskPriority::low;
            t.detail = u"More"_s;
        }) << priority;
        QTest::newRow("title") << Change([](Task &t) { t.title += u'!'; }) << updated;
        QTest::newRow("detail") << Change([](Task &t) { t.detail.clear(); }) << updated;
        QTest::newRow("project") << Change([](Task &t) { t.projectID = launchProject; }) << updated;
        QTest::newRow("assignee set") << Change([](Task &t) { t.assigneeID = memberID; }) << updated;
        // The seeded task has no due date, so any value is a change, even one microsecond after
        // the epoch and thus long past.
        QTest::newRow("due date set") << Change([](Task &t) { t.dueDate = Timestamp::fromMicrosecondsSinceEpoch(1); })
                                      << updated;
        QTest::newRow("source conversation set")
            << Change([](Task &t) { t.sourceConversationID = fixedID("0c"); }) << updated;
        QTest::newRow("source message set") << Change([](Task &t) { t.sourceMessageID = fixedID("0d"); }) << updated;
        // Relies on the one open subtask that makeTask adds; ticking it off is compared field by
        // field with the stored list, not by the list's length.
        QTest::newRow("subtask ticked off") << Change([](Task &t) { t.subtasks[0].isDone = true; }) << updated;
        QTest::newRow("subtask renamed") << Change([](Task &t) { t.subtasks[0].title = u"Step one"_s; }) << updated;
        QTest::newRow("subtask added") << Change([](Task &t) {
            t.subtasks.append(TaskSubtask(fixedID("d3"), u"Second"_s, false));
        }) << updated;
        QTest::newRow("subtasks emptied") << Change([](Task &t) { t.subtasks.clear(); }) << updated;
        // The count of 7 is stored as the caller gave it, as the comparison in the test shows, but
        // it does not count as an edit worth logging.
        QTest::newRow("attachment count only") << Change([](Task &t) { t.attachmentCount = 7; }) << none;
        QTest::newRow("creator only") << Change([](Task &t) { t.createdByID = std::nullopt; }) << none;
        // The caller's time is overwritten with the clock's, so a default Timestamp does not reach
        // the store and leaves no entry.
        QTest::newRow("update time only") << Change([](Task &t) { t.updatedAt = Timestamp(); }) << none;
        QTest::newRow("nothing") << Change([](Task &) {}) << none;
        // The same text in decomposed form is the same title.
        QTest::newRow("title respelled canonically") << Change([](Task &t) { t.title = u"Cafe\u0301"_s; }) << none;
    }
    void updateLogsAtMostOneEntry()
    {
        QFETCH(std::function<void(Task &)>, change);
        QFETCH(std::optional<TaskActivityKind>, logged);
        auto clock = std::make_shared<ManualClock>();
        auto contents = taskWorld(Standing::member, clock->now());
        // Index 1 is theirTask, created by the owner and changed here by a plain member. The title
        // is seeded in composed form, with "é" as the single code point U+00E9, so that the last
        // data row can offer the same text as "e" plus U+0301.
        contents.tasksByWorkspace[workspaceID][1].title = u"Caf\u00E9"_s;
        // Copied after the title was changed and before the store is built, so it equals what the
        // store holds at the start.
        const Task stored = contents.tasksByWorkspace[workspaceID][1];
        KavloMockStore store(clock, contents);
        EventRecorder<TaskEvent> events(store.taskEvents(workspaceID));
        // The new update time has to differ from the seeded one, or a store that left it untouched
        // would pass.
        clock->advance(5min);

        Task given = stored;
        change(given);
        const Task result = store.update(given);

        // Everything from the caller except the update time, which moves to now every time.
        Task expected = given;
        expected.updatedAt = clock->now();
        QCOMPARE(result, expected);
        QCOMPARE(store.snapshot().tasksByWorkspace.value(workspaceID).at(1), expected); // same position
        // One event is expected for each row, including those that log nothing, because the update
        // time has moved in any case.
        QCOMPARE(events.events(), QList<TaskEvent>({ TaskEvent::taskUpserted(expected) }));

        const QList<TaskActivityEntry> log = store.snapshot().taskActivityByTaskID.value(stored.id());
        QCOMPARE(log.size(), logged ? 1 : 0);
        if (logged) {
            // The entry says who changed what kind of thing and when. The four optional fields
            // between kind and time stay empty, so neither old nor new values can be read from the
            // log.
            QCOMPARE(log[0],
                TaskActivityEntry(log[0].id(), workspaceID, stored.id(), me, *logged, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, clock->now()));
        }
    }

    // Mended: an update of a task the store does not hold used to come back as if it had been
    // saved, while nothing was stored.
    void updateOfATaskTheStoreDoesNotHoldFails_data()
    {
        // Holds a label for a scenario, not an id: the test turns it into a task, since the
        // "deleted" one first needs a call to the store.
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("expected");
        const QString notFound = failure(MockTaskRepositoryError::taskNotFound());
        QTest::newRow("never stored") << u"unknown"_s << notFound;
        QTest::newRow("deleted") << u"deleted"_s << notFound;
        // Looked up only in the list of its own workspace.
        QTest::newRow("stored under another workspace") << u"misfiled"_s << notFound;
        // Access comes first.
        QTest::newRow("unknown, in a workspace the user cannot use")
            << u"foreign"_s << failure(MockAccessError::workspaceAccessDenied());
    }
    void updateOfATaskTheStoreDoesNotHoldFails()
    {
        QFETCH(QString, task);
        QFETCH(QString, expected);
        World world;
        EventRecorder<TaskEvent> here(world.store->taskEvents(workspaceID));
        EventRecorder<TaskEvent> elsewhere(world.store->taskEvents(otherWorkspaceID));
        const Task sketch = *world.storedTask(workspaceID, myTask);
        // Rebuilds the task through its constructor so that id and workspace can be chosen freely.
        // Title and status differ from the stored ones, so a save that slipped through would alter
        // the snapshot.
        const auto relabel = [&](QUuid id, QUuid workspace) {
            return Task(id, workspace, sketch.projectID, sketch.createdByID, u"Changed"_s, sketch.detail,
                TaskStatus::done, sketch.priority, sketch.assigneeID, sketch.dueDate, sketch.attachmentCount,
                sketch.updatedAt, sketch.sourceConversationID, sketch.sourceMessageID, sketch.subtasks);
        };
        std::optional<Task> given;
        if (task == u"unknown") {
            given = relabel(fixedID("99"), workspaceID);
        } else if (task == u"deleted") {
            // The deletion is part of the set-up and sends an event of its own, which is why the
            // event count and the snapshot are taken only after these branches.
            world.store->deleteTask(myTask, workspaceID);
            (void)here.events();
            given = relabel(myTask, workspaceID);
        } else if (task == u"misfiled") {
            // The id exists in the second workspace, but the task claims to belong to the first.
            // The store must neither find it there nor change the one it holds elsewhere.
            given = relabel(otherWorkspaceTask, workspaceID);
        } else {
            // Both the task and the workspace are unknown. The result is the access failure, so
            // the caller does not learn whether such a task exists.
            given = relabel(fixedID("99"), fixedID("98"));
        }
        // Compared with the count after the call, so an event caused by the set-up does not
        // matter.
        const qsizetype eventsBefore = here.events().size();
        const auto before = world.store->snapshot();

        QCOMPARE(outcome([&] { world.store->update(*given); }), expected);

        QVERIFY(sameContents(world.store->snapshot(), before));
        QCOMPARE(here.events().size(), eventsBefore);
        QCOMPARE(elsewhere.events().size(), 0);
    }

    void deleteTaskPermission_data()
    {
        QTest::addColumn<Standing>("standing");
        QTest::addColumn<QUuid>("task");
        QTest::addColumn<QString>("expected");
        const QString denied = failure(MockTaskRepositoryError::taskDeletePermissionDenied());
        // mayDeleteAny separates owner and admin from a plain member, who may delete just the
        // tasks they created. With five cases for each of the three people this gives 15 rows.
        const struct {
            const char *who;
            Standing standing;
            bool mayDeleteAny;
        } people[] = { { "owner", Standing::owner, true }, { "admin", Standing::admin, true },
            { "member", Standing::member, false } };
        for (const auto &who : people) {
            QTest::addRow("%s, own task", who.who) << who.standing << myTask << u"ok"_s;
            QTest::addRow("%s, another's task", who.who)
                << who.standing << theirTask << (who.mayDeleteAny ? u"ok"_s : denied);
            // A task without a creator belongs to nobody, so a plain member is refused, just as
            // for another person's task.
            QTest::addRow("%s, task without creator", who.who)
                << who.standing << orphanTask << (who.mayDeleteAny ? u"ok"_s : denied);
            // The result is the same for all three people. A plain member also gets "not found"
            // and not "denied", which shows that the look-up comes before the permission check.
            QTest::addRow("%s, unknown task", who.who)
                << who.standing << fixedID("99") << failure(MockTaskRepositoryError::taskNotFound());
            // Looked up only in the workspace given.
            QTest::addRow("%s, task of another workspace", who.who)
                << who.standing << otherWorkspaceTask << failure(MockTaskRepositoryError::taskNotFound());
        }
    }
    void deleteTaskPermission()
    {
        QFETCH(Standing, standing);
        QFETCH(QUuid, task);
        QFETCH(QString, expected);
        World world(standing);
        // Attachments are added before the recorder subscribes and the snapshot is taken, so the
        // recorded events come from deleteTask alone. They give the clean-up checks something to
        // remove for two of the three seeded tasks.
        world.store->persistTaskAttachment(attachmentFor(fixedID("f1")), theirTask, workspaceID);
        world.store->persistTaskAttachment(attachmentFor(fixedID("f2")), myTask, workspaceID);
        EventRecorder<TaskEvent> events(world.store->taskEvents(workspaceID));
        const auto before = world.store->snapshot();

        QCOMPARE(outcome([&] { world.store->deleteTask(task, workspaceID); }), expected);
        if (expected != u"ok") {
            QVERIFY(sameContents(world.store->snapshot(), before));
            QCOMPARE(events.events().size(), 0);
            return;
        }
        const auto after = world.store->snapshot();
        QVERIFY(!world.storedTask(workspaceID, task));
        // The workspace was seeded with three tasks, so one deletion must leave two.
        QCOMPARE(after.tasksByWorkspace.value(workspaceID).size(), 2);
        // Asks for the key itself, because value() would return an empty list both for a removed
        // key and for one whose list was merely emptied.
        QVERIFY(!after.taskAttachmentsByTaskID.contains(task));
        QVERIFY(!after.taskActivityByTaskID.contains(task));
        QCOMPARE(events.events(), QList<TaskEvent>({ TaskEvent::taskRemoved(task) }));
        // Nothing of the task can be found any more.
        const QString notFound = failure(MockTaskRepositoryError::taskNotFound());
        // The attachments and the log are reached through the task, so once it is gone these calls
        // fail as for an unknown id and do not return empty lists. Adding an attachment must not
        // bring the entries back either.
        QCOMPARE(outcome([&] { (void)world.store->taskAttachments(task, workspaceID); }), notFound);
        QCOMPARE(outcome([&] { (void)world.store->taskActivityEntries(task, workspaceID, 50); }), notFound);
        QCOMPARE(outcome([&] { world.store->persistTaskAttachment(attachmentFor(fixedID("f3")), task, workspaceID); }),
            notFound);
    }

    // --- Attachments and activity ---------------------------------------------------------------

    void persistTaskAttachmentStoresAndCounts()
    {
        World world(Standing::member);
        EventRecorder<TaskEvent> events(world.store->taskEvents(workspaceID));
        world.clock->advance(10min);
        const Timestamp now = world.clock->now();

        // No uploader, no time, a negative size.
        const TaskAttachment first = world.store->persistTaskAttachment(
            attachmentFor(fixedID("f1"), std::nullopt, std::nullopt, -5), theirTask, workspaceID);
        // The store replaces four things here: workspace and task come from the arguments instead
        // of ff and fe, the size of -5 becomes 0, the current user becomes the uploader, and the
        // clock gives the time.
        QCOMPARE(first,
            TaskAttachment(fixedID("f1"), workspaceID, theirTask, AttachmentKind::document, u"brief.pdf"_s,
                u"The brief"_s, 0, u"task-files"_s, u"studio/brief.pdf"_s, u"application/pdf"_s, me, now));
        // The same attachment again: two copies, no merging.
        world.clock->advance(1s);
        const TaskAttachment second = world.store->persistTaskAttachment(
            attachmentFor(fixedID("f1"), ownerID, world.start, 10), theirTask, workspaceID);
        // Values that are present are kept: the uploader is not replaced by the current user, nor
        // the earlier time by the clock's.
        QCOMPARE(second.uploadedByID, std::optional(ownerID));
        QCOMPARE(second.createdAt, std::optional(world.start));
        QCOMPARE(second.byteSize, qint64(10));

        const Task task = *world.storedTask(workspaceID, theirTask);
        // The count rises by one per call even though both attachments share the id f1, so it
        // matches the length of the stored list.
        QCOMPARE(task.attachmentCount, qint64(2));
        // The task's update time follows the clock at the second call, now + 1s, and not the
        // creation time of the attachment, which was set back to the start.
        QCOMPARE(task.updatedAt, now + 1s);
        QCOMPARE(
            world.store->snapshot().taskAttachmentsByTaskID.value(theirTask), QList<TaskAttachment>({ first, second }));

        const QList<TaskEvent> emitted = events.events();
        QCOMPARE(emitted.size(), 2);
        QCOMPARE(emitted[0].kind(), TaskEvent::Kind::taskUpserted);
        // An event carries the task as it was when sent. The first still shows a count of 1 after
        // the second attachment has raised the stored count to 2.
        QCOMPARE(emitted[0].task().attachmentCount, qint64(1));
        QCOMPARE(emitted[0].task().updatedAt, now);
        QCOMPARE(emitted[1], TaskEvent::taskUpserted(task));

        // The entry names the stored uploader: the current user when none was given.
        const QList<TaskActivityEntry> log = world.activity(theirTask);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0],
            TaskActivityEntry(log[0].id(), workspaceID, theirTask, me, TaskActivityKind::attachmentAdded, std::nullopt,
                std::nullopt, fixedID("f1"), u"brief.pdf"_s, now));
        QCOMPARE(log[1].actorID, std::optional(ownerID));
        // The entry is dated by the call, now + 1s, while the attachment it describes keeps its
        // own creation time.
        QCOMPARE(log[1].createdAt, now + 1s);
    }

    void taskAttachmentsNewestFirstThenUndatedByIDText()
    {
        auto clock = std::make_shared<ManualClock>();
        const Timestamp ten = clock->now();
        auto contents = taskWorld(Standing::member, ten);
        // The time is the one thing besides id and name that varies, and it may be missing, as an
        // attachment's creation time is optional.
        const auto attachment = [&](const char *pair, std::optional<Timestamp> at) {
            return TaskAttachment(fixedID(pair), workspaceID, myTask, AttachmentKind::image, QString::fromLatin1(pair),
                QString(), 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, at);
        };
        // Stored so that arrival order disagrees with the id order everywhere it matters.
        contents.taskAttachmentsByTaskID[myTask] = { attachment("9f", std::nullopt), attachment("5b", ten),
            attachment("7e", ten + 1h), attachment("3c", std::nullopt), attachment("1a", ten) };
        KavloMockStore store(clock, contents);
        // 7e is an hour newer and leads. 1a and 5b share a time, so the id decides although 5b was
        // stored first. 3c and 9f have no time and come last, again by id and not in stored order.
        QCOMPARE(ids(store.taskAttachments(myTask, workspaceID)),
            QList<QUuid>({ fixedID("7e"), fixedID("1a"), fixedID("5b"), fixedID("3c"), fixedID("9f") }));
    }

    void taskActivityNewestFirstTiesByIDTextAndLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<QUuid>>("expected");
        // The full order, from which the rows with a smaller limit take the beginning. The limit
        // must therefore apply after sorting: cutting the stored list first would give 3c for a
        // limit of 1.
        const QList<QUuid> all { fixedID("7e"), fixedID("1a"), fixedID("5b"), fixedID("3c") };
        QTest::newRow("limit 50") << 50 << all;
        QTest::newRow("limit equal to the count") << 4 << all;
        QTest::newRow("limit 2") << 2 << all.first(2);
        QTest::newRow("limit 1") << 1 << all.first(1);
        // The limit is raised to at least 1, so a caller cannot use 0 to ask for an empty list.
        QTest::newRow("limit 0 still yields the newest") << 0 << all.first(1);
        QTest::newRow("negative limit still yields the newest") << -3 << all.first(1);
        // The smallest int has no positive counterpart, so arithmetic such as negating the limit
        // would overflow; a plain lower bound of 1 handles it.
        QTest::newRow("most negative limit") << std::numeric_limits<int>::min() << all.first(1);
    }
    void taskActivityNewestFirstTiesByIDTextAndLimit()
    {
        QFETCH(int, limit);
        QFETCH(QList<QUuid>, expected);
        auto clock = std::make_shared<ManualClock>();
        const Timestamp ten = clock->now();
        auto contents = taskWorld(Standing::member, ten);
        const auto entry = [&](const char *pair, Timestamp at) {
            return TaskActivityEntry(fixedID(pair), workspaceID, myTask, ownerID, TaskActivityKind::subtaskAdded,
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, at);
        };
        // The oldest entry is stored first, and 5b stands before 1a although both have the same
        // time. Neither the time order nor the tie order can thus come from the stored order.
        contents.taskActivityByTaskID[myTask]
            = { entry("3c", ten - 1h), entry("5b", ten), entry("7e", ten + 1h), entry("1a", ten) };
        KavloMockStore store(clock, contents);
        QCOMPARE(ids(store.taskActivityEntries(myTask, workspaceID, limit)), expected);
    }

    void newTaskHasOnlyItsCreationEntry()
    {
        World world;
        const Task made = world.store->createTask(TaskDraft(workspaceID, designProject, u"Plan"_s, QString(),
            std::nullopt, std::nullopt, TaskPriority::low, TaskStatus::todo, {}, std::nullopt, std::nullopt));
        // The log starts with the task's creation, so a reader of a fresh task gets one entry and
        // needs no special case for an empty log.
        const QList<TaskActivityEntry> log = world.store->taskActivityEntries(made.id(), workspaceID, 50);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].kind, TaskActivityKind::taskCreated);
    }

    // --- The task stream ------------------------------------------------------------------------

    void taskStreamCarriesEveryChangeInOrder()
    {
        World world(Standing::member);
        EventRecorder<TaskEvent> first(world.store->taskEvents(workspaceID));
        // A second recorder on the same workspace shows that subscribers do not take events from
        // one another: both must see the full sequence.
        EventRecorder<TaskEvent> second(world.store->taskEvents(workspaceID));
        EventRecorder<TaskEvent> elsewhere(world.store->taskEvents(otherWorkspaceID));
        KavloMockStore &store = *world.store;

        // Stepping the clock before each change gives the three task states distinct update times:
        // start + 1s, + 2s and + 3s.
        world.clock->advance(1s);
        const Task made = store.createTask(TaskDraft(workspaceID, designProject, u"Plan"_s, QString(), std::nullopt,
            std::nullopt, TaskPriority::low, TaskStatus::todo, {}, std::nullopt, std::nullopt));
        world.clock->advance(1s);
        Task changed = made;
        changed.status = TaskStatus::inProgress;
        const Task updated = store.update(changed);
        world.clock->advance(1s);
        store.persistTaskAttachment(attachmentFor(fixedID("f1")), made.id(), workspaceID);
        // persistTaskAttachment returns the attachment and not the task, so the changed task is
        // read back here. It must happen before the deletion at the end, after which there is
        // nothing to read.
        const Task attached = *world.storedTask(workspaceID, made.id());
        // Reads, project changes and failures add nothing to the stream.
        (void)store.tasks(workspaceID);
        (void)store.taskActivityEntries(made.id(), workspaceID, 5);
        (void)outcome([&] { store.deleteTask(theirTask, workspaceID); });
        (void)outcome([&] { store.createProject(workspaceID, ProjectDraft(u"X"_s, QString(), QString())); });
        // Allowed for a plain member because the current user created this task, unlike theirTask
        // in the refused call above.
        store.deleteTask(made.id(), workspaceID);

        // The removal event carries just the id, while the other events carry the whole task as it
        // stood after the change.
        const QList<TaskEvent> expected { TaskEvent::taskUpserted(made), TaskEvent::taskUpserted(updated),
            TaskEvent::taskUpserted(attached), TaskEvent::taskRemoved(made.id()) };
        QCOMPARE(first.events(), expected);
        QCOMPARE(second.events(), expected);
        QCOMPARE(elsewhere.events(), QList<TaskEvent>());
        QCOMPARE(attached.attachmentCount, qint64(1));
        QCOMPARE(attached.updatedAt, world.start + 3s);
    }

    void activityLogFollowsTheChangesNewestFirst()
    {
        World world(Standing::member);
        KavloMockStore &store = *world.store;
        const Task made = store.createTask(TaskDraft(workspaceID, designProject, u"Plan"_s, QString(), std::nullopt,
            std::nullopt, TaskPriority::low, TaskStatus::todo, {}, std::nullopt, std::nullopt));
        // One second between the changes keeps the entries' times apart. Without it the order
        // would fall to the tie-break on generated ids and could vary from run to run.
        world.clock->advance(1s);
        Task changed = made;
        changed.priority = TaskPriority::urgent;
        changed = store.update(changed);
        world.clock->advance(1s);
        changed.title = u"Plan B"_s;
        // Continues from the task that the previous update returned. Starting from made again
        // would set the priority back to low, and the log would show a second priority change
        // instead of the general kind.
        changed = store.update(changed);
        world.clock->advance(1s);
        store.persistTaskAttachment(attachmentFor(fixedID("f1")), made.id(), workspaceID);

        QList<TaskActivityKind> kinds;
        for (const TaskActivityEntry &entry : store.taskActivityEntries(made.id(), workspaceID, 50))
            kinds.append(entry.kind);
        // The reverse of the order in which the calls were made, with one entry for each of the
        // four calls.
        QCOMPARE(kinds,
            QList<TaskActivityKind>({ TaskActivityKind::attachmentAdded, TaskActivityKind::taskUpdated,
                TaskActivityKind::taskPriorityChanged, TaskActivityKind::taskCreated }));
    }

private:
    // Name order is the locale's collation; pin a locale that has one, whatever the machine's.
    const PinnedLocale m_locale;
};

// The .moc file included after the namespace holds the meta-object code that moc generates for a
// Q_OBJECT class defined in a source file. Without that include the class would not link.
KAVLO_TEST(MockStoreTasksTest)

} // namespace MockStoreTasksSuite
#include "MockStoreTasksTest.moc"
