#pragma once
//! A live client signed in against the loopback backend, for the chat data-call tests, with small
//! builders of the rows the backend answers with.

#include "KavloCore/Async/ManualClock.h"
#include "KavloCore/Foundation/Uuid.h"
#include "KavloData/Configuration/KavloLiveConfiguration.h"
#include "KavloData/Supabase/Chat/SupabaseChatClient.h"
#include "KavloData/Supabase/Chat/SupabaseMessageClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Notifications/SupabaseNotificationClient.h"
#include "KavloData/Supabase/Search/SupabaseSearchClient.h"
#include "KavloData/Supabase/Storage/SupabaseStorageClient.h"
#include "KavloData/Supabase/Tasks/SupabaseTaskClient.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.h"
#include "tests/support/LoopbackBackend.h"
#include "tests/support/SessionStoreFixture.h"
#include "tests/support/SyncWait.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUuid>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kavlo::test {

//     ChatDataCallFixture fixture;
//     fixture.backend.on("GET", "/rest/v1/messages").reply(200, "[]");
//     const auto rows = syncWait(fixture.messages->messageRows(id));
//
// The client holds an access token and no refresh token, so a refused token ends the session
// instead of refreshing it. Time is the fixture's `ManualClock`.
class ChatDataCallFixture final {
public:
    ChatDataCallFixture()
        : clock(std::make_shared<ManualClock>(
            Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'123'456))) // 2023-11-14T22:13:20.123456Z
        , network(std::make_shared<QNetworkAccessManager>())
    {
        configuration.supabaseURL = backend.baseUrl();
        configuration.supabaseAnonKey = QStringLiteral("anon-key");
        configuration.supabaseAccessToken = QStringLiteral("access-token");
        client = SupabaseLiveClient::create(configuration, network, sessions.makeStore(configuration), clock);
        chat = SupabaseChatClient::create(client);
        messages = SupabaseMessageClient::create(client);
        tasks = SupabaseTaskClient::create(client);
        workspaces = SupabaseWorkspaceClient::create(client);
        search = SupabaseSearchClient::create(client);
        notifications = SupabaseNotificationClient::create(client);
        storage = SupabaseStorageClient::create(client);
    }

    LoopbackBackend backend;
    SessionStoreFixture sessions;
    KavloLiveConfiguration configuration;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<QNetworkAccessManager> network;
    std::shared_ptr<SupabaseLiveClient> client;
    //! The endpoint areas' clients, all over `client`.
    std::shared_ptr<SupabaseChatClient> chat;
    std::shared_ptr<SupabaseMessageClient> messages;
    std::shared_ptr<SupabaseTaskClient> tasks;
    std::shared_ptr<SupabaseWorkspaceClient> workspaces;
    std::shared_ptr<SupabaseSearchClient> search;
    std::shared_ptr<SupabaseNotificationClient> notifications;
    std::shared_ptr<SupabaseStorageClient> storage;
};

//! A fixed id for a test, "abcdef00-0000-4000-8000-0000000000nn": its letters show which text case
//! a request carries.
inline QUuid testID(int n)
{
    return QUuid::fromString(QStringLiteral("abcdef00-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

//! The upper-case text of `testID(n)`, as bodies carry it.
inline std::string bodyID(int n)
{
    return uppercaseUUIDString(testID(n)).toStdString();
}

//! The lower-case text of `testID(n)`, as filters carry it.
inline QString filterID(int n)
{
    return lowercaseUUIDString(testID(n));
}

//! A row of "messages" as the backend sends it.
inline nlohmann::json messageRowJSON(
    int id, int conversation, const char *createdAt, std::optional<int> parent = {}, int author = 90)
{
    nlohmann::json row { { "id", uppercaseUUIDString(testID(id)).toStdString() },
        { "conversation_id", lowercaseUUIDString(testID(conversation)).toStdString() },
        { "author_id", lowercaseUUIDString(testID(author)).toStdString() }, { "body", "Hello" },
        { "parent_message_id", nullptr }, { "reply_count", 0 }, { "is_edited", false }, { "created_at", createdAt },
        { "updated_at", createdAt } };
    if (parent)
        row["parent_message_id"] = lowercaseUUIDString(testID(*parent)).toStdString();
    return row;
}

//! A row of "conversations".
inline nlohmann::json conversationRowJSON(int id, int workspace, const char *name)
{
    return { { "id", lowercaseUUIDString(testID(id)).toStdString() },
        { "workspace_id", lowercaseUUIDString(testID(workspace)).toStdString() }, { "name", name }, { "topic", "" },
        { "kind", "channel" }, { "is_private", false }, { "created_by", nullptr },
        { "created_at", "2024-03-05T14:07:09.120000Z" }, { "updated_at", "2024-03-05T14:07:09.120000Z" },
        { "last_activity_at", "2024-03-05T14:07:09.120000Z" }, { "archived_at", nullptr } };
}

inline QByteArray jsonBytes(const nlohmann::json &json)
{
    return QByteArray::fromStdString(json.dump());
}

//! The `SupabaseLiveError` the call failed with; none when it succeeded or failed otherwise.
template <typename T> std::optional<SupabaseLiveError> liveErrorOf(QCoro::Task<T> task)
{
    try {
        syncWait(std::move(task));
    } catch (const SupabaseLiveError &error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace kavlo::test
