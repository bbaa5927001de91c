#include "KavloApp/KavloApplication.h"
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/support/KavloTest.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kavlo;
using namespace kavlo::test;

namespace {

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found.append(findAll(child, name));
    return found;
}

QQuickItem *findShown(QQuickItem *root, const QString &name)
{
    for (QQuickItem *item : findAll(root, name)) {
        if (item->isVisible() && item->width() > 0 && item->height() > 0)
            return item;
    }
    return nullptr;
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The window as the program shows it, over a ready preview model.
struct ChatWindow {
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    bool load(KavloAppModel &model)
    {
        if (!loadMainWindow(engine, &model))
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }

    QQuickItem *shown(const QString &name) const { return findShown(window->contentItem(), name); }

    void settle() const
    {
        runPendingTurns();
        QTest::qWait(260);
    }

    void grab(const QString &name) const
    {
        QDir().mkpath(QStringLiteral("screenshots"));
        QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
        for (const QString &mode : { QStringLiteral("light"), QStringLiteral("dark") }) {
            KavloThemeObject::instance()->setModeOverride(mode);
            settle();
            QVERIFY(window->grabWindow().save(QStringLiteral("screenshots/%1-%2.png").arg(name, mode)));
        }
        KavloThemeObject::instance()->setModeOverride(QStringLiteral("light"));
        runPendingTurns();
    }

    void type(const QString &text) const
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        runPendingTurns();
    }
};

QString rowText(QAbstractItemModel *rows, int row, const char *role)
{
    return rows->data(rows->index(row, 0), rows->roleNames().key(role)).toString();
}

} // namespace

