#pragma once
//! The rules of the sign-up and profile forms, and the names and handles suggested to a new user.

#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/UserProfile.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo::AccountFormRules {

//! "Use at least <n> characters, including a letter and a number."
[[nodiscard]] QString signUpPasswordHelperText(int minimumLength);

//! The first failing sign-up rule's message, or none. The e-mail is trimmed by the caller; the
//! passwords are taken as typed. Length counts user-perceived characters; a letter or a decimal
//! digit of any script counts.
[[nodiscard]] std::optional<QString> signUpValidationMessage(
    const QString &trimmedEmail, const QString &password, const QString &confirmation, int minimumLength);

//! The profile drafts as the forms hold them.
struct ProfileDrafts {
    QString displayName;
    QString handle;
    QString roleTitle;
    QString statusLine;
    std::optional<QByteArray> avatarImageData;
};

//! The first failing profile rule's message, or none (limits inclusive, in user-perceived
//! characters: name 60, handle 30 with its "@", role 60, headline 80).
[[nodiscard]] std::optional<QString> validateProfileDraft(const ProfileDrafts &drafts);

//! The drafts differ from the stored profile (trimmed texts, the normalised handle, the avatar).
[[nodiscard]] bool hasUnsavedProfileChanges(const ProfileDrafts &drafts, const UserProfile &stored);

//! The update a save sends: trimmed name, normalised handle, blank role and headline as none.
[[nodiscard]] ProfileUpdateDraft profileUpdateDraft(const ProfileDrafts &drafts);

//! A workspace owner's name from an e-mail address: the first non-empty piece before or between
//! "@" signs, runs of ".", "_" and "-" read as spaces, each word capitalised; "My" when nothing is
//! left.
[[nodiscard]] QString workspaceOwnerFallbackName(const QString &email);

//! The trimmed display name, else `workspaceOwnerFallbackName` of the e-mail, with "'s Workspace"
//! (or "' Workspace" after a final lower-case "s").
[[nodiscard]] QString suggestedWorkspaceSetupName(const QString &displayName, const QString &email);

//! The handle suggested for the trimmed name, else the e-mail's local part, else the first 8
//! characters of the id (the all-zero id when none is given).
[[nodiscard]] QString suggestedProfileHandle(
    const QString &displayName, const QString &email, const std::optional<QUuid> &fallbackID);

} // namespace kavlo::AccountFormRules
