#pragma once
//! The preview upload service's failure.

#include "KavloCore/Foundation/KavloError.h"

#include <QHashFunctions>

#include <array>

namespace kavlo {

// Values are equal when they are the same case; the description is the message a user sees.
class MockUploadServiceError final : public KavloError {
public:
    enum class Kind {
        invalidDownloadURL,
    };
    static constexpr std::array allKinds {
        Kind::invalidDownloadURL,
    };

    explicit MockUploadServiceError(Kind kind);

    [[nodiscard]] static MockUploadServiceError invalidDownloadURL()
    {
        return MockUploadServiceError(Kind::invalidDownloadURL);
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }

    friend bool operator==(const MockUploadServiceError &a, const MockUploadServiceError &b) noexcept
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

//! The case alone.
inline size_t qHash(const MockUploadServiceError &error, size_t seed = 0) noexcept
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace kavlo
