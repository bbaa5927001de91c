#pragma once
//! The live scaffold assembled on a ManualClock (stream readers shared with the preview's tests), a way to seed the
//! people the scaffold itself never adds, the store's whole state as one comparable value, and failures as comparable
//! text.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/LiveScaffold/LiveScaffoldError.h"
#include "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h"
#include "KavloData/LiveScaffold/ScaffoldAuthService.h"
#include "KavloData/LiveScaffold/ScaffoldConversationRepository.h"
#include "KavloData/LiveScaffold/ScaffoldCurrentUserStore.h"
#include "KavloData/LiveScaffold/ScaffoldNotificationRepository.h"
#include "KavloData/LiveScaffold/ScaffoldProfileRepository.h"
#include "KavloData/LiveScaffold/ScaffoldSearchRepository.h"
#include "KavloData/LiveScaffold/ScaffoldTaskRepository.h"
#include "KavloData/LiveScaffold/ScaffoldUploadService.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceRepository.h"
#include "KavloData/LiveScaffold/ScaffoldWorkspaceSeed.h"
#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "tests/KavloData/Mock/MockServicesFixture.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/SyncWait.h"

#include <QString>
#include <QUuid>

#include <memory>

namespace kavlo {

// Seeds what only other people's actions could produce, and reads the store's whole state.
struct LiveScaffoldWorkspaceStoreTestAccess {
    using Store = LiveScaffoldWorkspaceStore;

    //! A workspace stored after the others, as other people's actions could have left it (an
    //! archived one among them).
    static void addWorkspace(Store &store, const Workspace &workspace) { store.m_workspaces.append(workspace); }
    //! A person the store knows by profile (as the seed's people are).
    static void addUser(Store &store, const UserProfile &profile) { store.m_usersByID.insert(profile.id(), profile); }
    static void addMembership(Store &store, QUuid workspaceID, QUuid userID, WorkspaceRole role)
    {
        store.m_memberships.append(WorkspaceMembership(QUuid::createUuid(), workspaceID, userID, role));
    }
    //! Sets the role of the user's membership of the workspace.
    static void setRole(Store &store, QUuid workspaceID, QUuid userID, WorkspaceRole role)
    {
        store.m_memberships[store.membershipIndex(workspaceID, userID)].role = role;
    }
    //! A conversation as other members could have made it.
    static void addConversation(Store &store, const Conversation &conversation)
    {
        store.m_conversationsByWorkspace[conversation.workspaceID()].append(conversation);
    }

    // Everything the store holds but its stream registrations.
    struct State {
        QList<Workspace> workspaces;
        QList<WorkspaceMembership> memberships;
        QHash<QUuid, UserProfile> users;
        QHash<QUuid, QString> tokens;
        QHash<QUuid, QList<Conversation>> conversations;
        QHash<QUuid, Store::MessageLog> messages;
        QHash<QUuid, QList<Project>> projects;
        QHash<Store::ConversationReadKey, Timestamp> readTimestamps;
        QHash<Store::ConversationReadKey, Timestamp> typingExpirations;
        friend bool operator==(const State &, const State &) = default;
    };
    static State state(const Store &store)
    {
        return { store.m_workspaces, store.m_memberships, store.m_usersByID, store.m_inviteTokensByWorkspace,
            store.m_conversationsByWorkspace, store.m_messagesByConversation, store.m_projectsByWorkspace,
            store.m_readTimestamps, store.m_typingExpirations };
    }
};

} // namespace kavlo

namespace kavlo::test {

using ScaffoldAccess = LiveScaffoldWorkspaceStoreTestAccess;

//! 2023-11-14T22:13:20Z: the moment every scaffold of these tests is built.
inline constexpr Timestamp scaffoldStart = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

inline const QUuid &me()
{
    return ScaffoldWorkspaceSeed::currentUserID();
}
inline const QUuid &pilot()
{
    return ScaffoldWorkspaceSeed::invitedWorkspaceID();
}
inline const QUuid &pilotOwner()
{
    return ScaffoldWorkspaceSeed::ownerID();
}
inline QUuid pilotGeneral()
{
    return LiveScaffoldWorkspaceStore::pilotGeneralChannelID;
}
inline QString pilotToken()
{
    return LiveScaffoldWorkspaceStore::pilotInviteToken.toString();
}

// The eight scaffold services over one user store and one workspace store, as the service
// assembly builds them; the stores and the clock are exposed for set-up and inspection.
struct ScaffoldServices {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(scaffoldStart);
    std::shared_ptr<ScaffoldCurrentUserStore> userStore
        = std::make_shared<ScaffoldCurrentUserStore>(ScaffoldWorkspaceSeed::currentUser());
    std::shared_ptr<LiveScaffoldWorkspaceStore> store
        = std::make_shared<LiveScaffoldWorkspaceStore>(userStore, ScaffoldWorkspaceSeed::currentUser().id(), clock);
    std::shared_ptr<AuthService> auth = std::make_shared<ScaffoldAuthService>(userStore);
    std::shared_ptr<ProfileRepository> profiles = std::make_shared<ScaffoldProfileRepository>(userStore);
    std::shared_ptr<WorkspaceRepository> workspaces = std::make_shared<ScaffoldWorkspaceRepository>(store);
    std::shared_ptr<ConversationRepository> conversations = std::make_shared<ScaffoldConversationRepository>(store);
    std::shared_ptr<TaskRepository> tasks = std::make_shared<ScaffoldTaskRepository>(store);
    std::shared_ptr<SearchRepository> search = std::make_shared<ScaffoldSearchRepository>();
    std::shared_ptr<NotificationRepository> notifications = std::make_shared<ScaffoldNotificationRepository>();
    std::shared_ptr<UploadService> uploads = std::make_shared<ScaffoldUploadService>();
};

//! A person the scaffold does not seed.
inline UserProfile scaffoldPerson(QUuid id, const QString &name)
{
    return UserProfile(id, name, u'@' + name.toLower(), name.toLower() + QStringLiteral("@example.org"),
        QStringLiteral("Designer"), QStringLiteral("person.crop.circle"), QStringLiteral("Around"), true);
}

//! "ok", or the error's type and description.
template <typename Operation> QString scaffoldOutcome(Operation &&operation)
{
    try {
        operation();
        return QStringLiteral("ok");
    } catch (const WorkspaceSetupRepositoryError &error) {
        return QStringLiteral("WorkspaceSetupRepositoryError: ") + error.description();
    } catch (const LiveScaffoldError &error) {
        return QStringLiteral("LiveScaffoldError: ") + error.description();
    }
}

//! The same for a service operation, run to its end.
template <typename T> QString taskOutcome(QCoro::Task<T> task)
{
    return scaffoldOutcome([&] { (void)syncWait(std::move(task)); });
}

inline QString unavailable(const QString &message)
{
    return QStringLiteral("LiveScaffoldError: ") + message;
}
inline QString refused(const WorkspaceSetupRepositoryError &error)
{
    return QStringLiteral("WorkspaceSetupRepositoryError: ") + error.description();
}

inline const QString workspaceNotAvailable = QStringLiteral("This workspace is not available in the scaffold.");
inline const QString conversationNotAvailable = QStringLiteral("This conversation is not available in the scaffold.");
inline const QString notTheScaffoldUser = QStringLiteral("Scaffold actions must use the signed-in scaffold user.");

inline MessageDraft textDraft(const QString &body, std::optional<QUuid> replyTo = std::nullopt)
{
    return MessageDraft(body, {}, replyTo, {});
}

} // namespace kavlo::test
