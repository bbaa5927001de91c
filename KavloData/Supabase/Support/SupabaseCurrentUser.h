#pragma once
//! The signed-in user made from the backend's auth user and profile row, and a display name made
//! from an e-mail address.

#include "KavloCore/Domain/UserProfile.h"
#include "KavloData/Supabase/Wire/AuthRecords.h"
#include "KavloData/Supabase/Wire/ProfileWorkspaceRecords.h"

#include <QString>

#include <optional>

namespace kavlo {

//! The signed-in user. Every field comes from the first usable source (a text counts only when it
//! is not blank, and is used trimmed), else a fixed default, so the user is always complete:
//!
//! - id: the auth user's;
//! - email: the profile's, the auth user's, else "";
//! - displayName: the profile's; the metadata's display name, full name, name; the fallback made
//!   from that e-mail; else "Workspace Member";
//! - handle: always made by `UserProfileHandleFormatter::suggested` from the profile's handle, else
//!   the metadata's preferred user name or user name, with that e-mail and the user's id (so a
//!   stored handle comes back normalised);
//! - roleTitle: the profile's; the metadata's role title, title; else "Member";
//! - avatarSymbol: the profile's; the metadata's; else "person.crop.circle";
//! - avatarImageData: the profile's text decoded as strict Base64, untrimmed; none when absent or
//!   not valid Base64;
//! - statusLine: the profile's, else "Connected";
//! - isProfileComplete: the profile's completion time is not blank (never read as a time).
[[nodiscard]] UserProfile makeCurrentUser(const SupabaseAuthUser &user, const std::optional<ProfileRow> &profile);

//! A display name from an e-mail address: its local part (`emailLocalPart`), with its runs of ".",
//! "_" and "-" turned into one blank each, trimmed again and capitalised word by word
//! ("team_lead..ops-desk@x" gives "Team Lead Ops Desk"). None when nothing is left.
[[nodiscard]] std::optional<QString> displayNameFallback(const QString &email);

} // namespace kavlo
