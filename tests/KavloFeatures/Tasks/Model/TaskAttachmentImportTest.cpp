/*
 * Drives the import of picked files into a task through fakes that each test answers by hand.
 * Picked URLs lead to a staging request, the staged files are uploaded one at a time, each stored
 * upload is persisted, and a reload of the task list then brings the new count. Because a test
 * decides when a step is answered, it can stop between two of them to switch workspace, select
 * another task or inject a failure. What is observed is the uploading flag, the toast, the error
 * line, the captured events and the staged copies deleted.
 */
#include "tests/KavloFeatures/Tasks/Model/TaskFakes.h"
#include "tests/support/KavloTest.h"

#include <QSignalSpy>
#include <QTest>

namespace TaskAttachmentImportSuite {

using namespace kavlo;
using namespace kavlo::tasktest;
using namespace std::chrono_literals;

namespace {

// The members are initialised after the TaskFixture base and before the constructor body, so
// makeTask can already be used for `task`, and the body can install it.
struct ImportFixture : TaskFixture {
    ImportFixture()
    {
        // Installing the list leaves this task selected, which start() relies on because it
        // imports into the selected task and passes no id.
        controller.installTasks({ task });
        settleSupplementalLoad();
    }

    //! Starts an import of `count` picked files for the task and lets it reach the staging.
    void start(int count)
    {
        QList<QUrl> urls;
        // For a count of 3 this gives /picked/0.txt to /picked/2.txt. What comes out of the
        // staging is decided by the test's answer and not by these paths.
        for (int i = 0; i < count; ++i)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/picked/%1.txt").arg(i)));
        controller.importSelectedTaskAttachments(urls);
        runPendingTurns();
    }

    Task task = makeTask(QStringLiteral("Spec"));
    StagedFiles files;
};

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot
// without that ending. Each test builds its own fixture, so no state passes from one to the next.
class TaskAttachmentImportTest : public QObject {
    Q_OBJECT

private slots:
    // Each row breaks one precondition and leaves the others as the fixture set them, so a failing
    // row points to the guard concerned.
    void guardsStartNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no files") << "empty";
        QTest::newRow("unknown task") << "unknown";
        QTest::newRow("signed out") << "signedOut";
        QTest::newRow("not ready") << "notReady";
    }

    void guardsStartNothing()
    {
        QFETCH(QString, situation);
        ImportFixture f;
        const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/picked/a.txt")) };
        if (situation == u"empty")
            f.controller.importTaskAttachments({}, f.task.id());
        else if (situation == u"unknown")
            f.controller.importTaskAttachments(urls, QUuid::createUuid());
        else {
            // The user or the phase is changed after the fixture has installed its task, so the
            // task is listed and the import is what meets the changed state.
            if (situation == u"signedOut")
                f.host.user.reset();
            else
                f.host.phase = KavloAppPhase::bootstrapping;
            f.controller.importTaskAttachments(urls, f.task.id());
        }
        // The turns run before the checks, so that a staging request made in a later turn would
        // still be seen.
        runPendingTurns();
        QVERIFY(f.host.stagingRequests.isEmpty());
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
        QVERIFY(f.host.toasts.isEmpty());
    }

