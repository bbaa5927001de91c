#pragma once
//! Editing the signed-in user's profile: the service interface every backend implements.

#include "KavloCore/Domain/ProfileUpdateDraft.h"
#include "KavloCore/Domain/UserProfile.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

namespace kavlo {

class ProfileRepository {
public:
    ProfileRepository() = default;
    virtual ~ProfileRepository() = default;
    Q_DISABLE_COPY_MOVE(ProfileRepository)

    //! The signed-in user as stored after the update.
    virtual QCoro::Task<UserProfile> updateCurrentUserProfile(ProfileUpdateDraft draft) = 0;
};

} // namespace kavlo
