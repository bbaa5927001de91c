#pragma once
//! The element of every realtime transport stream: joined, lost, or one row change.

#include "KavloCore/Async/AsyncStream.h"
#include "KavloData/Supabase/Realtime/SupabaseRealtimePostgresChange.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace kavlo {

class SupabaseConversationRealtimeStreamEvent final {
public:
    enum class Kind {
        //! The backend acknowledged the channel join.
        connected,
        //! The connection was lost; the reason, when present, describes the error that ended it.
        disconnected,
        //! One row change of a subscribed table.
        postgresChange,
    };

    [[nodiscard]] static SupabaseConversationRealtimeStreamEvent connected();
    [[nodiscard]] static SupabaseConversationRealtimeStreamEvent disconnected(std::optional<QString> reason);
    [[nodiscard]] static SupabaseConversationRealtimeStreamEvent postgresChange(SupabaseRealtimePostgresChange change);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! `disconnected` only; absent for the other cases.
    [[nodiscard]] const std::optional<QString> &reason() const noexcept { return m_reason; }
    //! `postgresChange` only; asking another case for it is a programming error (it asserts and
    //! returns an empty change).
    [[nodiscard]] const SupabaseRealtimePostgresChange &change() const;

    friend bool operator==(
        const SupabaseConversationRealtimeStreamEvent &, const SupabaseConversationRealtimeStreamEvent &)
        = default;

private:
    explicit SupabaseConversationRealtimeStreamEvent(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::optional<QString> m_reason;
    std::optional<SupabaseRealtimePostgresChange> m_change;
};

//! Opens the realtime feed of one workspace: what each live repository is given
//! (`SupabaseRealtimeWebSocketTransport::eventStream` in the program, a scripted feed in tests).
using SupabaseRealtimeEventStream = std::function<AsyncStream<SupabaseConversationRealtimeStreamEvent>(QUuid)>;

} // namespace kavlo
