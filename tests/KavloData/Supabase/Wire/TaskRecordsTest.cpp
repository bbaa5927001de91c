/*
 * Checks the JSON for tasks, subtasks, projects, activity and attachments. Domain objects pass
 * through a make function and encodeWireBody into bodies with trimmed text, while rows decoded
 * from JSON keep their text untouched and give typed values through their resolved methods. An
 * unknown status or activity word resolves to nothing without failing the row, whereas a missing
 * required key or an unreadable date does fail it. Creation and update bodies for a task must
 * agree field for field, which is enforced by deriving one expected text from the other.
 */
#include "KavloData/Supabase/Wire/TaskRecords.h"

#include "KavloCore/Domain/ProjectDraft.h"
#include "KavloCore/Domain/Task.h"
#include "KavloCore/Domain/TaskAttachment.h"
#include "KavloCore/Domain/TaskDraft.h"
#include "tests/KavloData/Supabase/Wire/WireTestSupport.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace TaskRecordsSuite {

using namespace kavlo;
using kavlo::test::decodeFixture;
using kavlo::test::decodingError;
using kavlo::test::uuid;

namespace {

// The ids are reused across roles: project also stands for a source conversation, and the subtask
// ids stand for source messages.
const QUuid workspace = uuid("0e984725-c51c-4bf4-9960-e1c80e27aba0");
const QUuid project = uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
const QUuid ann = uuid("a3bb189e-8bf9-3888-9912-ace4e6543002");
const QUuid taskID = uuid("11111111-2222-3333-4444-555555555555");
// The three differ in the last digit alone, which makes list order easy to follow in the expected
// bodies.
const QUuid subtaskA = uuid("aaaaaaaa-0000-0000-0000-000000000001");
const QUuid subtaskB = uuid("aaaaaaaa-0000-0000-0000-000000000002");
const QUuid subtaskC = uuid("aaaaaaaa-0000-0000-0000-000000000003");

// The status goes in as raw JSON, so callers pass the quotes as well. The extra text follows
// updated_at and must be empty or begin with a comma. The blanks around the title and the upper
// case HIGH are what taskRow checks.
QByteArray taskRowJson(const QByteArray &status, const QByteArray &extra = {})
{
    return "{\"id\":\"11111111-2222-3333-4444-555555555555\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\","
           "\"project_id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"title\":\" Plan \",\"detail\":\"\","
           "\"status\":"
        + status
        + ",\"priority\":\"HIGH\",\"attachment_count\":2,"
          "\"created_at\":\"2024-03-05T14:07:09Z\",\"updated_at\":\"2024-03-05T14:08:00.5Z\""
        + extra + "}";
}

} // namespace

class TaskRecordsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createTaskFromDraft()
    {
        // TaskDraft takes the priority before the status, while Task takes them the other way
        // round. The four nullopt values are assignee, due date, source conversation and source
        // message.
        const TaskDraft draft(workspace, project, u"  Write brief \n"_qs, u" details "_qs, std::nullopt, std::nullopt,
            TaskPriority::urgent, TaskStatus::inProgress,
            { TaskSubtask(subtaskA, u" one "_qs, false), TaskSubtask(subtaskB, u"   "_qs, true),
                TaskSubtask(subtaskC, u"three"_qs, false) },
            std::nullopt, std::nullopt);
        // Positions come from the place in the list and run 0, 1, 2. The blank second subtask
        // keeps its place with an empty title; dropping it would move the third to position 1. The
        // four unset values leave no keys behind.
        QCOMPARE(encodeWireBody(CreateTaskRPCRequest::make(draft)),
            QByteArray(
                "{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                "\"project_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"task_title\":\"Write brief\","
                "\"task_detail\":\"details\",\"task_status\":\"in_progress\",\"task_priority\":\"urgent\","
                "\"subtasks\":["
                "{\"id\":\"AAAAAAAA-0000-0000-0000-000000000001\",\"title\":\"one\",\"is_done\":false,\"position\":0},"
                "{\"id\":\"AAAAAAAA-0000-0000-0000-000000000002\",\"title\":\"\",\"is_done\":true,\"position\":1},"
                "{\"id\":\"AAAAAAAA-0000-0000-0000-000000000003\",\"title\":\"three\",\"is_done\":false,\"position\":2}"
                "]}"));
    }

    void updateTaskSendsOptionalsWhenPresent()
    {
        // The fourth argument, the 4 and the 2025-01-01 time have no counterpart in the body
        // below.
        const Task task(taskID, workspace, project, ann, u"T"_qs, u"D"_qs, TaskStatus::done, TaskPriority::low, ann,
            test::utc(2025, 3, 5, 9, 30, 0), 4, test::utc(2025, 1, 1, 0, 0, 0), project, subtaskA, {});
        // A due date without a fraction is still written with six digits, .000000. An empty
        // subtask list goes out as [] and is not omitted the way an unset optional is.
        QCOMPARE(encodeWireBody(UpdateTaskRPCRequest::make(task)),
            QByteArray(
                "{\"task_id\":\"11111111-2222-3333-4444-555555555555\","
                "\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                "\"project_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"task_title\":\"T\",\"task_detail\":\"D\","
                "\"task_status\":\"done\",\"task_priority\":\"low\","
                "\"assignee_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\",\"due_date\":\"2025-03-05T09:30:00.000000Z\","
                "\"source_conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                "\"source_message_id\":\"AAAAAAAA-0000-0000-0000-000000000001\",\"subtasks\":[]}"));
        QCOMPARE(encodeWireBody(DeleteTaskRPCRequest { taskID, workspace }),
            QByteArray("{\"task_id\":\"11111111-2222-3333-4444-555555555555\","
                       "\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}"));
    }

    // A creation and an update of the same task write the same fields in the same order; the
    // update only puts the task's id in front.
    void createAndUpdateBodiesShareTheirFields_data()
    {
        // The flag switches the four optional values together. createBody is the expected creation
        // text, and the update text is derived from it.
        QTest::addColumn<bool>("withOptionals");
        QTest::addColumn<QByteArray>("createBody");

        QTest::newRow("no optionals") << false
                                      << QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                                                    "\"project_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                                                    "\"task_title\":\"Plan\",\"task_detail\":\"Notes\","
                                                    "\"task_status\":\"review\",\"task_priority\":\"high\","
                                                    "\"subtasks\":[{\"id\":\"AAAAAAAA-0000-0000-0000-000000000001\","
                                                    "\"title\":\"one\",\"is_done\":true,\"position\":0}]}");
        // The optional fields sit between task_priority and subtasks, in this order. As bytes are
        // compared, moving one of them in either request would fail the test.
        QTest::newRow("every optional") << true
                                        << QByteArray(
                                               "{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                                               "\"project_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                                               "\"task_title\":\"Plan\",\"task_detail\":\"Notes\","
                                               "\"task_status\":\"review\",\"task_priority\":\"high\","
                                               "\"assignee_id\":\"A3BB189E-8BF9-3888-9912-ACE4E6543002\","
                                               "\"due_date\":\"2025-03-05T09:30:00.000000Z\","
                                               "\"source_conversation_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                                               "\"source_message_id\":\"AAAAAAAA-0000-0000-0000-000000000002\","
                                               "\"subtasks\":[{\"id\":\"AAAAAAAA-0000-0000-0000-000000000001\","
                                               "\"title\":\"one\",\"is_done\":true,\"position\":0}]}");
    }

    void createAndUpdateBodiesShareTheirFields()
    {
        QFETCH(bool, withOptionals);
        QFETCH(QByteArray, createBody);

        // The std::optional wrapper on the first branch is needed because the conditional operator
        // finds no common type for QUuid and std::nullopt.
        const std::optional<QUuid> assignee = withOptionals ? std::optional<QUuid>(ann) : std::nullopt;
        const std::optional<Timestamp> dueDate
            = withOptionals ? std::optional<Timestamp>(test::utc(2025, 3, 5, 9, 30, 0)) : std::nullopt;
        const std::optional<QUuid> sourceConversation = withOptionals ? std::optional<QUuid>(project) : std::nullopt;
        // A different id from the one subtask in the list, so mixing up the two would show in the
        // body.
        const std::optional<QUuid> sourceMessage = withOptionals ? std::optional<QUuid>(subtaskB) : std::nullopt;

        const QList<TaskSubtask> subtasks { TaskSubtask(subtaskA, u"one"_qs, true) };
        // The draft and the task get the same values, outer blanks included, so the test also
        // shows that both make functions trim alike. Only the argument order and the task's extra
        // values differ.
        const TaskDraft draft(workspace, project, u" Plan "_qs, u"Notes "_qs, assignee, dueDate, TaskPriority::high,
            TaskStatus::review, subtasks, sourceConversation, sourceMessage);
        const Task task(taskID, workspace, project, ann, u" Plan "_qs, u"Notes "_qs, TaskStatus::review,
            TaskPriority::high, assignee, dueDate, 3, test::utc(2025, 1, 1, 0, 0, 0), sourceConversation, sourceMessage,
            subtasks);

        QCOMPARE(encodeWireBody(CreateTaskRPCRequest::make(draft)), createBody);
        // mid(1) drops the opening brace of the creation body, and the prefix brings its own
        // brace, the task_id and a comma. A body starting {"workspace_id": thus becomes one
        // starting {"task_id":"...","workspace_id": with the remainder unchanged.
        QCOMPARE(encodeWireBody(UpdateTaskRPCRequest::make(task)),
            QByteArray("{\"task_id\":\"11111111-2222-3333-4444-555555555555\",") + createBody.mid(1));
    }

    void projectBodiesAndRow()
    {
        // Each text has a blank or a tab at an edge. The bodies below hold them trimmed, while the
        // blank inside "Q3 plan" stays.
        const ProjectDraft draft(u" Launch "_qs, u"\tQ3 plan "_qs, u" teal"_qs);
        QCOMPARE(encodeWireBody(CreateProjectRPCRequest::make(workspace, draft)),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"project_name\":\"Launch\","
                       "\"project_summary\":\"Q3 plan\",\"project_palette_key\":\"teal\"}"));
        // Both ids are QUuid, so the compiler would not notice a swap; the project comes first in
        // the call and in the body.
        QCOMPARE(encodeWireBody(UpdateProjectRPCRequest::make(project, workspace, draft)),
            QByteArray("{\"project_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                       "\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"project_name\":\"Launch\","
                       "\"project_summary\":\"Q3 plan\",\"project_palette_key\":\"teal\"}"));
        QCOMPARE(encodeWireBody(DeleteProjectRPCRequest { project, workspace }),
            QByteArray("{\"project_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\","
                       "\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\"}"));

        // Two ids and two times are enough for a project row, so name, palette key and creator
        // have to cope with being absent.
        const auto row = decodeFixture<ProjectRow>(
            "{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-"
            "e1c80e27aba0\","
            "\"created_at\":\"2024-03-05T14:07:09Z\",\"updated_at\":\"2024-03-05T14:07:09Z\"}");
        QCOMPARE(row.name, std::nullopt);
        QCOMPARE(row.paletteKey, std::nullopt);
        QCOMPARE(row.createdBy, std::nullopt);
    }

    void taskRow()
    {
        // The status has mixed case and a trailing blank, the assignee is null, and the due date
        // ends in +00:00 where the fixture's other times use Z. None of this may fail the row.
        const auto row = decodeFixture<TaskRow>(taskRowJson("\"In_Progress \"",
            ",\"assignee_id\":null,\"due_date\":\"2025-03-05T09:30:00+00:00\",\"created_by\":\"a3bb189e-8bf9-3888-9912-"
            "ace4e6543002\""));
        QCOMPARE(row.id, taskID);
        // A row keeps the blanks that the create and update requests would trim.
        QCOMPARE(row.title, u" Plan "_qs);
        QCOMPARE(row.resolvedStatus(), std::optional(TaskStatus::inProgress));
        QCOMPARE(row.resolvedPriority(), std::optional(TaskPriority::high));
        QCOMPARE(row.assigneeID, std::nullopt);
        QCOMPARE(row.dueDate, std::optional(test::utc(2025, 3, 5, 9, 30, 0)));
        QCOMPARE(row.attachmentCount, qint64(2));
        QCOMPARE(row.createdBy, std::optional(ann));
        // The fraction is read by place and not as a count: .5 is 500000 microseconds, not 5.
        QCOMPARE(row.updatedAt, test::utc(2024, 3, 5, 14, 8, 0, 500000));

        // An unknown status is the repository's business, not a decoding error.
        QCOMPARE(decodeFixture<TaskRow>(taskRowJson("\"blocked\"")).resolvedStatus(), std::nullopt);
        // Renaming the key takes created_at away, which shows that it is required.
        QVERIFY(decodingError<TaskRow>(taskRowJson("\"todo\"").replace("\"created_at\"", "\"created\"")));
        // A date without a time of day is not accepted. The whole row fails, even though due_date
        // may be absent altogether, and the path names the field.
        const auto dateOnly = decodingError<TaskRow>(taskRowJson("\"todo\"", ",\"due_date\":\"2025-03-05\""));
        QVERIFY(dateOnly);
        QCOMPARE(dateOnly->codingPath(), QStringList { u"due_date"_qs });
    }

    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TaskStatus>>("status");
        QTest::newRow("todo") << u"todo"_qs << std::optional(TaskStatus::todo);
        QTest::newRow("in_progress") << u"in_progress"_qs << std::optional(TaskStatus::inProgress);
        // The joined spelling is accepted next to in_progress, whatever its case.
        QTest::newRow("inprogress") << u"InProgress"_qs << std::optional(TaskStatus::inProgress);
        QTest::newRow("review") << u" REVIEW\n"_qs << std::optional(TaskStatus::review);
        QTest::newRow("done") << u"done"_qs << std::optional(TaskStatus::done);
        // Blanks are trimmed at the ends but not ignored between the words.
        QTest::newRow("in progress with a blank") << u"in progress"_qs << std::optional<TaskStatus>();
        QTest::newRow("empty") << QString() << std::optional<TaskStatus>();
    }
    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<TaskStatus>, status);
        QCOMPARE(taskStatusFromWire(text), status);
        // What is written must be readable again: InProgress reads as inProgress, and the text
        // wireValue gives for that must lead back to inProgress. Cases without a status are
        // skipped, as there is no value to dereference.
        if (status)
            QCOMPARE(taskStatusFromWire(wireValue(*status)), status);
    }

    void priorityAndActivityTexts()
    {
        // Walking allCases covers a priority added later without a change here. Each is tried in
        // upper case with a leading blank, so high becomes " HIGH".
        for (const TaskPriority priority : allCases<TaskPriority>)
            QCOMPARE(taskPriorityFromWire(u' ' + wireValue(priority).toUpper()), std::optional(priority));
        QCOMPARE(taskPriorityFromWire(u"critical"), std::nullopt);
        QCOMPARE(
            taskActivityKindFromWire(u" Task_Status_Changed "), std::optional(TaskActivityKind::taskStatusChanged));
        QCOMPARE(taskActivityKindFromWire(u"attachment_removed"), std::optional(TaskActivityKind::attachmentRemoved));
        // Activity kinds need their underscores. Ignoring case is not enough to match the joined
        // form, although a joined InProgress does pass as a status.
        QCOMPARE(taskActivityKindFromWire(u"taskStatusChanged"), std::nullopt);
        QCOMPARE(taskActivityKindFromWire(u"comment_added"), std::nullopt);
    }

    void subtaskAndActivityRows()
    {
        const auto subtask = decodeFixture<TaskSubtaskRow>(
            "{\"id\":\"aaaaaaaa-0000-0000-0000-000000000001\",\"task_id\":\"11111111-2222-3333-4444-555555555555\","
            "\"workspace_id\":\"0e984725-c51c-4bf4-9960-e1c80e27aba0\",\"title\":\"one\",\"is_done\":false,"
            "\"position\":3,"
            "\"created_at\":\"2024-03-05T14:07:09Z\",\"updated_at\":\"2024-03-05T14:07:09Z\"}");
        QCOMPARE(subtask.position, qint64(3));

        // The second event has an unknown kind and a null actor. It stays in the list with an
        // empty resolved kind, so one unfamiliar event does not cost the caller the rest.
        const auto activity = decodeFixture<QList<TaskActivityEventRow>>(
            "[{\"id\":\"aaaaaaaa-0000-0000-0000-000000000002\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-"
            "e1c80e27aba0\","
            "\"task_id\":\"11111111-2222-3333-4444-555555555555\",\"kind\":\"SUBTASK_ADDED\",\"subtask_title\":\"one\","
            "\"created_at\":\"2024-03-05T14:07:09Z\"},"
            "{\"id\":\"aaaaaaaa-0000-0000-0000-000000000003\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-"
            "e1c80e27aba0\","
            "\"task_id\":\"11111111-2222-3333-4444-555555555555\",\"kind\":\"mystery\",\"actor_id\":null,"
            "\"created_at\":\"2024-03-05T14:07:09Z\"}]");
        QCOMPARE(activity.size(), 2);
        QCOMPARE(activity[0].resolvedKind(), std::optional(TaskActivityKind::subtaskAdded));
        QCOMPARE(activity[0].subtaskTitle, std::optional(u"one"_qs));
        QCOMPARE(activity[1].resolvedKind(), std::nullopt);
    }

    void attachmentInsertDefaults()
    {
        // Name, bucket and MIME type are blank, the size is negative and there is no uploader,
        // which puts the replacements in make to work.
        const TaskAttachment blank(uuid("aaaaaaaa-0000-0000-0000-000000000009"), workspace, taskID,
            AttachmentKind::document, u"  "_qs, u" note "_qs, -3, u" "_qs, u" t/a/x.bin "_qs, u"  "_qs, std::nullopt);
        // A blank bucket becomes task-attachments, a blank file name becomes attachment, and -3
        // becomes 0. MIME type and uploader have no replacement, so their keys are left out. Path
        // and caption are trimmed.
        QCOMPARE(encodeWireBody(TaskAttachmentInsertRequest::make(workspace, taskID, blank)),
            QByteArray("{\"workspace_id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\","
                       "\"task_id\":\"11111111-2222-3333-4444-555555555555\",\"storage_bucket\":\"task-attachments\","
                       "\"storage_object_path\":\"t/a/"
                       "x.bin\",\"file_name\":\"attachment\",\"caption\":\"note\",\"byte_size\":0}"));

        const TaskAttachment full(uuid("aaaaaaaa-0000-0000-0000-000000000009"), workspace, taskID,
            AttachmentKind::image, u"a.png"_qs, QString(), 10, u"task-attachments"_qs, u"t/a/a.png"_qs, u"image/png"_qs,
            ann);
        // Parsing the body makes these checks independent of key order. They cover the two keys
        // that the blank attachment leaves out, and a size that passes through unchanged.
        const Json body = parseWireJson(encodeWireBody(TaskAttachmentInsertRequest::make(workspace, taskID, full)));
        QVERIFY(body["uploaded_by"] == Json("A3BB189E-8BF9-3888-9912-ACE4E6543002"));
        QVERIFY(body["mime_type"] == Json("image/png"));
        QVERIFY(body["byte_size"] == Json(10));
        // The attachment has an id of its own, but the insert body must carry neither that nor a
        // creation time.
        QVERIFY(!body.contains("id") && !body.contains("created_at"));
    }

    void attachmentRow()
    {
        // The size is text here, and the bucket, file name, caption and MIME type are absent; the
        // row has to decode all the same.
        const QByteArray json
            = "{\"id\":\"aaaaaaaa-0000-0000-0000-000000000009\",\"workspace_id\":\"0e984725-c51c-4bf4-9960-"
              "e1c80e27aba0\","
              "\"task_id\":\"11111111-2222-3333-4444-555555555555\",\"uploaded_by\":\"a3bb189e-8bf9-3888-9912-"
              "ace4e6543002\","
              "\"storage_object_path\":\"t/a/a.png\",\"byte_size\":\"12\",\"created_at\":\"2024-03-05T14:07:09Z\"}";
        const auto row = decodeFixture<TaskAttachmentRow>(json);
        // A size of the wrong JSON type counts as 0 and does not fail the row, which is more
        // lenient than the handling of is_read or rank in other rows.
        QCOMPARE(row.byteSize, qint64(0));
        QCOMPARE(row.fileName, std::nullopt);
        // A negative size is raised to 0 on reading, just as on insert. The replaced text includes
        // the quotes, so the value changes from a string to a number. replace works in place,
        // hence the copy of the const json.
        QCOMPARE(decodeFixture<TaskAttachmentRow>(QByteArray(json).replace("\"12\"", "-3")).byteSize, qint64(0));
        QCOMPARE(decodeFixture<TaskAttachmentRow>(QByteArray(json).replace("\"12\"", "12")).byteSize, qint64(12));
        // A row must name its uploader, although an insert may leave it out.
        QVERIFY(decodingError<TaskAttachmentRow>(QByteArray(json).replace("\"uploaded_by\"", "\"by\"")));
    }
};

KAVLO_TEST(TaskRecordsTest)

} // namespace TaskRecordsSuite
#include "TaskRecordsTest.moc"
