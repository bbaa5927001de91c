/*
 * Runs KavloAppModelTasksHost over a model built by ModelHarness. One case puts real files on
 * disk, waits for staging, compares the copy with its source and then has the copy deleted. The
 * other bootstraps the seeded workspace and asks for messages by id, a member's name and the
 * viewer's role. In each case the host is declared after the harness, so it is destroyed before
 * the model it refers to.
 */
#include "KavloFeatures/AppModel/KavloAppModelTasksHost.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace ModelTasksHostSuite {

using namespace kavlo;
using namespace kavlo::test;

// What the model answers the task side beyond plain reads: picked files staged off the main thread
// into a private folder, and the source message of a new task looked up in the loaded timelines.
class ModelTasksHostTest : public QObject {
    Q_OBJECT

private slots:
    void pickedFilesAreCopiedIntoTheStagingFolderAndDeletedAfter()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        QTemporaryDir picked;
        QTemporaryDir cache;
        QVERIFY(picked.isValid() && cache.isValid());
        const QString notes = QDir(picked.path()).filePath(QStringLiteral("notes.txt"));
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("release notes");
        }
        // A directory exists on disk but cannot be staged as a file, which gives the call below
        // one good and one failing input.
        QVERIFY(QDir(picked.path()).mkdir(QStringLiteral("folder")));
        KavloAppModelTasksHost host(model, cache.path());

        const TaskFileStagingResult result = syncWait(host.stageTaskFiles({ QUrl::fromLocalFile(notes),
            QUrl::fromLocalFile(QDir(picked.path()).filePath(QStringLiteral("folder"))) }));
        // The failure is reported by bare name, not by path, and does not keep the text file from
        // being staged.
        QCOMPARE(result.failedFileNames, QStringList { QStringLiteral("folder") });
        QCOMPARE(result.staged.size(), 1);
        const StagedTaskFile &staged = result.staged.first();
        QCOMPARE(staged.fileName, QStringLiteral("notes.txt"));
        // "release notes" is 7 + 1 + 5 = 13 bytes.
        QCOMPARE(staged.byteSize, qint64(13));
        QVERIFY(staged.kind == AttachmentKind::document);
        QCOMPARE(staged.mimeType, std::optional<QString>(QStringLiteral("text/plain")));
        const QString stagedPath = staged.stagingFileURL.toLocalFile();
        QVERIFY(stagedPath.startsWith(cache.path()));
        QFile copy(stagedPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("release notes"));
        // Windows refuses to remove a file that is still open, so the handle goes before the
        // deletion.
        copy.close();
        QVERIFY(QFile::exists(notes)); // the picked file stays where it was

        host.deleteStagedTaskFiles(result.staged);
        // Nothing is awaited for the deletion, so the check polls; a single look could come too
        // early.
        QTRY_VERIFY(!QFile::exists(stagedPath));
    }

    void aSourceMessageIsFoundInTheSelectedThenAnyLoadedTimeline()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        model.selectConversation(Seed::designConversationID);
        runPendingTurns();
        const QList<Message> design = model.chat().messagesByConversation(Seed::designConversationID);
        const QList<Message> engineering = model.chat().messagesByConversation(Seed::engineeringConversationID);
        // Calling last() or first() on an empty list is undefined, so both timelines must hold
        // messages before they are used.
        QVERIFY(!design.isEmpty() && !engineering.isEmpty());
        KavloAppModelTasksHost host(model);

        const std::optional<MessageSourceContext> inSelected = host.messageSourceContext(design.last().id());
        QVERIFY(inSelected);
        QCOMPARE(inSelected->conversationID, Seed::designConversationID);
        QCOMPARE(inSelected->message.body, design.last().body);
        // Engineering is loaded but not selected, so this id is found only by looking past the
        // selected timeline.
        const std::optional<MessageSourceContext> elsewhere = host.messageSourceContext(engineering.first().id());
        QVERIFY(elsewhere);
        QCOMPARE(elsewhere->conversationID, Seed::engineeringConversationID);
        QVERIFY(!host.messageSourceContext(QUuid::createUuid()));

        QCOMPARE(host.memberDisplayName(Seed::lennaID), std::optional<QString>(QStringLiteral("Lenna Varsk")));
        QCOMPARE(host.viewerRole(), WorkspaceRole::owner);
    }
};

KAVLO_TEST(ModelTasksHostTest)

} // namespace ModelTasksHostSuite
#include "ModelTasksHostTest.moc"
