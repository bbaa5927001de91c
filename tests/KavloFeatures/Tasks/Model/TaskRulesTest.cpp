/*
 * Pins down the rules of the task side that need no controller or server: titles, project choice,
 * permissions, ordering, display texts and due dates. The tests call functions in TaskRules with
 * values built by the small helpers below, and compare what comes back. Larger rules are written
 * as tables: Qt Test calls the function ending in _data first, then runs its partner once for each
 * row. Ids and enums travel through the tables as short codes or integers, which the test bodies
 * turn back into real values.
 */
#include "KavloFeatures/Tasks/Model/TaskRules.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace TaskRulesSuite {

using namespace kavlo;
namespace Rules = kavlo::TaskRules;

namespace {

// The three ids rise in text order, A before B before the third. The sorting and link tests rely
// on that when everything else is equal.
const QUuid projectA = QUuid::fromString(u"{aaaaaaaa-0000-0000-0000-000000000001}");
const QUuid projectB = QUuid::fromString(u"{bbbbbbbb-0000-0000-0000-000000000002}");
const QUuid vanished = QUuid::fromString(u"{cccccccc-0000-0000-0000-000000000003}");

// Only the id and the name vary; the workspace is a null id, so tests using this helper say
// nothing about workspace membership.
Project project(const QUuid &id, const QString &name)
{
    return Project(id, QUuid(), name, {}, QStringLiteral("ocean"));
}

// The id is random unless given, so a test about ties has to pass one; otherwise its result would
// change from run to run.
Task task(TaskStatus status, std::optional<Timestamp> due, Timestamp updated = Timestamp::fromMicrosecondsSinceEpoch(0),
    std::optional<QUuid> createdBy = std::nullopt, QUuid id = QUuid::createUuid())
{
    return Task(id, QUuid(), QUuid(), createdBy, QStringLiteral("t"), {}, status, TaskPriority::medium, std::nullopt,
        due, 0, updated, std::nullopt, std::nullopt, {});
}

// Turns a table code into an id. Any code other than these three means no project.
std::optional<QUuid> idFrom(const QString &code)
{
    if (code == u"A")
        return projectA;
    if (code == u"B")
        return projectB;
    if (code == u"X")
        return vanished;
    return std::nullopt;
}

// Leaves the entry without an actor and at time zero; a test that needs either sets the field
// afterwards.
TaskActivityEntry entry(TaskActivityKind kind, std::optional<QString> subtask, std::optional<QString> attachment)
{
    return TaskActivityEntry(QUuid::createUuid(), QUuid(), QUuid(), std::nullopt, kind, std::nullopt,
        std::move(subtask), std::nullopt, std::move(attachment), Timestamp::fromMicrosecondsSinceEpoch(0));
}

} // namespace

class TaskRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the tests. Some rules here, such as renderedAttachment, take no
    // locale, so a fixed default keeps their texts from depending on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // White space runs shrink to one space, the ends are trimmed, a title with nothing left gets a
    // fixed text, and the length is limited to 96 characters as a reader counts them.
    void seededTitle_data()
    {
        // Three emoji tied together by two joiners: five code points and eight UTF-16 units, but
        // one visible character. Counting with QString::size() would make the 96-character row
        // below 103 long and cut it.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("words across a line break") << "  Ship \n\n   it  "
                                                   << "Ship it";
        // A tab, a no-break space and a line separator each count as white space and become a
        // plain space.
        QTest::newRow("tabs and no-break spaces") << "a\tb\u00A0c\u2028d"
                                                  << "a b c d";
        QTest::newRow("white space only") << " \n\t "
                                          << "Follow up from message";
        QTest::newRow("empty") << ""
                               << "Follow up from message";
        QTest::newRow("96 characters whole") << QString(96, QLatin1Char('a')) << QString(96, QLatin1Char('a'));
        // The ellipsis counts towards the limit: 97 characters are cut to 95, and the ellipsis
        // makes 96.
        QTest::newRow("97 characters cut")
            << QString(97, QLatin1Char('a')) << QString(95, QLatin1Char('a')) + QChar(0x2026);
        // 94 letters, a space and two letters make 97 characters. The first 95 end in the space,
        // which is dropped before the ellipsis is added, so the title is 95 characters long.
        QTest::newRow("cut ending in a space is trimmed")
            << QString(94, QLatin1Char('a')) + QStringLiteral(" bc") << QString(94, QLatin1Char('a')) + QChar(0x2026);
        // An emoji sequence of several code points is one character.
        QTest::newRow("emoji sequence counts once, 96")
            << QString(95, QLatin1Char('a')) + family << QString(95, QLatin1Char('a')) + family;
        // 94 letters, the family and two letters count as 97. The first 95 include the whole
        // family, so the cut falls after it and not between its joined parts.
        QTest::newRow("emoji sequence kept whole in a cut") << QString(94, QLatin1Char('a')) + family
                + QStringLiteral("bc") << QString(94, QLatin1Char('a')) + family + QChar(0x2026);
    }

    void seededTitle()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        QCOMPARE(Rules::seededTaskTitle(body), title);
    }

    // The four steps form a closed loop; a finished task goes back to the start instead of staying
    // done.
    void statusCycle()
    {
        QCOMPARE(Rules::nextStatus(TaskStatus::todo), TaskStatus::inProgress);
        QCOMPARE(Rules::nextStatus(TaskStatus::inProgress), TaskStatus::review);
        QCOMPARE(Rules::nextStatus(TaskStatus::review), TaskStatus::done);
        QCOMPARE(Rules::nextStatus(TaskStatus::done), TaskStatus::todo);
    }

    // The error is recognised by its wording alone: two known phrases, compared without regard to
    // case.
    void projectSelectionErrors_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("outOfDate");
        QTest::newRow("preview wording") << "Select a project to continue." << true;
        QTest::newRow("other case and padding") << "  SELECT A PROJECT TO CONTINUE \n" << true;
        // The phrase may stand in the middle of a longer message, so comparing whole strings would
        // miss this one.
        QTest::newRow("live wording inside a sentence")
            << "Task rejected: select a project from this workspace." << true;
        QTest::newRow("other failure") << "Network unreachable." << false;
    }

    void projectSelectionErrors()
    {
        QFETCH(QString, description);
        QFETCH(bool, outOfDate);
        QCOMPARE(Rules::isTaskProjectSelectionOutOfDateError(description), outOfDate);
    }

    // The attempted project is always the vanished one and the listed project is always Beta; only
    // the context and the draft's project change. The message names a new project only when the
    // draft has already moved to one that is listed.
    void recoveryTexts_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("draftProject"); // A, B, X (vanished) or "" (absent)
        QTest::addColumn<QString>("message");
        const QString selectAnother
            = QStringLiteral("The selected project was deleted. Select a project from this workspace.");
        // An open task gets its own wording and is told to choose a valid project; the editor does
        // not switch for it.
        QTest::newRow("edit") << false << "X"
                              << "This task references a deleted project. Select a valid project, then save again.";
        QTest::newRow("create, no project left") << true << "" << selectAnother;
        QTest::newRow("create, still the attempted one") << true << "X" << selectAnother;
        // Code B is the listed Beta, so its name can be put into the message.
        QTest::newRow("create, switched")
            << true << "B"
            << "The selected project was deleted. Switched to Beta. Review and save again.";
    }

    void recoveryTexts()
    {
        QFETCH(bool, create);
        QFETCH(QString, draftProject);
        QFETCH(QString, message);
        const TaskEditorContext context
            = create ? TaskEditorContext::create() : TaskEditorContext::edit(QUuid::createUuid());
        // The arguments are the context, the draft's project, the project the failed save
        // attempted, and the projects now listed.
        QCOMPARE(Rules::projectSelectionRecoveryMessage(
                     context, idFrom(draftProject), vanished, { project(projectB, QStringLiteral("Beta")) }),
            message);
        // A draft project that names nothing listed (and is not the attempted one) asks for a choice.
        QCOMPARE(Rules::projectSelectionRecoveryMessage(TaskEditorContext::create(), projectA, vanished, {}),
            QStringLiteral("The selected project was deleted. Select a project from this workspace."));
    }

    // A new task must end up in a listed project: its own if listed, else the preferred one if
    // listed, else the first. An existing task keeps the project it has, even a deleted one, so
    // that it is not moved without the user noticing.
    void projectRepair_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("listed"); // project codes listed, in order
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("result");
        QTest::newRow("create, listed stays") << true << "B"
                                              << "AB"
                                              << "A"
                                              << "B";
        QTest::newRow("create, vanished takes preferred") << true << "X"
                                                          << "AB"
                                                          << "B"
                                                          << "B";
        QTest::newRow("create, vanished takes first") << true << "X"
                                                      << "AB"
                                                      << ""
                                                      << "A";
        // The preferred project is not listed either, so it is passed over. The first of "BA" is
        // B, which shows that list order decides and not id order.
        QTest::newRow("create, absent takes first") << true << ""
                                                    << "BA"
                                                    << "X"
                                                    << "B";
        QTest::newRow("create, nothing listed") << true << "A"
                                                << ""
                                                << ""
                                                << "";
        // The preferred project is listed and would have been taken for a new task; here the
        // vanished one stays, and the recovery message asks the user to choose.
        QTest::newRow("edit, vanished stays") << false << "X"
                                              << "AB"
                                              << "B"
                                              << "X";
        QTest::newRow("edit, nothing listed keeps it") << false << "X"
                                                       << ""
                                                       << ""
                                                       << "X";
        // Keeping applies only to a project that is there. An existing task without one is filled
        // in like a new task.
        QTest::newRow("edit, absent takes preferred") << false << ""
                                                      << "AB"
                                                      << "B"
                                                      << "B";
    }

    void projectRepair()
    {
        QFETCH(bool, create);
        QFETCH(QString, draft);
        QFETCH(QString, listed);
        QFETCH(QString, preferred);
        QFETCH(QString, result);
        QList<Project> projects;
        // Each letter becomes one project, in the order written. The lookup is dereferenced
        // unchecked, so this column may hold only A, B and X.
        for (const QChar code : listed)
            projects.append(project(*idFrom(QString(code)), QString(code)));
        const TaskEditorContext context
            = create ? TaskEditorContext::create() : TaskEditorContext::edit(QUuid::createUuid());
        // Both sides are optional ids, so a row can also expect that no project is chosen.
        QCOMPARE(
            Rules::normalizedTaskEditorProjectID(context, idFrom(draft), projects, idFrom(preferred)), idFrom(result));
    }

    // The first row meets every condition, and each later row breaks exactly one of them, so a
    // failing row points at the condition that was lost.
    void saveEnablement_data()
    {
        QTest::addColumn<bool>("mutation");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasProject");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ready to save") << true << true << "Ship" << true << false << false << true;
        QTest::newRow("no mutation") << false << true << "Ship" << true << false << false << false;
        QTest::newRow("closed") << true << false << "Ship" << true << false << false << false;
        // White space is not a title, so checking just for an empty string would let this through.
        QTest::newRow("blank title") << true << true << " \n " << true << false << false << false;
        QTest::newRow("no project") << true << true << "Ship" << false << false << false << false;
        QTest::newRow("saving") << true << true << "Ship" << true << true << false << false;
        QTest::newRow("deleting") << true << true << "Ship" << true << false << true << false;
    }

    void saveEnablement()
    {
        QFETCH(bool, mutation);
        QFETCH(bool, open);
        QFETCH(QString, title);
        QFETCH(bool, hasProject);
        QFETCH(bool, saving);
        QFETCH(bool, deleting);
        QFETCH(bool, enabled);
        TaskEditorDraft draft;
        draft.title = title;
        if (hasProject)
            draft.projectID = projectA;
        // No context stands for a closed editor. With an open one the new-task context is always
        // used, so the table does not cover editing.
        const std::optional<TaskEditorContext> context
            = open ? std::optional<TaskEditorContext>(TaskEditorContext::create()) : std::nullopt;
        QCOMPARE(Rules::canSaveTaskEditorChanges(mutation, context, draft, saving, deleting), enabled);
    }

    // A task may be deleted by its creator, or by an admin or owner of the workspace. The role is
    // stored as an integer so that -1 can stand for no membership.
    void deletePermission_data()
    {
        QTest::addColumn<QString>("creator"); // "me", "other", "none"
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("role"); // -1: no membership
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own task, member") << "me" << true << int(WorkspaceRole::member) << true;
        QTest::newRow("other's task, member") << "other" << true << int(WorkspaceRole::member) << false;
        QTest::newRow("other's task, admin") << "other" << true << int(WorkspaceRole::admin) << true;
        QTest::newRow("other's task, owner") << "other" << true << int(WorkspaceRole::owner) << true;
        // Without a creator the task belongs to nobody, so a signed-in member cannot claim it;
        // compare the next row.
        QTest::newRow("no creator, member") << "none" << true << int(WorkspaceRole::member) << false;
        // Neither a creator nor a user is known here, and deletion is allowed without any role. A
        // check that first demanded a signed-in user would fail this row.
        QTest::newRow("no creator, signed out") << "none" << false << -1 << true;
        QTest::newRow("other's task, no membership") << "other" << true << -1 << false;
    }

    void deletePermission()
    {
        QFETCH(QString, creator);
        QFETCH(bool, signedIn);
        QFETCH(int, role);
        QFETCH(bool, allowed);
        const QUuid me = QUuid::createUuid();
        std::optional<QUuid> createdBy;
        if (creator == u"me")
            createdBy = me;
        else if (creator == u"other")
            createdBy = QUuid::createUuid();
        const Task subject = task(TaskStatus::todo, std::nullopt, Timestamp(), createdBy);
        const std::optional<QUuid> user = signedIn ? std::optional<QUuid>(me) : std::nullopt;
        // The sign is tested before the cast, because -1 is no valid role.
        const std::optional<WorkspaceRole> viewer = role < 0 ? std::nullopt : std::optional(WorkspaceRole(role));
        QCOMPARE(Rules::canDeleteTask(true, true, subject, user, viewer), allowed);
        // Either of the two leading switches, when off, forbids deletion even to an owner, whose
        // role would otherwise be enough for any task.
        QVERIFY(!Rules::canDeleteTask(false, true, subject, user, WorkspaceRole::owner));
        QVERIFY(!Rules::canDeleteTask(true, false, subject, user, WorkspaceRole::owner));
    }

    void projectsSortByNameThenID()
    {
        // The two names that differ only in case go in with projectB first. A stable sort by name
        // alone would leave them that way, so the test passes only if the id decides the tie.
        QList<Project> projects { project(projectB, QStringLiteral("alpha")), project(vanished, QStringLiteral("Zeta")),
            project(projectA, QStringLiteral("Alpha")) };
        Rules::sortProjectsForPresentation(projects);
        QCOMPARE(projects.at(0).id(), projectA); // names equal but for case: by id text
        QCOMPARE(projects.at(1).id(), projectB);
        QCOMPARE(projects.at(2).id(), vanished);
    }

    // The two counts are independent: 3 uploaded and 1 failed means four files in all, and the
    // first number is not reduced by the second. Each count picks its own singular or plural, and
    // the second sentence is left out when nothing failed.
    void uploadSummary_data()
    {
        QTest::addColumn<int>("uploaded");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("summary");
        QTest::newRow("one") << 1 << 0 << "Uploaded 1 attachment.";
        QTest::newRow("three, one failed") << 3 << 1 << "Uploaded 3 attachments. 1 file failed to import.";
        QTest::newRow("two, two failed") << 2 << 2 << "Uploaded 2 attachments. 2 files failed to import.";
        QTest::newRow("one, five failed") << 1 << 5 << "Uploaded 1 attachment. 5 files failed to import.";
    }

    void uploadSummary()
    {
        QFETCH(int, uploaded);
        QFETCH(int, failed);
        QFETCH(QString, summary);
        QCOMPARE(Rules::attachmentUploadSummary(uploaded, failed), summary);
    }

    // No failures give no text at all rather than an empty one. A single file is named, while from
    // two on the names give way to a count: a, b and c become "3 files".
    void importFailureDetail()
    {
        QVERIFY(!Rules::attachmentImportFailureDetail({}));
        QCOMPARE(Rules::attachmentImportFailureDetail({ QStringLiteral("big.mov") }),
            QStringLiteral("Couldn\u2019t attach big.mov."));
        QCOMPARE(
            Rules::attachmentImportFailureDetail({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }),
            QStringLiteral("Couldn\u2019t attach 3 files."));
    }

    // Subtask and attachment sentences use the name when there is one. An absent name and one made
    // only of white space both lead to the general noun.
    void activitySentences_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("subtask"); // "<none>" for absent
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("created") << int(TaskActivityKind::taskCreated) << "<none>"
                                 << "<none>"
                                 << "created this task";
        // A subtask name is passed on purpose: a status change must ignore it.
        QTest::newRow("status") << int(TaskActivityKind::taskStatusChanged) << "x"
                                << "<none>"
                                << "changed task status";
        QTest::newRow("priority") << int(TaskActivityKind::taskPriorityChanged) << "<none>"
                                  << "<none>"
                                  << "changed task priority";
        // Names are trimmed before they enter the sentence, so padding and line breaks do not
        // reach the screen.
        QTest::newRow("subtask added, padded") << int(TaskActivityKind::subtaskAdded) << "  Write docs \n"
                                               << "<none>"
                                               << "added Write docs";
        QTest::newRow("subtask added, blank") << int(TaskActivityKind::subtaskAdded) << "   "
                                              << "<none>"
                                              << "added a subtask";
        QTest::newRow("subtask completed, absent") << int(TaskActivityKind::subtaskCompleted) << "<none>"
                                                   << "<none>"
                                                   << "completed a subtask";
        QTest::newRow("subtask reopened") << int(TaskActivityKind::subtaskReopened) << "QA"
                                          << "<none>"
                                          << "reopened QA";
        QTest::newRow("attachment added") << int(TaskActivityKind::attachmentAdded) << "<none>"
                                          << " spec.pdf"
                                          << "added spec.pdf";
        QTest::newRow("attachment removed, absent") << int(TaskActivityKind::attachmentRemoved) << "<none>"
                                                    << "<none>"
                                                    << "removed an attachment";
    }

    void activitySentences()
    {
        QFETCH(int, kind);
        QFETCH(QString, subtask);
        QFETCH(QString, attachment);
        QFETCH(QString, sentence);
        // Separates an absent name from a blank one, which a plain string column cannot express by
        // itself.
        const auto optional
            = [](const QString &text) { return text == u"<none>" ? std::nullopt : std::optional<QString>(text); };
        QCOMPARE(
            Rules::taskActivityText(entry(TaskActivityKind(kind), optional(subtask), optional(attachment))), sentence);
    }

    // One attachment is rendered twice: first with a caption and a storage path, then changed to
    // show the fallbacks.
    void attachmentRows()
    {
        TaskAttachment stored(QUuid::createUuid(), QUuid(), QUuid(), AttachmentKind::image, QStringLiteral("a.png"),
            QStringLiteral("  Mock-up \n"), 2048, QStringLiteral("bucket"), QStringLiteral("path"));
        TaskRenderedAttachment row = Rules::renderedAttachment(stored);
        QCOMPARE(row.symbol, QStringLiteral("photo"));
        QCOMPARE(row.detail, QStringLiteral("Mock-up"));
        QVERIFY(row.canOpen);
        // With nothing left of the caption after trimming, the detail line falls back to the file
        // size, 2048 bytes shown as "2 KB".
        stored.caption = QStringLiteral(" \n ");
        stored.kind = AttachmentKind::document;
        // Without a storage path there is nothing to fetch, so the row must not offer to open the
        // attachment.
        stored.storageObjectPath = QString();
        row = Rules::renderedAttachment(stored);
        QCOMPARE(row.symbol, QStringLiteral("doc.text"));
        QCOMPARE(row.detail, QStringLiteral("2 KB"));
        QVERIFY(!row.canOpen);
    }

    void activityRows()
    {
        const QUuid known = QUuid::createUuid();
        // Plays the member list with one known person and answers nothing for any other id.
        const auto names = [&](const QUuid &id) {
            return id == known ? std::optional<QString>(QStringLiteral("Ada")) : std::nullopt;
        };
        TaskActivityEntry byKnown = entry(TaskActivityKind::taskCreated, std::nullopt, std::nullopt);
        byKnown.actorID = known;
        byKnown.createdAt = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000); // 2023-11-14 22:13:20 UTC
        const QTimeZone utc = QTimeZone::utc();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const TaskRenderedActivityEntry row = Rules::renderedActivityEntry(byKnown, names, english, utc);
        QCOMPARE(row.actorName, QStringLiteral("Ada"));
        QCOMPARE(row.actionText, QStringLiteral("created this task"));
        // Date, time and day half are checked separately, so the test does not depend on the
        // separators that the locale data puts between them.
        QVERIFY2(row.timestampText.startsWith(QStringLiteral("Nov 14, 2023")), qPrintable(row.timestampText));
        QVERIFY2(row.timestampText.contains(QStringLiteral("10:13")), qPrintable(row.timestampText));
        QVERIFY2(row.timestampText.endsWith(QStringLiteral("PM")), qPrintable(row.timestampText));

        // The time zone moves the wall clock, and the locale orders and names the parts.
        const QString tokyo = Rules::activityTimestampText(
            byKnown.createdAt, QLocale(QLocale::German, QLocale::Germany), QTimeZone("Asia/Tokyo"));
        // German data may write the month as a number or as a short name, so both forms pass. The
        // day is the 15th because Tokyo is already past midnight.
        QVERIFY2(tokyo.contains(QStringLiteral("15.11.2023")) || tokyo.contains(QStringLiteral("15. Nov. 2023")),
            qPrintable(tokyo));
        // Tokyo is nine hours ahead of UTC: 22:13 on the 14th becomes 07:13 on the 15th, on a
        // 24-hour clock.
        QVERIFY2(tokyo.contains(QStringLiteral("07:13")), qPrintable(tokyo));
        // Qt's C locale is the POSIX one, which writes the date as US English does, not year first.
        const QString posix = Rules::activityTimestampText(byKnown.createdAt, QLocale::c(), utc);
        QVERIFY2(posix.startsWith(QStringLiteral("Nov 14, 2023")), qPrintable(posix));

        // Two ways of having no name follow: an actor id the lookup does not know, such as a
        // member who is gone, and an entry with no actor at all. Both read "Someone".
        TaskActivityEntry byGone = byKnown;
        byGone.actorID = QUuid::createUuid();
        QCOMPARE(Rules::renderedActivityEntry(byGone, names, english, utc).actorName, QStringLiteral("Someone"));
        byGone.actorID.reset();
        QCOMPARE(Rules::renderedActivityEntry(byGone, names, english, utc).actorName, QStringLiteral("Someone"));
    }

    // The window is two calendar days in the given zone, with the limit itself included. It is
    // measured on the wall clock, so the number of seconds it covers changes when the clocks do.
    void dueSoon_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("now"); // local wall-clock time in the zone
        QTest::addColumn<qint64>("dueAfterSeconds");
        QTest::addColumn<bool>("dueSoon");
        const qint64 hours48 = 48 * 3600;
        QTest::newRow("at the limit") << "UTC"
                                      << "2026-06-10T12:00:00" << hours48 << true;
        QTest::newRow("a second after") << "UTC"
                                        << "2026-06-10T12:00:00" << hours48 + 1 << false;
        // There is no lower bound: an overdue task that is not done still counts, however old its
        // date.
        QTest::newRow("last month") << "UTC"
                                    << "2026-06-10T12:00:00" << qint64(-30 * 24 * 3600) << true;
        // Clocks go forward on 29 March: two calendar days are 47 hours.
        QTest::newRow("spring forward, limit") << "Europe/Berlin"
                                               << "2026-03-28T12:00:00" << qint64(47 * 3600) << true;
        // Noon on the 28th plus 47 hours is noon on the 30th, because one hour is skipped. One
        // second more is past the limit, although a fixed 48-hour window would still count it.
        QTest::newRow("spring forward, past the limit") << "Europe/Berlin"
                                                        << "2026-03-28T12:00:00" << qint64(47 * 3600 + 1) << false;
        // Clocks go back on 25 October: two calendar days are 49 hours.
        QTest::newRow("fall back, 49 hours") << "Europe/Berlin"
                                             << "2026-10-24T12:00:00" << qint64(49 * 3600) << true;
        // Noon on the 24th plus 49 hours is noon on the 26th, because one hour happens twice. The
        // row before this one would fail under a fixed 48-hour window.
        QTest::newRow("fall back, past") << "Europe/Berlin"
                                         << "2026-10-24T12:00:00" << qint64(49 * 3600 + 1) << false;
    }

    void dueSoon()
    {
        QFETCH(QString, zone);
        QFETCH(QString, now);
        QFETCH(qint64, dueAfterSeconds);
        QFETCH(bool, dueSoon);
        const QTimeZone timeZone(zone.toUtf8());
        // The text carries no zone, so only its date and time are used, and the next line places
        // them in the zone under test.
        const QDateTime local = QDateTime::fromString(now, Qt::ISODate);
        const Timestamp start = Timestamp::fromDateTime(QDateTime(local.date(), local.time(), timeZone));
        // The seconds are added to the absolute time and not to the wall clock, so a clock change
        // cannot slip into the due date itself.
        const Timestamp due
            = Timestamp::fromMicrosecondsSinceEpoch(start.microsecondsSinceEpoch() + dueAfterSeconds * 1'000'000);
        // Only the first task can count. The second is due right now but done, and the third has
        // no due date, so the total is 1 or 0 depending on the row.
        const QList<Task> tasks { task(TaskStatus::review, due), task(TaskStatus::done, start),
            task(TaskStatus::todo, std::nullopt) };
        QCOMPARE(Rules::dueSoonTaskCount(tasks, start, timeZone), dueSoon ? 1 : 0);
    }

    // The result is the sum of unread messages: 3 + 0 + 2 gives 5, where counting conversations
    // with something unread would give 2.
    void unreadMessagesAddUp()
    {
        const auto conversation = [](qint64 unread) {
            return Conversation(QUuid::createUuid(), QUuid(), QStringLiteral("c"), {}, ConversationKind::channel, false,
                {}, unread, Timestamp(), Timestamp());
        };
        QCOMPARE(Rules::unreadConversationCount({ conversation(3), conversation(0), conversation(2) }), 5);
    }

    // Decides which of two tasks linked to the same thing comes first: one that is not done beats
    // a done one, then the later update wins, then the smaller id.
    void linkedTaskPreference()
    {
        const Timestamp early = Timestamp::fromMicrosecondsSinceEpoch(1);
        const Timestamp late = Timestamp::fromMicrosecondsSinceEpoch(2);
        // The done task was updated later and still loses, so the status is compared before the
        // time.
        QVERIFY(Rules::linksBefore(
            task(TaskStatus::todo, std::nullopt, early), task(TaskStatus::done, std::nullopt, late)));
        // Review and to-do rank the same because neither is done; the later update alone decides.
        QVERIFY(Rules::linksBefore(
            task(TaskStatus::review, std::nullopt, late), task(TaskStatus::todo, std::nullopt, early)));
        // The last argument is the task's own id; the project constants serve here only as two ids
        // of known order.
        const Task first = task(TaskStatus::todo, std::nullopt, early, std::nullopt, projectA);
        const Task second = task(TaskStatus::todo, std::nullopt, early, std::nullopt, projectB);
        QVERIFY(Rules::linksBefore(first, second));
        // Asking the other way round makes sure that the order is strict, as sorting requires: two
        // tasks may not each come before the other.
        QVERIFY(!Rules::linksBefore(second, first));
    }

    void viewModes()
    {
        QCOMPARE(title(TaskViewMode::calendar), QStringLiteral("Calendar"));
        QCOMPARE(fromRawValue<TaskViewMode>(u"board"), TaskViewMode::board);
        // Raw values are matched with their case, so a stored value spelled differently gives no
        // mode instead of a near match.
        QVERIFY(!fromRawValue<TaskViewMode>(u"Board"));
        // Edit contexts are equal only for the same id, whereas any two contexts for a new task
        // are equal.
        QVERIFY(TaskEditorContext::edit(projectA) != TaskEditorContext::edit(projectB));
        QVERIFY(TaskEditorContext::create() == TaskEditorContext::create());
    }
};

KAVLO_TEST(TaskRulesTest)

} // namespace TaskRulesSuite
#include "TaskRulesTest.moc"
