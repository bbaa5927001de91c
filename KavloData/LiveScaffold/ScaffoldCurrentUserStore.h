#pragma once
//! The live scaffold's signed-in user: the one profile its services read and edit.

#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/UserProfile.h"

namespace kavlo {

// Shared by the workspace store, the scaffold sign-in service and the scaffold profile repository.
// Like every store here it lives on the main event loop, so an edit is never seen half applied.
// The profile's id and e-mail address never change.
class ScaffoldCurrentUserStore final {
public:
    explicit ScaffoldCurrentUserStore(UserProfile user);
    ScaffoldCurrentUserStore(const ScaffoldCurrentUserStore &) = delete;
    ScaffoldCurrentUserStore &operator=(const ScaffoldCurrentUserStore &) = delete;

    //! A copy of the profile as it is now.
    [[nodiscard]] UserProfile currentUser() const { return m_user; }

    //! Applies the draft and returns the profile as stored, marked complete. Never fails:
    //! - the display name is stored trimmed, even when that leaves it empty;
    //! - the handle goes through the handle rules; when nothing is left the old handle stays;
    //! - a blank or absent role title becomes "Member", a blank or absent status line
    //!   "Connected" (the previous values are never kept);
    //! - the avatar is the draft's, so an absent one removes it.
    UserProfile updateCurrentUserProfile(const ProfileUpdateDraft &draft);

private:
    UserProfile m_user;
};

} // namespace kavlo
