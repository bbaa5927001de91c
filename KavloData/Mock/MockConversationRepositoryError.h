/*
 * Defines the error value for failed channel and direct-message operations. Callers use a named
 * factory, which passes a Kind to the constructor; the message, the numeric code, equality and the
 * hash all follow from that one stored case.
 */
#pragma once
//! The preview store's channel and direct-message failures, each with its fixed message.

#include "KavloCore/Foundation/KavloError.h"

#include <QHashFunctions>

#include <array>

namespace kavlo {

// Values are equal when they are the same case; the description is the message a user sees.
class MockConversationRepositoryError final : public KavloError {
public:
    // Codes come from the position in this list: channelNameRequired is 0, channelNotFound is 2
    // and directMessageParticipantNotFound is 6. Append new cases at the end to keep the existing
    // codes.
    enum class Kind {
        channelNameRequired,
        channelExists,
        channelNotFound,
        channelCreatePermissionDenied,
        channelEditPermissionDenied,
        directMessageRequiresExactlyOneParticipant,
        directMessageParticipantNotFound,
    };
    // Maintained by hand alongside the enum. Code that loops over it would silently miss a case
    // that is not added here.
    static constexpr std::array allKinds {
        Kind::channelNameRequired,
        Kind::channelExists,
        Kind::channelNotFound,
        Kind::channelCreatePermissionDenied,
        Kind::channelEditPermissionDenied,
        Kind::directMessageRequiresExactlyOneParticipant,
        Kind::directMessageParticipantNotFound,
    };

    // Explicit, so a bare Kind does not turn into an error by implicit conversion.
    explicit MockConversationRepositoryError(Kind kind);

    [[nodiscard]] static MockConversationRepositoryError channelNameRequired()
    {
        return MockConversationRepositoryError(Kind::channelNameRequired);
    }
    [[nodiscard]] static MockConversationRepositoryError channelExists()
    {
        return MockConversationRepositoryError(Kind::channelExists);
    }
    [[nodiscard]] static MockConversationRepositoryError channelNotFound()
    {
        return MockConversationRepositoryError(Kind::channelNotFound);
    }
    [[nodiscard]] static MockConversationRepositoryError channelCreatePermissionDenied()
    {
        return MockConversationRepositoryError(Kind::channelCreatePermissionDenied);
    }
    [[nodiscard]] static MockConversationRepositoryError channelEditPermissionDenied()
    {
        return MockConversationRepositoryError(Kind::channelEditPermissionDenied);
    }
    [[nodiscard]] static MockConversationRepositoryError directMessageRequiresExactlyOneParticipant()
    {
        return MockConversationRepositoryError(Kind::directMessageRequiresExactlyOneParticipant);
    }
    [[nodiscard]] static MockConversationRepositoryError directMessageParticipantNotFound()
    {
        return MockConversationRepositoryError(Kind::directMessageParticipantNotFound);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The number is unique only within this error type, as other error types also count their
    // cases from 0.
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

    friend bool operator==(const MockConversationRepositoryError &a, const MockConversationRepositoryError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! The case alone.
inline size_t qHash(const MockConversationRepositoryError &error, size_t seed = 0) noexcept
{
    // Hashes the same Kind that operator== compares, so equal errors get equal hashes for the same
    // seed. The :: reaches Qt's overload for int, which the function of that name here would
    // otherwise hide.
    return ::qHash(int(error.kind()), seed);
}

} // namespace kavlo
