/*
 * Builds the administration sheet's context from the model's administration, archive and
 * conversation parts, which must therefore exist before it is constructed. The user and toasts are
 * reached through the model at each call.
 */
#include "KavloFeatures/AppModel/KavloAppModelAdministrationContext.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"
#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "KavloFeatures/Shared/ToastSink.h"

namespace kavlo {

KavloAppModelAdministrationContext::KavloAppModelAdministrationContext(KavloAppModel &model)
    : WorkspaceAdministrationContext(WorkspaceAdministrationParts { .administration = model.workspaceAdministration(),
        .channelArchive = model.chatArchive(),
        .conversations = model.chat().conversations() })
    , m_model(model)
{
    // Signal to signal: a change of user is passed on as a general change, since currentUserID()
    // then answers differently.
    connect(&model, &KavloAppModel::currentUserChanged, this, &WorkspaceAdministrationContext::changed);
}

std::optional<QUuid> KavloAppModelAdministrationContext::currentUserID() const
{
    const std::optional<UserProfile> &user = m_model.currentUser();
    return user ? std::optional(user->id()) : std::nullopt;
}

void KavloAppModelAdministrationContext::showToast(const ToastState &toast)
{
    m_model.toasts()->setToast(toast);
}

} // namespace kavlo
