/*
 * Defines one error type whose cases form a closed list, with a named factory for each. The kind
 * alone is the identity: the case code, equality and hash are worked out from it, and the
 * constructor chooses the message by it, so two errors of the same kind are interchangeable.
 */
#pragma once
//! The preview store's project and task failures, each with its fixed message.

#include "KavloCore/Foundation/KavloError.h"

#include <QHashFunctions>

#include <array>

namespace kavlo {

// `workspaceAccessDenied` has the same text as MockAccessError's case of that name but is a different
// error: the task stream and the task operations that name it raise this one.
class MockTaskRepositoryError final : public KavloError {
public:
    // The order sets the numbers returned by caseCode, from 0 for taskNotFound to 8 for
    // projectDeleteHasTasks, so inserting or moving a kind renumbers others.
    enum class Kind {
        taskNotFound,
        taskDeletePermissionDenied,
        workspaceAccessDenied,
        projectNotFound,
        projectManagementPermissionDenied,
        projectNameRequired,
        projectNameDuplicate,
        projectDeleteLastProjectDenied,
        projectDeleteHasTasks,
    };
    // Kept in step with the enum by hand: std::array deduces its length from the entries, so a
    // kind left out here causes no compile error.
    static constexpr std::array allKinds {
        Kind::taskNotFound,
        Kind::taskDeletePermissionDenied,
        Kind::workspaceAccessDenied,
        Kind::projectNotFound,
        Kind::projectManagementPermissionDenied,
        Kind::projectNameRequired,
        Kind::projectNameDuplicate,
        Kind::projectDeleteLastProjectDenied,
        Kind::projectDeleteHasTasks,
    };

    explicit MockTaskRepositoryError(Kind kind);

    [[nodiscard]] static MockTaskRepositoryError taskNotFound() { return MockTaskRepositoryError(Kind::taskNotFound); }
    [[nodiscard]] static MockTaskRepositoryError taskDeletePermissionDenied()
    {
        return MockTaskRepositoryError(Kind::taskDeletePermissionDenied);
    }
    [[nodiscard]] static MockTaskRepositoryError workspaceAccessDenied()
    {
        return MockTaskRepositoryError(Kind::workspaceAccessDenied);
    }
    [[nodiscard]] static MockTaskRepositoryError projectNotFound()
    {
        return MockTaskRepositoryError(Kind::projectNotFound);
    }
    [[nodiscard]] static MockTaskRepositoryError projectManagementPermissionDenied()
    {
        return MockTaskRepositoryError(Kind::projectManagementPermissionDenied);
    }
    [[nodiscard]] static MockTaskRepositoryError projectNameRequired()
    {
        return MockTaskRepositoryError(Kind::projectNameRequired);
    }
    [[nodiscard]] static MockTaskRepositoryError projectNameDuplicate()
    {
        return MockTaskRepositoryError(Kind::projectNameDuplicate);
    }
    [[nodiscard]] static MockTaskRepositoryError projectDeleteLastProjectDenied()
    {
        return MockTaskRepositoryError(Kind::projectDeleteLastProjectDenied);
    }
    [[nodiscard]] static MockTaskRepositoryError projectDeleteHasTasks()
    {
        return MockTaskRepositoryError(Kind::projectDeleteHasTasks);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

    friend bool operator==(const MockTaskRepositoryError &a, const MockTaskRepositoryError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! The case alone.
inline size_t qHash(const MockTaskRepositoryError &error, size_t seed = 0) noexcept
{
    // Equal errors have equal kinds, so they hash alike under the same seed, as QHash needs. The
    // leading :: is required: inside this namespace the function being defined hides the global
    // overloads, and an int argument brings in no namespace of its own.
    return ::qHash(int(error.kind()), seed);
}

} // namespace kavlo
