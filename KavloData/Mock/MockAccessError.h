#pragma once
//! The preview store's access failures: a workspace or conversation the preview user may not use, or an action in
//! another user's name.

#include "KavloCore/Foundation/KavloError.h"

#include <QHashFunctions>

#include <array>

namespace kavlo {

// Values are equal when they are the same case; the description is the message a user sees.
class MockAccessError final : public KavloError {
public:
    enum class Kind {
        workspaceAccessDenied,
        conversationAccessDenied,
        impersonationDenied,
    };
    static constexpr std::array allKinds {
        Kind::workspaceAccessDenied,
        Kind::conversationAccessDenied,
        Kind::impersonationDenied,
    };

    explicit MockAccessError(Kind kind);

    [[nodiscard]] static MockAccessError workspaceAccessDenied()
    {
        return MockAccessError(Kind::workspaceAccessDenied);
    }
    [[nodiscard]] static MockAccessError conversationAccessDenied()
    {
        return MockAccessError(Kind::conversationAccessDenied);
    }
    [[nodiscard]] static MockAccessError impersonationDenied() { return MockAccessError(Kind::impersonationDenied); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

    friend bool operator==(const MockAccessError &a, const MockAccessError &b) noexcept { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

//! The case alone.
inline size_t qHash(const MockAccessError &error, size_t seed = 0) noexcept
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace kavlo
