/*
 * Checks the sign-up and profile forms, and derives the names and handles offered to a new user,
 * using only the values passed in. Both validators stop at the first broken rule, so the order of
 * the checks decides which message appears, and nullopt means that all of them passed. Validation,
 * change detection and saving put the handle through the same
 * UserProfileHandleFormatter::normalize, so the handle that was checked is the one compared and
 * sent. The suggestions start from the display name and turn to the e-mail when it is blank.
 */
#include "KavloFeatures/Account/Model/AccountFormRules.h"

#include "KavloCore/Foundation/NonEmptyText.h"
#include "KavloCore/Input/TextCharacters.h"
#include "KavloCore/Input/UserProfileHandleFormatter.h"
#include "KavloData/Supabase/Support/SupabaseCurrentUser.h"

#include <QChar>

namespace kavlo::AccountFormRules {

// Pass the same minimum as to signUpValidationMessage, or the hint and the check will disagree.
QString signUpPasswordHelperText(int minimumLength)
{
    return QStringLiteral("Use at least ") + QString::number(minimumLength)
        + QStringLiteral(" characters, including a letter and a number.");
}

std::optional<QString> signUpValidationMessage(
    const QString &trimmedEmail, const QString &password, const QString &confirmation, int minimumLength)
{
    if (trimmedEmail.isEmpty())
        return QStringLiteral("Enter your email to create an account.");
    // The password is not trimmed, so spaces count as characters: eight spaces meet a minimum of
    // eight and are refused only by the letter and number rule.
    if (password.isEmpty())
        return QStringLiteral("Enter a password to create an account.");
    if (detail::characterCount(password) < minimumLength)
        return QStringLiteral("Use a password with at least ") + QString::number(minimumLength)
            + QStringLiteral(" characters.");
    bool hasLetter = false;
    bool hasDigit = false;
    // Going by code points keeps a letter stored as a surrogate pair in one piece; its two halves
    // alone would not be recognised as a letter.
    for (const char32_t scalar : password.toUcs4()) {
        hasLetter = hasLetter || QChar::isLetter(scalar);
        // Only decimal digits count, so a character such as "½" does not satisfy the number rule.
        hasDigit = hasDigit || QChar::category(scalar) == QChar::Number_DecimalDigit;
    }
    if (!hasLetter || !hasDigit)
        return QStringLiteral("Use at least one letter and one number in your password.");
    // Compared last and exactly, including case and spaces, so a mismatch is reported only once
    // the password itself meets the other rules.
    if (password != confirmation)
        return QStringLiteral("The passwords do not match.");
    return std::nullopt;
}

std::optional<QString> validateProfileDraft(const ProfileDrafts &drafts)
{
    const QString name = drafts.displayName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Enter your full name.");
    if (detail::characterCount(name) > 60)
        return QStringLiteral("Keep your full name under 60 characters.");
    // Tested before normalising so that a blank field asks for a handle, while typed text of which
    // normalising leaves nothing gets the message about permitted characters.
    if (drafts.handle.trimmed().isEmpty())
        return QStringLiteral("Choose a handle.");
    const QString handle = UserProfileHandleFormatter::normalize(drafts.handle);
    if (handle.isEmpty())
        return QStringLiteral("Use letters, numbers, periods, underscores, or hyphens in your handle.");
    // The limit applies to the normalised handle, not to the text as typed.
    if (detail::characterCount(handle) > 30)
        return QStringLiteral("Keep your handle under 30 characters.");
    // Role and headline are optional: an empty one passes, and only its length is limited.
    if (detail::characterCount(drafts.roleTitle.trimmed()) > 60)
        return QStringLiteral("Keep your role under 60 characters.");
    if (detail::characterCount(drafts.statusLine.trimmed()) > 80)
        return QStringLiteral("Keep your headline under 80 characters.");
    return std::nullopt;
}

// Trimming both sides means that spaces added around a name do not count as a change.
bool hasUnsavedProfileChanges(const ProfileDrafts &drafts, const UserProfile &stored)
{
    if (drafts.displayName.trimmed() != stored.displayName.trimmed())
        return true;
    // The stored handle is compared as it is, so it has to be in normalised form already for an
    // untouched draft to count as unchanged.
    if (UserProfileHandleFormatter::normalize(drafts.handle) != stored.handle)
        return true;
    if (drafts.roleTitle.trimmed() != stored.roleTitle.trimmed())
        return true;
    if (drafts.statusLine.trimmed() != stored.statusLine.trimmed())
        return true;
    return drafts.avatarImageData != stored.avatarImageData;
}

// Applies no limits of its own: a name that is too long goes through unchanged, so
// validateProfileDraft has to be run first.
ProfileUpdateDraft profileUpdateDraft(const ProfileDrafts &drafts)
{
    return ProfileUpdateDraft(drafts.displayName.trimmed(), UserProfileHandleFormatter::normalize(drafts.handle),
        nonEmpty(drafts.roleTitle), nonEmpty(drafts.statusLine), drafts.avatarImageData);
}

QString workspaceOwnerFallbackName(const QString &email)
{
    // The same name the live backend gives a member without one; "My" where that gives none.
    return displayNameFallback(email).value_or(QStringLiteral("My"));
}

QString suggestedWorkspaceSetupName(const QString &displayName, const QString &email)
{
    QString base = displayName.trimmed();
    if (base.isEmpty())
        base = workspaceOwnerFallbackName(email);
    // "James" gives "James' Workspace" and "Ann" gives "Ann's Workspace". The test is
    // case-sensitive, so "JAMES" takes the longer ending.
    return base + (base.endsWith(u's') ? QStringLiteral("' Workspace") : QStringLiteral("'s Workspace"));
}

QString suggestedProfileHandle(const QString &displayName, const QString &email, const std::optional<QUuid> &fallbackID)
{
    const QString preferred = displayName.trimmed();
    // A name made only of spaces is passed as no name, not as an empty one, so that the e-mail can
    // be used instead.
    return UserProfileHandleFormatter::suggested(
        preferred.isEmpty() ? std::nullopt : std::optional(preferred), email, fallbackID.value_or(QUuid()));
}

} // namespace kavlo::AccountFormRules
