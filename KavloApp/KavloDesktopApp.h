#pragma once
//! The application value: the delegate and the one model of the process.

#include "KavloApp/KavloDesktopAppDelegate.h"
#include "KavloFeatures/AppModel/KavloAppModel.h"

#include <memory>

namespace kavlo {

class PushRelay;

// Made once in main(): first the delegate, then the model by systemDefault(), which starts its own
// bootstrap. The model lives until the process ends; windows come and go around it.
class KavloDesktopApp final {
public:
    explicit KavloDesktopApp(PushRelay &relay);

    //! What the program hands the live services: the application's activity, read from
    //! `QGuiApplication::applicationState()` each time it is asked. Everything else is left to its
    //! production default.
    [[nodiscard]] static KavloLiveServiceDependencies serviceDependencies();

    [[nodiscard]] KavloDesktopAppDelegate &appDelegate() noexcept { return m_appDelegate; }
    [[nodiscard]] KavloAppModel &model() noexcept { return *m_model; }

private:
    KavloDesktopAppDelegate m_appDelegate;
    std::unique_ptr<KavloAppModel> m_model;
};

//! The model of the focused window (its shell's), or null when no window with a model is focused.
struct FocusedValues {
    [[nodiscard]] static KavloAppModel *kavloAppModel();
};

} // namespace kavlo
