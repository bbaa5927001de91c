/*
 * Pins equality, hashing, raw values and error wording for small value types that other code
 * compares or shows. The selection, toast and focus tests build pairs that differ in one respect
 * and require them to be unequal, beside pairs built separately from the same parts that must be
 * equal. The error texts are compared word for word, so rewording a message means changing its row
 * here too.
 */
#include "KavloFeatures/Chat/Model/ChatDeepLinkFocusTarget.h"
#include "KavloFeatures/Chat/Model/ChatEngineErrors.h"
#include "KavloFeatures/Shared/LiveUpdatesStream.h"
#include "KavloFeatures/Shared/SidebarSelection.h"
#include "KavloFeatures/Shared/ToastState.h"
#include "KavloFeatures/Tasks/Model/TaskEditorErrors.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace AppModelValueTypesSuite {

using namespace kavlo;
using namespace std::chrono_literals;

class AppModelValueTypesTest : public QObject {
    Q_OBJECT

private slots:
    void sidebarSelectionComparesCaseAndConversation()
    {
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        QCOMPARE(SidebarSelection::conversation(a), SidebarSelection::conversation(a));
        QVERIFY(SidebarSelection::conversation(a) != SidebarSelection::conversation(b));
        // A conversation selection with a null id is still a conversation. Comparing ids alone
        // would confuse it with the dashboard, which carries no conversation.
        QVERIFY(SidebarSelection::conversation(QUuid()) != SidebarSelection::dashboard());
        QCOMPARE(SidebarSelection(), SidebarSelection::dashboard());
        // Equal selections must hash alike, or a QHash or QSet keyed by them would miss entries it
        // holds.
        QCOMPARE(qHash(SidebarSelection::conversation(a)), qHash(SidebarSelection::conversation(a)));
        QCOMPARE(SidebarSelection::tasks().conversationID(), std::nullopt);
    }

    void toastsDifferInAnyField()
    {
        // The copies form a chain in which each step changes one field: otherDetail and longer
        // both start from toast, while byDefault starts from longer. Each inequality below
        // therefore blames a single field.
        const ToastState toast { QStringLiteral("Signed out"), QStringLiteral("Detail"), QStringLiteral("bell"),
            ToastDismissBehavior::after(3s) };
        ToastState otherDetail = toast;
        otherDetail.detail = QStringLiteral("Other");
        ToastState longer = toast;
        longer.dismissBehavior = ToastDismissBehavior::after(4s);
        ToastState byDefault = longer;
        byDefault.dismissBehavior = ToastDismissBehavior::appDefault();
        QVERIFY(toast != otherDetail);
        QVERIFY(toast != longer);
        // The model's default delay is 4 s, and still "after 4 s" is another rule than the default.
        QVERIFY(longer != byDefault);
        // Rebuilt field by field instead of copied, so equality has to come from the contents.
        QCOMPARE(toast, (ToastState { toast.title, toast.detail, toast.symbol, ToastDismissBehavior::after(3s) }));
    }

    void focusTargetsNeverMatchAcrossCases()
    {
        const QUuid conversation = QUuid::createUuid();
        const QUuid message = QUuid::createUuid();
        // Both targets carry the same conversation and message, and the thread's extra id is null.
        // They must still differ, because one points into the timeline and the other into a
        // thread.
        QVERIFY(ChatDeepLinkFocusTarget::timeline(conversation, message)
            != ChatDeepLinkFocusTarget::thread(conversation, QUuid(), message));
        QCOMPARE(ChatDeepLinkFocusTarget::timeline(conversation, message),
            ChatDeepLinkFocusTarget::timeline(conversation, message));
    }

    void errorTexts_data()
    {
        // The descriptions are produced while the table is built, so the rows hold finished text
        // and errors of unrelated types can share one test body.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chat ended") << LiveUpdatesStreamEndedError(LiveUpdatesStream::chat).description()
                                    << QStringLiteral("Chat live updates disconnected.");
        QTest::newRow("notifications ended")
            << LiveUpdatesStreamEndedError(LiveUpdatesStream::notifications).description()
            << QStringLiteral("Notifications live updates disconnected.");
        QTest::newRow("route") << NotificationRouteParseError().description()
                               << QStringLiteral(
                                      "Notification payload did not include a routable workspace destination.");
        QTest::newRow("send timeout") << MessageSendTimeoutError().description()
                                      << QStringLiteral("Message send timed out. Check your connection and retry.");
        QTest::newRow("project required") << TaskEditorMutationError::projectRequired().description()
                                          << QStringLiteral("Select a project to continue.");
        // Two different error types are meant to give the same sentence. Changing one of them
        // alone breaks its row.
        QTest::newRow("project not found") << ProjectEditorMutationError::projectNotFound().description()
                                           << QStringLiteral("Select a project to continue.");
    }

    void errorTexts()
    {
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(description, expected);
    }

    void liveUpdatesStreamRawValues()
    {
        QCOMPARE(fromRawValue<LiveUpdatesStream>(u"tasks"), LiveUpdatesStream::tasks);
        // Raw values are matched with their exact case. "Chat" gives nullopt although the stream
        // for "chat" exists.
        QCOMPARE(fromRawValue<LiveUpdatesStream>(u"Chat"), std::nullopt);
    }
};

KAVLO_TEST(AppModelValueTypesTest)

} // namespace AppModelValueTypesSuite
#include "AppModelValueTypesTest.moc"
