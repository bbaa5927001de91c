/*
 * Checks how the engine reports a conversation as read and what it does when the backend refuses
 * access to one. The fixture's host records the requests and holds them until a test opens or
 * fails them, so a test can act while a call is still out. The usual course is to call the engine,
 * settle so the request goes out, answer it, then settle again before looking at the result. The
 * read mark tests come first; the later ones call the access recheck and the denial handling
 * directly, which a failed mark can also lead to.
 */
#include "KavloCore/Async/CancellationError.h"
#include "tests/KavloFeatures/Chat/Model/ChatEngineFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatEngineReadStateSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

class ChatEngineReadStateTest final : public QObject {
    Q_OBJECT

private slots:
    // Two syncs made while no answer has come send one request. Once that request is answered the
    // conversation is free again, and a third sync sends the second one.
    void openingAConversationMarksItOnce()
    {
        ChatEngineFixture f;
        // Five unread messages give the local mark something to clear; from zero, the count check
        // below would prove nothing.
        f.apply({ ConversationEvent::readStateUpdated(f.general.id(), 5, std::nullopt) });
        f.select(f.general);
        f.engine->markConversationReadLocally(f.general.id());
        f.engine->syncConversationReadState(f.general.id(), true);
        f.engine->syncConversationReadState(f.general.id(), true);
        // Checked before the request is answered: the count drops to 0 locally, without waiting
        // for the backend.
        QCOMPARE(f.listed(f.general.id()).unreadCount, 0);
        QVERIFY(f.engine->dirtyConversationRenderConversationIDs().contains(f.general.id()));
        settle();
        QCOMPARE(f.host.conversations.readMarkRequests, QList<QUuid> { f.general.id() });
        f.host.conversations.readMarks.open({});
        settle();
        f.engine->syncConversationReadState(f.general.id(), true);
        settle();
        QCOMPARE(f.host.conversations.readMarkRequests.size(), 2);
    }

