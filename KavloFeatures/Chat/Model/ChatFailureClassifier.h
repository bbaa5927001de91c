#pragma once
//! Stateless rules that turn backend failures into decisions: lost access, a refused read mark,
//! the reason code of a broken stream, and the key of a notification read mark.

#include "KavloCore/Async/CancellationError.h" // isCancellation, which the classifications here go with
#include "KavloCore/Domain/SearchResultDestination.h"

#include <QString>
#include <QUuid>

#include <exception>

namespace kavlo {

// Failures are classified by their user-facing text, never by their type: the backends word the
// same refusal through different error types, and the text is what they agree on.

//! The user-facing description of any error: a `KavloError`'s description, another exception's
//! `what()`, or the empty text.
[[nodiscard]] QString errorDescription(const std::exception_ptr &error);

//! The description, trimmed and lower-cased, names one of "row-level security policy",
//! "permission denied", "forbidden" or "not authorized".
[[nodiscard]] bool isConversationAccessDenied(const QString &description);
[[nodiscard]] bool isConversationAccessDenied(const std::exception_ptr &error);
//! Also names the read-state table "conversation_reads". Every such error is an access denial
//! too, so callers test this rule first.
[[nodiscard]] bool isConversationReadStatePolicyError(const QString &description);
[[nodiscard]] bool isConversationReadStatePolicyError(const std::exception_ptr &error);

//! The telemetry reason code of a broken stream: "cancelled" for a cancellation; otherwise the
//! domain lower-cased with ".", "-" and " " made "_", then "_" and the code; "unknown_error" when
//! the domain leaves nothing.
[[nodiscard]] QString liveUpdatesReasonCode(bool cancelled, const QString &domain, qint64 code);

//! "<workspace>|conversation|<id>", "<workspace>|task|<id>", "<workspace>|dashboard" or
//! "<workspace>|settings", with lower-case UUID texts.
[[nodiscard]] QString notificationReadStateSyncKey(
    const SearchResultDestination &destination, const QUuid &workspaceID);

} // namespace kavlo
