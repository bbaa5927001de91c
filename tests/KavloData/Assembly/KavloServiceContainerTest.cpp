#include "KavloData/Assembly/KavloServiceContainer.h"

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Services/AuthService.h"
#include "KavloCore/Services/ConversationRepository.h"
#include "KavloCore/Services/NotificationRepository.h"
#include "KavloCore/Services/ProfileRepository.h"
#include "KavloCore/Services/SearchRepository.h"
#include "KavloCore/Services/TaskRepository.h"
#include "KavloCore/Services/UploadService.h"
#include "KavloCore/Services/WorkspaceRepository.h"
#include "KavloData/Mock/MockDemoData.h"
#include "KavloData/Telemetry/KavloTelemetry.h"
#include "tests/support/KavloTest.h"
#include "tests/support/SyncWait.h"

#include <QTest>

namespace KavloServiceContainerSuite {

using namespace kavlo;
using kavlo::test::syncWait;

namespace {

using Seed = MockDemoData::Seed;

const Timestamp buildMoment = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

QStringList messageBodies(const KavloServiceContainer &container, QUuid conversationID)
{
    QStringList bodies;
    for (const Message &message : syncWait(container.conversationRepository()->messages(conversationID)))
        bodies.append(message.body);
    return bodies;
}

QStringList channelNames(const KavloServiceContainer &container, QUuid workspaceID)
{
    QStringList names;
    for (const Conversation &conversation : syncWait(container.conversationRepository()->conversations(workspaceID)))
        names.append(conversation.name);
    return names;
}

} // namespace

class KavloServiceContainerTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void previewIsSignedInAsTheDemoMemberWithEverythingOffered()
    {
        const auto container = KavloServiceContainer::preview(std::make_shared<ManualClock>(buildMoment));
        QCOMPARE(container.mode(), KavloServiceMode::preview);
        QVERIFY(!container.liveConfiguration().has_value());
        QCOMPARE(container.capabilities(), KavloServiceCapabilities(true, true, true));
        QVERIFY(dynamic_cast<NoOpKavloTelemetry *>(container.telemetry().get()));
        QVERIFY(container.profileRepository() && container.workspaceRepository() && container.taskRepository()
            && container.searchRepository() && container.notificationRepository() && container.uploadService());

        const AuthSession session = syncWait(container.authService()->restoreSession());
        QCOMPARE(session.kind(), AuthSession::Kind::authenticated);
        QCOMPARE(session.currentUser()->id(), Seed::tovhalID);
        QVERIFY(!syncWait(container.workspaceRepository()->workspaces(Seed::tovhalID)).isEmpty());
    }

    void twoPreviewsDoNotShareTheirStore()
    {
        const auto clock = std::make_shared<ManualClock>(buildMoment);
        const auto first = KavloServiceContainer::preview(clock);
        const auto second = KavloServiceContainer::preview(clock);
        const QStringList demoMessages = messageBodies(second, Seed::designConversationID);

        const Message sent = syncWait(first.conversationRepository()->sendMessage(
            MessageDraft(QStringLiteral("Only in the first preview"), {}, {}), Seed::designConversationID,
            Seed::tovhalID));
        syncWait(first.authService()->clearSavedSession());

        QVERIFY(messageBodies(first, Seed::designConversationID).contains(sent.body));
        QCOMPARE(messageBodies(second, Seed::designConversationID), demoMessages);
        QCOMPARE(syncWait(second.authService()->restoreSession()).kind(), AuthSession::Kind::authenticated);
        // A preview made after the change starts from the unchanged demo data too.
        QCOMPARE(messageBodies(KavloServiceContainer::preview(clock), Seed::designConversationID), demoMessages);
    }

    void copiesShareTheirServices()
    {
        const auto original = KavloServiceContainer::preview(std::make_shared<ManualClock>(buildMoment));
        const KavloServiceContainer copy = original; // NOLINT(performance-unnecessary-copy-initialization)
        syncWait(copy.conversationRepository()->createChannel(
            Seed::kavloWorkspaceID, ChannelDraft(QStringLiteral("launch-room"), QString(), false, {})));
        QVERIFY(channelNames(original, Seed::kavloWorkspaceID).contains(QStringLiteral("launch-room")));
        QCOMPARE(copy.telemetry(), original.telemetry());
    }
};

KAVLO_TEST(KavloServiceContainerTest)

} // namespace KavloServiceContainerSuite
#include "KavloServiceContainerTest.moc"