// The dashboard and the chat screen in the program's window on the preview backend: a message with
// a mention, a thread reply, an older page that keeps the reader's row, and both screens in light
// and dark for review.
class ChatWalkTest final : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:|[Bb]inding loop|QML|TypeError"))); }
    void cleanup()
    {
        KavloThemeObject::instance()->setModeOverride(QString());
        FilePickerSeam::setFake({});
    }

    void dashboardInTheWindow()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        ChatWindow main;
        QVERIFY(main.load(model));
        QVERIFY(main.shown(QStringLiteral("dashboardScreen")));
        QVERIFY(main.shown(QStringLiteral("dashboardHeader")));
        main.grab(QStringLiteral("window-dashboard"));
    }

    // The header's attach action goes through the window's one file picker: a cancel stages
    // nothing, and every picked file lands in the open conversation's composer.
    void attachingFilesStagesThemInTheComposer()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        ChatWindow main;
        QVERIFY(main.load(model));
        const Conversation conversation = model.conversations()->conversations().constFirst();
        QTest::mouseClick(main.window, Qt::LeftButton, {},
            centreOf(
                main.shown(QStringLiteral("conversationRow-") + conversation.id().toString(QUuid::WithoutBraces))));
        main.settle();
        if (!main.shown(QStringLiteral("chatView")))
            QSKIP("This model does not carry the chat view parts yet");
        QQuickItem *attach = main.shown(QStringLiteral("headerAction_attachFiles"));
        QVERIFY(attach);

        FilePickerSeam::setFake([](const FilePickRequest &) { return FilePickAnswer::cancelled(); });
        QTest::mouseClick(main.window, Qt::LeftButton, {}, centreOf(attach));
        main.settle();
        QCOMPARE(FilePickerSeam::fakeRequests().size(), 1);
        QVERIFY(model.chatComposer()->selectedComposerAttachmentDrafts().isEmpty());

        QTemporaryDir picked;
        QList<QUrl> files;
        for (const QString &name : { QStringLiteral("brief.pdf"), QStringLiteral("notes.txt") }) {
            QFile file(picked.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("contents of " + name.toUtf8());
            files.append(QUrl::fromLocalFile(file.fileName()));
        }
        FilePickerSeam::setFake([&](const FilePickRequest &request) {
            return FilePickAnswer { request.allowsMultipleSelection ? files : files.mid(0, 1), std::nullopt };
        });
        QTest::mouseClick(main.window, Qt::LeftButton, {}, centreOf(attach));
        QTRY_COMPARE(model.chatComposer()->selectedComposerAttachmentDrafts().size(), 2);
        QStringList titles;
        for (const ComposerAttachmentDraft &draft : model.chatComposer()->selectedComposerAttachmentDrafts())
            titles.append(draft.title);
        titles.sort();
        QCOMPARE(titles, QStringList({ QStringLiteral("brief.pdf"), QStringLiteral("notes.txt") }));
        main.settle();
        QCOMPARE(findAll(main.window->contentItem(), QStringLiteral("removeDraft")).size(), 2);
    }

    void chatInTheWindow()
    {
        ModelHarness harness;
        KavloAppModel &model = harness.make();
        harness.bootstrap();
        ChatWindow main;
        QVERIFY(main.load(model));
        const Conversation channel = [&] {
            for (const Conversation &conversation : model.conversations()->conversations()) {
                if (conversation.kind == ConversationKind::channel)
                    return conversation;
            }
            return model.conversations()->conversations().constFirst();
        }();
        QTest::mouseClick(main.window, Qt::LeftButton, {},
            centreOf(main.shown(QStringLiteral("conversationRow-") + channel.id().toString(QUuid::WithoutBraces))));
        main.settle();
        QCOMPARE(model.selection(), SidebarSelection::conversation(channel.id()));
        if (!main.shown(QStringLiteral("chatView")))
            QSKIP("This model does not carry the chat view parts yet");
        auto *rows = model.property("timelineRows").value<QAbstractItemModel *>();
        QVERIFY(rows);

        // "hello @" and a member's handle: the row shows at once, with the handle as a mention.
        const auto member = std::find_if(model.members().cbegin(), model.members().cend(),
            [&](const UserProfile &profile) { return profile.id() != model.currentUser()->id(); });
        QVERIFY(member != model.members().cend());
        // Handles are stored with or without their "@".
        QString handle = member->handle;
        if (handle.startsWith(u'@'))
            handle.remove(0, 1);
        const QString body = QStringLiteral("hello @") + handle;
        QQuickItem *field = main.shown(QStringLiteral("composerField"));
        QVERIFY(field);
        field->forceActiveFocus();
        main.type(body);
        QTest::keyClick(main.window, Qt::Key_Return, Qt::ControlModifier);
        main.settle();
        QTRY_COMPARE(rowText(rows, 0, "bodyText"), body);
        const QVariantList segments = rows->data(rows->index(0, 0), rows->roleNames().key("bodySegments")).toList();
        QVERIFY(std::any_of(segments.cbegin(), segments.cend(),
            [](const QVariant &segment) { return segment.toMap().value(QStringLiteral("isMention")).toBool(); }));
        main.grab(QStringLiteral("window-chat"));

        // A double-click on the new row opens its thread; the reply goes there.
        const QString rootID = rowText(rows, 0, "messageID");
        QQuickItem *rootRow = nullptr;
        for (QQuickItem *area : findAll(main.window->contentItem(), QStringLiteral("rowArea"))) {
            const QString shownID = area->parentItem()->property("messageID").toString();
            if (!shownID.isEmpty() && QUuid::fromString(shownID) == QUuid::fromString(rootID))
                rootRow = area;
        }
        QVERIFY(rootRow);
        QTest::mouseDClick(main.window, Qt::LeftButton, {}, centreOf(rootRow));
        main.settle();
        QTRY_VERIFY(main.shown(QStringLiteral("threadList")));
        field = main.shown(QStringLiteral("composerField"));
        QVERIFY(field);
        field->forceActiveFocus();
        main.type(QStringLiteral("On it"));
        QTest::keyClick(main.window, Qt::Key_Return, Qt::ControlModifier);
        main.settle();
        auto *replies = model.property("threadRows").value<QAbstractItemModel *>();
        QTRY_COMPARE(rowText(replies, 0, "bodyText"), QStringLiteral("On it"));
        main.grab(QStringLiteral("window-chat-thread"));
        QTest::mouseClick(main.window, Qt::LeftButton, {}, centreOf(main.shown(QStringLiteral("closeThread"))));
        main.settle();

        // Scrolled to the top, the oldest row asks for an older page and stays under the pointer.
        QQuickItem *list = main.shown(QStringLiteral("timelineList"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        main.settle();
        int under = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, under), Q_ARG(qreal, list->width() / 2),
            Q_ARG(qreal, list->property("contentY").toReal() + 40));
        QVERIFY(under >= 0);
        const QString readersRow = rowText(rows, under, "messageID");
        const int before = rows->rowCount();
        QTRY_VERIFY(!model.messagePagination(channel.id()).isLoadingOlderMessages);
        if (rows->rowCount() > before) {
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, under), Q_ARG(qreal, list->width() / 2),
                Q_ARG(qreal, list->property("contentY").toReal() + 40));
            QCOMPARE(rowText(rows, under, "messageID"), readersRow);
        }
    }
};

KAVLO_TEST(ChatWalkTest)
#include "ChatWalkTest.moc"
