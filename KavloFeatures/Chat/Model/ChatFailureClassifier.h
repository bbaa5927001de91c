#pragma once
//! Stateless rules that turn backend failures into decisions: lost access, a refused read mark, a
//! send whose outcome is unknown, and the key of a notification read mark.

#include "KavloCore/Async/CancellationError.h" // isCancellation, which the classifications here go with
#include "KavloCore/Domain/SearchResultDestination.h"

#include <QString>
#include <QUuid>

#include <exception>

namespace kavlo {

// A refusal (lost access, a refused read mark) is classified by the failure's user-facing text
// (`failureDescription`), not by its type: the backends word the same refusal through different
// error types, and the text is what they agree on. Whether a send's outcome is unknown goes by type
// and status instead (see isSendOutcomeUnknown), since transport failures share their wording.

//! The description, trimmed and lower-cased, names one of "row-level security policy",
//! "permission denied", "forbidden" or "not authorized".
[[nodiscard]] bool isConversationAccessDenied(const QString &description);
[[nodiscard]] bool isConversationAccessDenied(const std::exception_ptr &error);
//! Also names the read-state table "conversation_reads". Every such error is an access denial
//! too, so callers test this rule first.
[[nodiscard]] bool isConversationReadStatePolicyError(const QString &description);
[[nodiscard]] bool isConversationReadStatePolicyError(const std::exception_ptr &error);

//! Whether a send that ended with `error` may have been stored all the same: the request can have
//! reached the backend, but no answer that can be read says what became of it. So for a failed
//! transport (a connection reset, refused or lost, an unreachable host or network, a time-out: Qt
//! sends a request again on a new connection when the first closed under it, so even a connection
//! that could not be made can follow one that got through), a request aborted while in flight, an
//! answer cut short or unreadable (a body that does not decode, a success without a row, an answer
//! over the size cap), a gateway's 502, 503 or 504 (it cannot know what the backend behind it did),
//! and the send's own timer. No for a refusal (any other status: the backend answered that it did
//! not store it) and for whatever fails before a request goes out (no session, no configuration).
//! Classified by type and status, not text: transport failures share their wording.
[[nodiscard]] bool isSendOutcomeUnknown(const std::exception_ptr &error);

//! "<workspace>|conversation|<id>", "<workspace>|task|<id>", "<workspace>|dashboard" or
//! "<workspace>|settings", with lower-case UUID texts.
[[nodiscard]] QString notificationReadStateSyncKey(
    const SearchResultDestination &destination, const QUuid &workspaceID);

} // namespace kavlo
