/*
 * Checks the opening and downloading of a task's attachment while the answers it waits for are
 * held back. Each test starts a transfer, lets pending work run, then takes the held call and
 * answers it, so the state before and after the answer can be checked apart. The fixture stands in
 * for the link fetch, the save and the desktop, and records what reaches the last two.
 */
#include "KavloFeatures/Tasks/View/TaskAttachmentTransfers.h"

#include "tests/KavloFeatures/Administration/Model/HeldAnswer.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace TaskAttachmentTransfersSuite {

using namespace kavlo;
using namespace kavlo::admintest;
using namespace Qt::StringLiterals;

namespace {

TaskAttachment storedFile()
{
    // The ids are random on each call, so a test that compares attachments must keep the one it
    // passed in.
    return TaskAttachment(QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), AttachmentKind::document,
        u"brief.pdf"_s, QString(), 2048, u"task-attachments"_s, u"w/t/brief.pdf"_s);
}

// The link fetch and the save answer when the test says so; the opened links are recorded.
struct Transfers {
    HeldCalls<std::optional<QUrl>> links;
    HeldCalls<Done> saves;
    QList<TaskAttachment> saved;
    QList<QUrl> opened;
    // The callbacks capture this, so the fixture must stay at one address. Being declared last,
    // the transfers are built after the members the callbacks use and destroyed before them.
    std::unique_ptr<TaskAttachmentTransfers> transfers = std::make_unique<TaskAttachmentTransfers>(
        [this](TaskAttachment) -> QCoro::Task<std::optional<QUrl>> { co_return co_await links.hold()->wait(); },
        [this](TaskAttachment attachment) -> QCoro::Task<void> {
            // Recorded before the wait, so a test sees which file was asked for while the save is
            // still unanswered.
            saved.append(attachment);
            co_await saves.hold()->wait();
        },
        [this](const QUrl &url) { opened.append(url); });
};

} // namespace

class TaskAttachmentTransfersTest : public QObject {
    Q_OBJECT

private slots:
    void openHandsTheFetchedLinkToTheDesktop()
    {
        Transfers t;
        t.transfers->openAttachment(storedFile());
        runPendingTurns();
        // The fetch has started but has no answer yet, so nothing may have been opened.
        QVERIFY(t.opened.isEmpty());
        t.links.next()->answer(QUrl(u"https://files.example/signed/brief.pdf"_s));
        runPendingTurns();
        QCOMPARE(t.opened, QList<QUrl> { QUrl(u"https://files.example/signed/brief.pdf"_s) });
    }

    void noLinkOpensNothing()
    {
        Transfers t;
        t.transfers->openAttachment(storedFile());
        runPendingTurns();
        t.links.next()->answer(std::nullopt);
        runPendingTurns();
        QVERIFY(t.opened.isEmpty());
    }

    void aDownloadSavesTheFileItWasAskedFor()
    {
        Transfers t;
        const TaskAttachment file = storedFile();
        t.transfers->downloadAttachment(file);
        runPendingTurns();
        QCOMPARE(t.saved, QList<TaskAttachment> { file });
        // Releases the waiting save so that it can finish while the fixture still exists.
        t.saves.next()->answer({});
        runPendingTurns();
    }

    void aLinkArrivingAfterTheTransfersAreGoneOpensNothing()
    {
        Transfers t;
        t.transfers->openAttachment(storedFile());
        runPendingTurns();
        // Takes hold of the call while the fetch is waiting. The transfers are then destroyed
        // before the answer comes, which is the order under test: the late link must not reach the
        // open callback.
        auto held = t.links.next();
        t.transfers.reset();
        held->answer(QUrl(u"https://files.example/late"_s));
        runPendingTurns();
        QVERIFY(t.opened.isEmpty());
    }
};

KAVLO_TEST(TaskAttachmentTransfersTest)

} // namespace TaskAttachmentTransfersSuite
#include "TaskAttachmentTransfersTest.moc"
