/*
 * Builds the session store's errors: each factory fixes the kind and the texts, then goes through
 * the private constructor. Only keychain failures carry a status, and a recovery suggestion is set
 * only where the text can name a step for the user.
 */
#include "KavloData/Supabase/Session/SupabaseSessionStoreError.h"

#include "KavloData/Supabase/Session/KeychainSessionSecurity.h"

namespace kavlo {

// The description moves into the base class; kind, status and suggestion stay here.
SupabaseSessionStoreError::SupabaseSessionStoreError(
    Kind kind, std::optional<std::int32_t> status, QString description, std::optional<QString> recoverySuggestion)
    : KavloError(std::move(description))
    , m_kind(kind)
    , m_status(status)
    , m_recoverySuggestion(std::move(recoverySuggestion))
{
}

SupabaseSessionStoreError SupabaseSessionStoreError::unexpectedStatus(
    std::int32_t status, const QString &platformMessage)
{
    // Tested before the platform's text, so this status gets its own instructions even when the
    // keychain supplied a message.
    if (status == KeychainStatus::invalidOwnerEdit) {
        return SupabaseSessionStoreError(Kind::unexpectedStatus, status,
            QStringLiteral("This session was saved by a different signed Kavlo build, so this app cannot remove it "
                           "from Keychain. Delete the old Kavlo session item in Keychain Access, then try again."),
            QStringLiteral("Open Keychain Access and remove the saved Kavlo session entry before retrying."));
    }
    // Status 5 with the text "Denied" reads "Keychain request failed: Denied (5)."
    if (!platformMessage.isEmpty()) {
        return SupabaseSessionStoreError(Kind::unexpectedStatus, status,
            // Concatenated, not arg()-formatted: the platform's text may itself contain "%1".
            QStringLiteral("Keychain request failed: ") + platformMessage + QStringLiteral(" (")
                + QString::number(status) + QStringLiteral(")."),
            std::nullopt);
    }
    // Without platform text the number is the only detail left, so it must stay in the
    // description.
    return SupabaseSessionStoreError(Kind::unexpectedStatus, status,
        QStringLiteral("Keychain request failed with status %1.").arg(status), std::nullopt);
}

SupabaseSessionStoreError SupabaseSessionStoreError::invalidPayload()
{
    // There is no status to report, because the read itself ended in success.
    return SupabaseSessionStoreError(
        Kind::invalidPayload, std::nullopt, QStringLiteral("The saved session data is invalid."), std::nullopt);
}

SupabaseSessionStoreError SupabaseSessionStoreError::settingsNotWritten(const QString &folder)
{
    // Each text takes the folder in a single arg() call, so a "%1" inside the folder's own name is
    // not replaced.
    return SupabaseSessionStoreError(Kind::settingsNotWritten, std::nullopt,
        QStringLiteral("Kavlo could not save this sign-in request in %1, so a confirmation link sent now could not "
                       "be accepted on this device. Make sure the folder can be written and its disk has room, then "
                       "try again.")
            .arg(folder),
        QStringLiteral("Make sure %1 can be written and its disk has room.").arg(folder));
}

} // namespace kavlo