    // destinationMarks is the number of requests expected at the notification marker: one only
    // when notifications are live and the destination is unread, none when either is missing.
    void anAcceptedMarkReadsTheNotifications_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<int>("destinationMarks");
        QTest::newRow("live, unread notification") << true << true << 1;
        QTest::newRow("live, nothing unread") << true << false << 0;
        QTest::newRow("preview") << false << true << 0;
    }
    void anAcceptedMarkReadsTheNotifications()
    {
        QFETCH(bool, live);
        QFETCH(bool, unread);
        QFETCH(int, destinationMarks);
        ChatEngineFixture f;
        f.host.liveNotifications = live;
        const SearchResultDestination destination = SearchResultDestination::conversation(f.general.id());
        if (unread)
            f.host.unreadDestinations = { destination };
        f.engine->syncConversationReadState(f.general.id(), true);
        settle();
        f.host.conversations.readMarks.open({});
        settle();
        // The local mark is expected in all three rows, also where no request follows it.
        QCOMPARE(f.host.locallyMarkedRead, QList<SearchResultDestination> { destination });
        QCOMPARE(f.host.marker.requests.size(), destinationMarks);
        if (destinationMarks) {
            // The conversation stays in flight until the destination mark has ended.
            f.engine->syncConversationReadState(f.general.id(), true);
            settle();
            QCOMPARE(f.host.conversations.readMarkRequests.size(), 1);
            // A failed destination mark is told in a toast of its own, although the conversation's
            // read mark was accepted.
            f.host.marker.marks.fail(backendError(QStringLiteral("Offline.")));
            settle();
            QCOMPARE(f.host.toasts.size(), 1);
            QCOMPARE(f.host.toasts.at(0),
                (ToastState::after(QStringLiteral("Notification update failed"), QStringLiteral("Offline."),
                    QStringLiteral("bell"), std::chrono::seconds(8))));
        }
    }

    // Each row pairs an error and the caller's toast flag with what must follow. A policy refusal
    // stops further syncs and starts an access check, with no toast even though one was asked for.
    // A plain denial removes the conversation and shows a toast even when none was asked for. For
    // a network error the flag alone decides: 1 toast with it, 0 without.
    void failedMarks_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("showToast");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<int>("toasts");
        QTest::addColumn<int>("accessChecks");
        QTest::addColumn<bool>("removed");
        const QString policy = QStringLiteral("new row violates row-level security policy for conversation_reads");
        QTest::newRow("policy refusal") << policy << true << true << 0 << 1 << false;
        QTest::newRow("access denied, even without the toast flag")
            << QStringLiteral("permission denied") << false << false << 1 << 0 << true;
        QTest::newRow("network error, opened by the user")
            << QStringLiteral("The network connection was lost.") << true << false << 1 << 0 << false;
        QTest::newRow("network error, from an arriving message")
            << QStringLiteral("The network connection was lost.") << false << false << 0 << 0 << false;
        QTest::newRow("cancelled") << QString() << true << false << 0 << 0 << false;
    }
    void failedMarks()
    {
        QFETCH(QString, error);
        QFETCH(bool, showToast);
        QFETCH(bool, suppressed);
        QFETCH(int, toasts);
        QFETCH(int, accessChecks);
        QFETCH(bool, removed);
        ChatEngineFixture f;
        f.engine->syncConversationReadState(f.general.id(), showToast);
        settle();
        // A cancelled mark fails with CancellationError, not a backend error, and must leave
        // nothing behind: no toast although the flag is set, no suppression and no access check.
        f.host.conversations.readMarks.fail(
            error.isEmpty() ? std::make_exception_ptr(CancellationError()) : backendError(error));
        settle();
        QCOMPARE(f.engine->readStateSyncSuppressedConversationIDs().contains(f.general.id()), suppressed);
        QCOMPARE(f.host.toasts.size(), toasts);
        // The check is left unanswered, so a waiting list read is the sign that one began. That is
        // also why the policy row still expects the conversation to be listed.
        QCOMPARE(f.host.conversations.conversationLists.waiting(), qsizetype(accessChecks));
        QCOMPARE(!f.engine->conversations()->find(f.general.id()), removed);
        // The other conversation has to stay in every row, since a failure concerns only the one
        // being marked.
        QCOMPARE(f.listed(f.random.id()).id(), f.random.id());
    }

    // Access recovery.
    void aRecheckRemovesAnUnlistedConversationQuietly()
    {
        ChatEngineFixture f;
        f.engine->refreshConversationAccessIfNeeded(f.general.id());
        f.engine->refreshConversationAccessIfNeeded(f.general.id());
        settle();
        QCOMPARE(f.host.conversations.conversationLists.waiting(), 1);
        f.host.conversations.conversationLists.open({ f.random });
        settle();
        QVERIFY(!f.engine->conversations()->find(f.general.id()));
        QVERIFY(f.host.toasts.isEmpty());
        QVERIFY(f.host.reloads.isEmpty());

        // The opposite case: the list still holds this conversation, so the recheck leaves it in
        // place.
        f.engine->refreshConversationAccessIfNeeded(f.random.id());
        settle();
        f.host.conversations.conversationLists.open({ f.random });
        settle();
        QVERIFY(f.engine->conversations()->find(f.random.id()));
    }

    void aRecheckAfterASwitchRemovesNothing()
    {
        ChatEngineFixture f;
        f.engine->refreshConversationAccessIfNeeded(f.general.id());
        settle();
        // The workspace changes while the read is out. The empty list that follows answers for the
        // old workspace; taken at face value it would remove #general.
        f.host.workspaceID = QUuid::createUuid();
        f.host.conversations.conversationLists.open({});
        settle();
        QVERIFY(f.engine->conversations()->find(f.general.id()));
    }

    void aDeniedRecheckReloadsOnce()
    {
        ChatEngineFixture f;
        f.engine->refreshConversationAccessIfNeeded(f.general.id());
        settle();
        // Upper case on purpose: the refusal has to be recognised whatever the case of its text.
        f.host.conversations.conversationLists.fail(backendError(QStringLiteral("PERMISSION DENIED")));
        settle();
        QVERIFY(!f.engine->conversations()->find(f.general.id()));
        QVERIFY(f.host.toasts.isEmpty());
        QCOMPARE(f.host.reloads, QList<std::optional<QUuid>> { f.workspace });

        f.engine->refreshConversationAccessIfNeeded(f.random.id());
        settle();
        // A lost connection says nothing about access, so the conversation stays and the reload
        // count remains at 1.
        f.host.conversations.conversationLists.fail(backendError(QStringLiteral("The network connection was lost.")));
        settle();
        QVERIFY(f.engine->conversations()->find(f.random.id()));
        QCOMPARE(f.host.reloads.size(), 1);
    }

    // Both denials ask for a toast and get one, but the second finds the first reload still held
    // at its gate and starts no other.
    void repeatedDenialsShowTheToastButReloadOnce()
    {
        ChatEngineFixture f;
        f.engine->handleConversationAccessDenied(f.general.id(), true);
        f.engine->handleConversationAccessDenied(f.general.id(), true);
        settle();
        QCOMPARE(f.host.toasts.size(), 2);
        QCOMPARE(f.host.toasts.at(0),
            (ToastState::after(QStringLiteral("Channel access changed"),
                QStringLiteral("This conversation is no longer available for your account. Reloading workspace data."),
                QStringLiteral("lock.slash"), std::chrono::seconds(6))));
        QCOMPARE(f.host.reloads.size(), 1);
        // Ending the reload lets the next denial start a new one, which brings the count to 2.
        f.host.reloadGate.open(true);
        settle();
        f.engine->handleConversationAccessDenied(f.general.id(), false);
        settle();
        QCOMPARE(f.host.reloads.size(), 2);
    }
};

KAVLO_TEST(ChatEngineReadStateTest)

} // namespace ChatEngineReadStateSuite
#include "ChatEngineReadStateTest.moc"
