#pragma once
//! The application model as the workspace administration sheet's context.

#include "KavloFeatures/Administration/View/WorkspaceAdministrationContext.h"

namespace kavlo {

class KavloAppModel;

// Administration, channel archiving and the conversations are the model's parts; the user and the
// toast are the model's own.
class KavloAppModelAdministrationContext final : public WorkspaceAdministrationContext {
    Q_OBJECT

public:
    explicit KavloAppModelAdministrationContext(KavloAppModel &model);

    [[nodiscard]] std::optional<QUuid> currentUserID() const override;
    void showToast(const ToastState &toast) override;

private:
    KavloAppModel &m_model;
};

} // namespace kavlo
