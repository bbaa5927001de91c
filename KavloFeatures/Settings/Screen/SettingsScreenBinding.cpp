/*
 * Keeps a SettingsScreenState built over the current application model and replaces it when
 * another model is set.
 */
#include "KavloFeatures/Settings/Screen/SettingsScreenBinding.h"

#include "KavloFeatures/AppModel/KavloAppModel.h"

namespace kavlo {

SettingsScreenBinding::SettingsScreenBinding(QObject *parent)
    : QObject(parent)
{
}

SettingsScreenBinding::~SettingsScreenBinding() = default;

KavloAppModel *SettingsScreenBinding::appModel() const
{
    return m_model.data();
}

void SettingsScreenBinding::setAppModel(KavloAppModel *appModel)
{
    if (appModel == m_model)
        return;
    // The old state refers to the previous model, so it goes first; the signals wait until both
    // members are current.
    m_state.reset();
    m_model = appModel;
    if (appModel)
        m_state = std::make_unique<SettingsScreenState>(*appModel);
    emit appModelChanged();
    emit stateChanged();
}

} // namespace kavlo

// The type of the model property is complete only here.
#include "moc_SettingsScreenBinding.cpp"
