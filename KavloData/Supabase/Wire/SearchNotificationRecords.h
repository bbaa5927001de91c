#pragma once
//! The records of workspace search, in-app notifications with their read marking and push-device
//! registration, and the signing of storage download links.

#include "KavloCore/Domain/NotificationType.h"
#include "KavloCore/Domain/SearchResultDestination.h"
#include "KavloCore/Domain/SearchResultKind.h"
#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Supabase/Wire/WireCoding.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>

namespace kavlo {

//! Body of "workspace_search".
struct WorkspaceSearchRPCRequest {
    enum class CodingKeys { workspaceID, searchQuery, resultLimit };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "search_query", "result_limit" };
    }

    QUuid workspaceID;
    //! Trimmed and never empty: an empty query asks for the recent items instead.
    QString searchQuery;
    qint64 resultLimit = 40;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "workspace_recent_search".
struct WorkspaceRecentSearchRPCRequest {
    enum class CodingKeys { workspaceID, resultLimit };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "result_limit" };
    }

    QUuid workspaceID;
    qint64 resultLimit = 20;

    [[nodiscard]] WireBody toJson() const;
};

//! One row of either search procedure's answer. Every key is optional, so any object whose
//! present values have their kinds decodes; rows whose kind or destination cannot be resolved are
//! left out of the results by the search repository.
struct WorkspaceSearchRow {
    enum class CodingKeys { id, sourceID, workspaceID, kind, title, subtitle, destinationKind, destinationID, rank };
    friend constexpr std::array<std::string_view, 9> codingKeyStrings(CodingKeys)
    {
        return { "id", "source_id", "workspace_id", "kind", "title", "subtitle", "destination_kind", "destination_id",
            "rank" };
    }

    std::optional<QString> id;
    std::optional<QUuid> sourceID;
    std::optional<QUuid> workspaceID;
    std::optional<QString> kind;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> destinationKind;
    std::optional<QUuid> destinationID;
    //! Not read: results keep the order of the answer.
    std::optional<double> rank;

    //! "conversation", "task", "person" (also "profile", "member") or "workspace", trimmed and
    //! lower-cased; none for an absent, blank or other kind.
    [[nodiscard]] std::optional<SearchResultKind> resolvedKind() const;
    //! Where opening the result leads. The target is "destination_id", else "source_id". A
    //! recognised "destination_kind" decides; otherwise the kind does (people and workspaces open
    //! the dashboard). None when the kind is unresolved or a needed target is missing.
    [[nodiscard]] std::optional<SearchResultDestination> resolvedDestination() const;

    [[nodiscard]] static WorkspaceSearchRow fromJson(const Json &json);
};

//! A row of "notifications", from table reads and realtime inserts and updates.
struct NotificationRow {
    enum class CodingKeys {
        id,
        workspaceID,
        userID,
        type,
        title,
        body,
        destinationKind,
        destinationID,
        isRead,
        createdAt
    };
    friend constexpr std::array<std::string_view, 10> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "user_id", "type", "title", "body", "destination_kind", "destination_id",
            "is_read", "created_at" };
    }

    QUuid id;
    QUuid workspaceID;
    //! The recipient; the realtime stream ignores rows of other users.
    QUuid userID;
    std::optional<QString> type;
    QString title;
    std::optional<QString> body;
    std::optional<QString> destinationKind;
    std::optional<QUuid> destinationID;
    //! A missing or null "is_read" reads as false, so the notification counts as unread. A value
    //! that is not a Boolean still fails the row.
    bool isRead = false;
    Timestamp createdAt;

    //! The type trimmed and lower-cased, with the backend's alternative spellings ("dm",
    //! "threadreply", ...); none for an absent, blank or unknown type.
    [[nodiscard]] std::optional<NotificationType> resolvedType() const;
    //! The destination from "destination_kind" and "destination_id" alone: absent or unknown kinds
    //! open the dashboard; a conversation or task without an id gives none.
    [[nodiscard]] std::optional<SearchResultDestination> resolvedDestination() const;

    [[nodiscard]] static NotificationRow fromJson(const Json &json);
};

