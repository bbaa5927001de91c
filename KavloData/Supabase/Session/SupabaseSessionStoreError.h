#pragma once
//! The session store's error: a keychain call that ended badly, a saved item without data, or
//! settings that could not be written.

#include "KavloCore/Foundation/KavloError.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kavlo {

class SupabaseSessionStoreError final : public KavloError {
public:
    enum class Kind {
        //! A keychain call ended with a status the operation does not accept.
        unexpectedStatus,
        //! The keychain reported success for a read but handed back no data.
        invalidPayload,
        //! The application settings could not be written, so what sign-in keeps there is lost.
        settingsNotWritten,
    };

    //! `platformMessage` is the keychain's own text for the status (may be empty); it goes into
    //! the description, so it must never carry a secret.
    [[nodiscard]] static SupabaseSessionStoreError unexpectedStatus(
        std::int32_t status, const QString &platformMessage = {});
    [[nodiscard]] static SupabaseSessionStoreError invalidPayload();
    //! The pending confirmation challenge could not be kept in the settings in `folder`.
    [[nodiscard]] static SupabaseSessionStoreError settingsNotWritten(const QString &folder);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }
    //! The keychain status of `unexpectedStatus`; none for `invalidPayload`.
    [[nodiscard]] std::optional<std::int32_t> status() const noexcept { return m_status; }
    //! What the user can do about it, when there is something to say.
    [[nodiscard]] const std::optional<QString> &recoverySuggestion() const noexcept { return m_recoverySuggestion; }

private:
    SupabaseSessionStoreError(
        Kind kind, std::optional<std::int32_t> status, QString description, std::optional<QString> recoverySuggestion);

    Kind m_kind;
    std::optional<std::int32_t> m_status;
    std::optional<QString> m_recoverySuggestion;
};

} // namespace kavlo