    // Three files are picked: two come out of the staging and one is named as failed, so the toast
    // must report 2 uploaded and 1 failed.
    void stagedFilesAreUploadedAndCountedWithTheFailures()
    {
        ImportFixture f;
        f.start(3);
        QVERIFY(f.controller.isUploadingSelectedTaskAttachments());
        // The first list holds the staged files, the second the names of those that could not be
        // staged.
        const TaskFileStagingResult staging { { f.files.add(QStringLiteral("a.txt"), "alpha"),
                                                  f.files.add(QStringLiteral("b.txt"), "beta") },
            { QStringLiteral("huge.mov") } };
        f.host.stagings.next()->answer(staging);
        // The uploads go one at a time: answering the first lets the second be sent, so next() is
        // called once for each file and in their order.
        f.host.uploads->uploads.next()->answer(Done {});
        f.host.uploads->uploads.next()->answer(Done {});
        QCOMPARE(f.host.uploads->uploadedNames, (QStringList { QStringLiteral("a.txt"), QStringLiteral("b.txt") }));
        QCOMPARE(f.host.uploads->uploadedBytes.front(), QByteArray("alpha"));
        QCOMPARE(f.host.repository->persisted.size(), 2);

        Task counted = f.task;
        // The count on screen comes from the reloaded list, so the fake has to answer with the
        // raised number for the controller to show it.
        counted.attachmentCount = 2;
        f.host.repository->taskLists.next()->answer({ counted });
        QCOMPARE(f.controller.tasks().front().attachmentCount, 2);
        QVERIFY(f.controller.isLoadingSelectedTaskAttachments()); // refreshed without clearing
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Task attachments updated"),
                QStringLiteral("Uploaded 2 attachments. 1 file failed to import."), QStringLiteral("paperclip"), 6s));
        // Two copies existed and two are deleted; huge.mov never had a staged copy.
        QCOMPARE(f.host.deletedStagedFiles.size(), 2);
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
    }

    // The limit is checked against the size recorded in the staged file and not against its
    // content, which lets a few bytes on disk stand for a huge file.
    void aFileOverTheLimitIsCountedNeverUploaded()
    {
        ImportFixture f;
        f.start(2);
        StagedTaskFile huge = f.files.add(QStringLiteral("huge.mov"), "small on disk");
        // 32 * 1024 * 1024 is 33'554'432, so this is one byte over the limit.
        huge.byteSize = 33'554'433;
        // The staging reports no failures here, yet the toast counts one: the oversized file is
        // refused after staging and added to the failed ones.
        f.host.stagings.next()->answer({ { f.files.add(QStringLiteral("ok.txt"), "ok"), huge }, {} });
        f.host.uploads->uploads.next()->answer(Done {});
        f.host.repository->taskLists.next()->answer({ f.task });
        QCOMPARE(f.host.uploads->uploadedNames, QStringList { QStringLiteral("ok.txt") });
        QCOMPARE(f.host.currentToast->detail, QStringLiteral("Uploaded 1 attachment. 1 file failed to import."));
        // The refused file's staged copy is deleted along with the uploaded one.
        QCOMPARE(f.host.deletedStagedFiles.size(), 2);

        // Exactly 32 MiB is still taken.
        f.start(1);
        StagedTaskFile limit = f.files.add(QStringLiteral("limit.bin"), "x");
        limit.byteSize = 33'554'432;
        f.host.stagings.next()->answer({ { limit }, {} });
        // The total covers both imports, ok.txt and then limit.bin. The name is recorded when the
        // upload is sent, so it needs no answer first.
        QCOMPARE(f.host.uploads->uploadedNames.size(), 2);
    }

    // With nothing to upload the import ends at once: the flag is down, and the toast names the
    // failed file instead of giving counts.
    void nothingStagedOnlySaysWhichFilesFailed()
    {
        ImportFixture f;
        f.start(1);
        f.host.stagings.next()->answer({ {}, { QStringLiteral("folder") } });
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Attachment import failed"),
                QStringLiteral("Couldn\u2019t attach folder."), QStringLiteral("paperclip"), 6s));
        QVERIFY(f.host.uploads->uploadedNames.isEmpty());
        QVERIFY(f.host.deletedStagedFiles.isEmpty());
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
    }

    // The first file stays stored, the second fails and the third is not sent, but the staged
    // copies of all three are deleted.
    void aFailedUploadStopsTheRestAndIsReported()
    {
        ImportFixture f;
        f.start(3);
        f.host.stagings.next()->answer(
            { { f.files.add(QStringLiteral("1.txt"), "1"), f.files.add(QStringLiteral("2.txt"), "2"),
                  f.files.add(QStringLiteral("3.txt"), "3") },
                {} });
        f.host.uploads->uploads.next()->answer(Done {});
        f.host.uploads->uploads.next()->fail(failure(QStringLiteral("Storage quota exceeded.")));
        QCOMPARE(f.host.uploads->uploadedNames.size(), 2); // the third is never sent
        QCOMPARE(f.host.repository->persisted.size(), 1);
        QCOMPARE(f.controller.selectedTaskAttachmentsErrorMessage(), QStringLiteral("Storage quota exceeded."));
        QCOMPARE(f.host.captures.size(), 1);
        QCOMPARE(f.host.captures.front().first, QStringLiteral("task_attachment_upload_failed"));
        const QMap<QString, QString> properties = f.host.captures.front().second;
        // Attempted counts the staged files, 3, although just two uploads were sent.
        QCOMPARE(properties.value(QStringLiteral("attempted_uploads")), QStringLiteral("3"));
        QCOMPARE(properties.value(QStringLiteral("task_id")), f.task.id().toString(QUuid::WithoutBraces));
        QCOMPARE(properties.value(QStringLiteral("workspace_id")), f.workspaceID.toString(QUuid::WithoutBraces));
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Task attachment upload failed"),
                QStringLiteral("Storage quota exceeded."), QStringLiteral("paperclip"), 8s));
        QCOMPARE(f.host.deletedStagedFiles.size(), 3);
        // A failed upload asks for no task list, even though one file was stored before it.
        QCOMPARE(f.host.repository->taskLists.total(), 0);
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
    }

    // Once the files are stored, a failing list reload is a matter for the log: the user still
    // gets the success toast, with no error line and no captured event.
    void storedFilesWithAFailedReloadAreReportedAsStored()
    {
        ImportFixture f;
        f.start(1);
        f.host.stagings.next()->answer({ { f.files.add(QStringLiteral("a.txt"), "a") }, {} });
        f.host.uploads->uploads.next()->answer(Done {});
        // This must be set before the reload fails, and Qt Test fails the test if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "[KavloTasks] Task list reload after an attachment upload failed");
        f.host.repository->taskLists.next()->fail(failure(QStringLiteral("Timed out.")));
        QCOMPARE(f.host.currentToast,
            ToastState::after(QStringLiteral("Task attachments updated"), QStringLiteral("Uploaded 1 attachment."),
                QStringLiteral("paperclip"), 6s));
        QVERIFY(!f.controller.selectedTaskAttachmentsErrorMessage());
        QVERIFY(f.host.captures.isEmpty());
    }

    void aSwitchBeforeTheEndLeavesNothingVisible()
    {
        ImportFixture f;
        f.start(1);
        f.host.stagings.next()->answer({ { f.files.add(QStringLiteral("a.txt"), "a") }, {} });
        // The switch comes while the upload is unanswered and changes just the host's selected
        // workspace, so the import has to notice it by itself when the upload ends.
        f.host.selectedWorkspace = QUuid::createUuid();
        f.host.uploads->uploads.next()->answer(Done {});
        QCOMPARE(f.host.repository->persisted.size(), 1); // still stored
        QCOMPARE(f.host.repository->taskLists.total(), 0);
        QVERIFY(f.host.toasts.isEmpty());
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
        QCOMPARE(f.host.deletedStagedFiles.size(), 1);
    }

    // Here the switch comes one step later than in the test above, when the list reload is already
    // waiting for its answer.
    void aReloadAnsweredAfterASwitchStaysOutOfTheNewWorkspace()
    {
        ImportFixture f;
        f.start(1);
        f.host.stagings.next()->answer({ { f.files.add(QStringLiteral("a.txt"), "a") }, {} });
        f.host.uploads->uploads.next()->answer(Done {});
        f.host.selectedWorkspace = QUuid::createUuid();
        // The empty list stands for the new workspace. If the late answer were applied, the old
        // workspace's task would appear in it.
        f.controller.installTasks({});
        Task counted = f.task;
        counted.attachmentCount = 1;
        f.host.repository->taskLists.next()->answer({ counted });
        QVERIFY(f.controller.tasks().isEmpty());
    }

    // The flag tells that the task on screen is receiving files: selecting another task while the
    // import runs shows that one idle, and coming back shows the upload again until it ends.
    void theUploadFlagStaysWithTheTaskImportedInto()
    {
        ImportFixture f;
        const Task other = f.makeTask(QStringLiteral("Other"));
        f.controller.installTasks({ f.task, other });
        f.settleSupplementalLoad();
        QCOMPARE(f.controller.selectedTaskID(), std::optional<QUuid>(f.task.id()));
        QSignalSpy changes(&f.controller, &TasksController::selectedTaskSupplementalStateChanged);
        f.start(1);
        QVERIFY(f.controller.isUploadingSelectedTaskAttachments());

        f.controller.selectTask(other.id());
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
        f.settleSupplementalLoad();
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
        f.controller.selectTask(f.task.id());
        QVERIFY(f.controller.isUploadingSelectedTaskAttachments());
        f.settleSupplementalLoad();

        f.host.stagings.next()->answer({ { f.files.add(QStringLiteral("a.txt"), "a") }, {} });
        f.host.uploads->uploads.next()->answer(Done {});
        // The last upload is stored, but the import lasts until the list reload is answered, and
        // the flag with it.
        QVERIFY(f.controller.isUploadingSelectedTaskAttachments());
        // Counted just before the final answer, so that the signals from the selection changes
        // above can't satisfy the check below.
        const qsizetype before = changes.size();
        f.host.repository->taskLists.next()->answer({ f.task, other });
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
        QVERIFY(changes.size() > before);
    }

    void anUnselectedTaskLeavesTheSelectedTasksLineAlone()
    {
        ImportFixture f;
        const Task other = f.makeTask(QStringLiteral("Other"));
        f.controller.installTasks({ f.task, other });
        f.controller.importTaskAttachments({ QUrl::fromLocalFile(QStringLiteral("/picked/x")) }, other.id());
        QVERIFY(!f.controller.isUploadingSelectedTaskAttachments());
        runPendingTurns();
        f.host.stagings.next()->answer({ { f.files.add(QStringLiteral("x"), "x") }, {} });
        // The task was not selected when its import began. Its error is shown because it is
        // selected when the failure arrives.
        f.controller.selectTask(other.id()); // selected by the time it fails
        f.host.uploads->uploads.next()->fail(failure(QStringLiteral("Refused.")));
        QCOMPARE(f.controller.selectedTaskAttachmentsErrorMessage(), QStringLiteral("Refused."));
    }
};

KAVLO_TEST(TaskAttachmentImportTest)

} // namespace TaskAttachmentImportSuite
#include "TaskAttachmentImportTest.moc"