//! The old row of a realtime delete of "notifications". All three keys are required.
struct NotificationDeleteRow {
    enum class CodingKeys { id, workspaceID, userID };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "id", "workspace_id", "user_id" };
    }

    QUuid id;
    QUuid workspaceID;
    QUuid userID;

    [[nodiscard]] static NotificationDeleteRow fromJson(const Json &json);
};

//! Body of "mark_all_notifications_read".
struct MarkAllNotificationsReadRPCRequest {
    enum class CodingKeys { workspaceID };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "workspace_id" }; }

    QUuid workspaceID;

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "mark_notifications_read_for_destination".
struct MarkNotificationsReadForDestinationRPCRequest {
    enum class CodingKeys { workspaceID, destinationKind, destinationID };
    friend constexpr std::array<std::string_view, 3> codingKeyStrings(CodingKeys)
    {
        return { "workspace_id", "destination_kind", "destination_id" };
    }

    QUuid workspaceID;
    //! "conversation", "task", "dashboard" or "settings".
    QString destinationKind;
    //! Only for a conversation or a task.
    std::optional<QUuid> destinationID;

    [[nodiscard]] static MarkNotificationsReadForDestinationRPCRequest make(
        const QUuid &workspaceID, const SearchResultDestination &destination);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of "upsert_notification_device".
struct NotificationDeviceUpsertRPCRequest {
    enum class CodingKeys { deviceToken, devicePlatform, appBundleID, workspaceID, pushEnabled };
    friend constexpr std::array<std::string_view, 5> codingKeyStrings(CodingKeys)
    {
        return { "device_token", "device_platform", "app_bundle_id", "workspace_id", "push_enabled" };
    }

    QString deviceToken;
    QString devicePlatform = QStringLiteral("macos");
    //! Trimmed by the caller; left out when blank.
    std::optional<QString> appBundleID;
    std::optional<QUuid> workspaceID;
    bool pushEnabled = false;

    //! A token given as bytes: two lower-case hexadecimal digits per byte. None when empty, in
    //! which case no registration is sent.
    [[nodiscard]] static std::optional<QString> normalizedDeviceToken(const QByteArray &bytes);
    //! A token given as text: trimmed and lower-cased; none when that leaves it empty.
    [[nodiscard]] static std::optional<QString> normalizedDeviceToken(QStringView text);

    [[nodiscard]] WireBody toJson() const;
};

//! Body of the storage signing request. Its key keeps its camel case.
struct SignedStorageURLRequest {
    enum class CodingKeys { expiresIn };
    friend constexpr std::array<std::string_view, 1> codingKeyStrings(CodingKeys) { return { "expiresIn" }; }

    //! The link's lifetime in seconds.
    qint64 expiresIn = 60;

    //! A lifetime never below 60 seconds: shorter requests are sent as 60.
    [[nodiscard]] static SignedStorageURLRequest withLifetime(qint64 seconds);

    [[nodiscard]] WireBody toJson() const;
};

//! Answer of the storage signing: one object, read under the camel-case key and the snake-case one.
struct SignedStorageURLResponse {
    enum class CodingKeys { signedURL, signedUrl };
    friend constexpr std::array<std::string_view, 2> codingKeyStrings(CodingKeys)
    {
        return { "signedURL", "signed_url" };
    }

    std::optional<QString> signedURL;
    std::optional<QString> signedUrl;

    //! "signedURL" when it is not blank, else "signed_url" when that is not blank, trimmed; an
    //! absolute URL or a path. None means the answer is unusable.
    [[nodiscard]] std::optional<QString> resolvedSignedURL() const;

    [[nodiscard]] static SignedStorageURLResponse fromJson(const Json &json);
};

} // namespace kavlo
