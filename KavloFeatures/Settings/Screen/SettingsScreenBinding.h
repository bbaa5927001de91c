#pragma once
//! Connects the settings screen, the profile gate and the onboarding preview to the application model.

#include "KavloFeatures/Settings/View/SettingsScreenState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kavlo {

class KavloAppModel;

// Given the application model, makes the views' SettingsScreenState over it; without a model
// `state` is null.
// Not final: QML derives its element wrapper from it.
class SettingsScreenBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavlo::KavloAppModel *appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(kavlo::SettingsScreenState *state READ state NOTIFY stateChanged)

public:
    explicit SettingsScreenBinding(QObject *parent = nullptr);
    ~SettingsScreenBinding() override;

    [[nodiscard]] KavloAppModel *appModel() const;
    void setAppModel(KavloAppModel *model);
    [[nodiscard]] SettingsScreenState *state() const { return m_state.get(); }

signals:
    void appModelChanged();
    void stateChanged();

private:
    QPointer<KavloAppModel> m_model;
    std::unique_ptr<SettingsScreenState> m_state;
};

} // namespace kavlo
