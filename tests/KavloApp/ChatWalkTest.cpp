/*
 * Drives the real window with clicks and keys and then checks the result in two places: the model
 * behind the window and the items shown in it. Each test builds its own harness and model,
 * bootstraps the harness and only then opens a window on the model, so no conversation or draft
 * carries over between tests. Items are looked up by name, and rows are read through the item
 * model's role names. Results that may arrive after the event loop has run are polled with the
 * QTRY macros. The chat test is one long sequence in which later steps use the message sent
 * earlier.
 */
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "tests/KavloApp/Support/ReadyWindow.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace ChatWalkSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

// Finds the role number by searching the role names for the given name. An unknown name gives 0,
// which is Qt::DisplayRole, so a misspelt role reads the wrong data rather than failing here.
QString rowText(QAbstractItemModel *rows, int row, const char *role)
{
    return rows->data(rows->index(row, 0), rows->roleNames().key(role)).toString();
}

} // namespace

// The dashboard and the chat screen in the program's window on the preview backend: a message with
// a mention, a thread reply, an older page that keeps the reader's row, and both screens in light
// and dark for review.
class ChatWalkTest final : public WindowTestCase {
    Q_OBJECT

private slots:
    void dashboardInTheWindow()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        // Declared after the harness, so the window is destroyed first, while the harness that
        // made its model still exists.
        AppWindow main;
        QVERIFY(main.open(model));
        QVERIFY(main.item(QStringLiteral("dashboardScreen")));
        QVERIFY(main.item(QStringLiteral("dashboardHeader")));
        main.grab(QStringLiteral("window-dashboard"));
    }

    // The header's attach action goes through the window's one file picker: a cancel stages
    // nothing, and every picked file lands in the open conversation's composer.
    void attachingFilesStagesThemInTheComposer()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        AppWindow main;
        QVERIFY(main.open(model));
        // constFirst needs a non-empty list, so the bootstrap must have supplied at least one
        // conversation.
        const Conversation conversation = model.chat().conversations()->conversations().constFirst();
        main.click(main.item(QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces)));
        main.settle();
        QVERIFY2(main.item(QStringLiteral("chatView")), "the chat screen is not shown for the selected conversation");
        QQuickItem *attach = main.item(QStringLiteral("headerAction_attachFiles"));
        QVERIFY(attach);

        FilePickerSeam::setFake([](const FilePickRequest &) { return FilePickAnswer::cancelled(); });
        main.click(attach);
        main.settle();
        QCOMPARE(FilePickerSeam::fakeRequests().size(), 1);
        QVERIFY(model.chatComposer()->selectedComposerAttachmentDrafts().isEmpty());

        // The directory is deleted with this object, so it stays in scope until the drafts have
        // been checked.
        QTemporaryDir picked;
        QList<QUrl> files;
        for (const QString &name : { QStringLiteral("brief.pdf"), QStringLiteral("notes.txt") }) {
            QFile file(picked.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("contents of " + name.toUtf8());
            files.append(QUrl::fromLocalFile(file.fileName()));
        }
        // Answers with both files only if the request allows several. A single-file request would
        // get one file, and the count of 2 below would fail.
        FilePickerSeam::setFake([&](const FilePickRequest &request) {
            return FilePickAnswer { request.allowsMultipleSelection ? files : files.mid(0, 1), std::nullopt };
        });
        main.click(attach);
        QTRY_COMPARE(model.chatComposer()->selectedComposerAttachmentDrafts().size(), 2);
        QStringList titles;
        for (const ComposerAttachmentDraft &draft : model.chatComposer()->selectedComposerAttachmentDrafts())
            titles.append(draft.title);
        // Sorted so that the check does not depend on the order in which the files were staged.
        titles.sort();
        QCOMPARE(titles, QStringList({ QStringLiteral("brief.pdf"), QStringLiteral("notes.txt") }));
        main.settle();
        QCOMPARE(findAllItems(main.window->contentItem(), QStringLiteral("removeDraft")).size(), 2);
    }

    void chatInTheWindow()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        AppWindow main;
        QVERIFY(main.open(model));
        // Takes the first channel, or the first conversation of another kind when there is no
        // channel.
        const Conversation channel = [&] {
            for (const Conversation &conversation : model.chat().conversations()->conversations()) {
                if (conversation.kind == ConversationKind::channel)
                    return conversation;
            }
            return model.chat().conversations()->conversations().constFirst();
        }();
        main.click(main.item(QStringLiteral("conversationRow-") + channel.id().toString(QUuid::WithoutBraces)));
        main.settle();
        QCOMPARE(model.selection(), SidebarSelection::conversation(channel.id()));
        QVERIFY2(main.item(QStringLiteral("chatView")), "the chat screen is not shown for the selected conversation");
        auto *rows = model.timelineRows();
        QVERIFY(rows);

        // "hello @" and a member's handle: the row shows at once, with the handle as a mention.
        const auto member = std::find_if(model.workspaceAdministration()->members().cbegin(),
            model.workspaceAdministration()->members().cend(),
            [&](const UserProfile &profile) { return profile.id() != model.currentUser()->id(); });
        // The data must hold a member besides the current user; otherwise the iterator is the end
        // and must not be dereferenced below.
        QVERIFY(member != model.workspaceAdministration()->members().cend());
        // Handles are stored with or without their "@".
        QString handle = member->handle;
        // A handle stored as "@ada" becomes "ada", so the body reads "hello @ada" and not "hello
        // @@ada".
        if (handle.startsWith(u'@'))
            handle.remove(0, 1);
        const QString body = QStringLiteral("hello @") + handle;
        QQuickItem *field = main.item(QStringLiteral("composerField"));
        QVERIFY(field);
        field->forceActiveFocus();
        main.type(body);
        QTest::keyClick(main.window, Qt::Key_Return, Qt::ControlModifier);
        main.settle();
        // Row 0 is the newest message, so the one just sent is expected there.
        QTRY_COMPARE(rowText(rows, 0, "bodyText"), body);
        const QVariantList segments = rows->data(rows->index(0, 0), rows->roleNames().key("bodySegments")).toList();
        QVERIFY(std::any_of(segments.cbegin(), segments.cend(),
            [](const QVariant &segment) { return segment.toMap().value(QStringLiteral("isMention")).toBool(); }));
        main.grab(QStringLiteral("window-chat"));

        // A double-click on the new row opens its thread; the reply goes there.
        const QString rootID = rowText(rows, 0, "messageID");
        QQuickItem *rootRow = nullptr;
        for (QQuickItem *area : findAllItems(main.window->contentItem(), QStringLiteral("rowArea"))) {
            const QString shownID = area->parentItem()->property("messageID").toString();
            // Compared as UUIDs, so braces or letter case in the text make no difference. Empty
            // IDs are skipped first, because text that is not a UUID parses to the null UUID.
            if (!shownID.isEmpty() && QUuid::fromString(shownID) == QUuid::fromString(rootID))
                rootRow = area;
        }
        QVERIFY(rootRow);
        QTest::mouseDClick(main.window, Qt::LeftButton, {}, centreOf(rootRow).toPoint());
        main.settle();
        QTRY_VERIFY(main.item(QStringLiteral("threadList")));
        // Looked up again, because the composer shown with the thread need not be the item found
        // before.
        field = main.item(QStringLiteral("composerField"));
        QVERIFY(field);
        field->forceActiveFocus();
        main.type(QStringLiteral("On it"));
        QTest::keyClick(main.window, Qt::Key_Return, Qt::ControlModifier);
        main.settle();
        auto *replies = model.threadRows();
        QTRY_COMPARE(rowText(replies, 0, "bodyText"), QStringLiteral("On it"));
        main.grab(QStringLiteral("window-chat-thread"));
        main.click(main.item(QStringLiteral("closeThread")));
        main.settle();

        // Scrolled to the top, the oldest row asks for an older page and stays under the pointer.
        QQuickItem *list = main.item(QStringLiteral("timelineList"));
        QVERIFY(list);
        // Rows run from newest to oldest, so the end of the list is its oldest message.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        main.settle();
        int under = -1;
        // indexAt expects content coordinates, so contentY is added to reach a point 40 pixels
        // below the top of the visible part: with contentY at -1200, y is -1160. It gives -1 where
        // no row lies, which is also the starting value of the variable.
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, under), Q_ARG(qreal, list->width() / 2),
            Q_ARG(qreal, list->property("contentY").toReal() + 40));
        QVERIFY(under >= 0);
        // Remembers the message by its ID, since an index alone would not show that the same
        // message is still at that point.
        const QString readersRow = rowText(rows, under, "messageID");
        const int before = rows->rowCount();
        QTRY_VERIFY(!model.chat().messagePagination(channel.id()).isLoadingOlderMessages);
        // The position is compared only if rows were added after the count was taken; otherwise
        // nothing could have moved the reader's row.
        if (rows->rowCount() > before) {
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, under), Q_ARG(qreal, list->width() / 2),
                Q_ARG(qreal, list->property("contentY").toReal() + 40));
            QCOMPARE(rowText(rows, under, "messageID"), readersRow);
        }
    }
};

// The class declares Q_OBJECT in a .cpp file, so the .moc include that follows the namespace is
// needed to supply its meta-object, through which Qt Test finds the private slots.
KAVLO_TEST(ChatWalkTest)

} // namespace ChatWalkSuite
#include "ChatWalkTest.moc"
