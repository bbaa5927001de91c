/*
 * Owns the settings screen state for whichever application model is bound, and drops it when the
 * object given is null or of another type.
 */
#include "KavloFeatures/Settings/SettingsScreenBinding.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"

namespace kavlo {

SettingsScreenBinding::SettingsScreenBinding(QObject *parent)
    : QObject(parent)
{
}

SettingsScreenBinding::~SettingsScreenBinding() = default;

QObject *SettingsScreenBinding::appModel() const
{
    return m_model.data();
}

void SettingsScreenBinding::setAppModel(QObject *model)
{
    auto *appModel = qobject_cast<KavloAppModel *>(model);
    if (appModel == m_model)
        return;
    // The old state goes first, so the model and its state already match when both signals fire.
    m_state.reset();
    m_model = appModel;
    if (appModel)
        m_state = std::make_unique<SettingsScreenState>(*appModel);
    emit appModelChanged();
    emit stateChanged();
}

} // namespace kavlo
