#pragma once
//! Makes the design system's QML module and fonts available to a QML engine.

class QQmlEngine;

namespace kavlo {

//! Loads Inter and the icon font, registers the `Kavlo.DesignSystem` types (which a static library
//! would otherwise lose to the linker) and lets `engine` find the module's QML files in the resources.
//! Call before loading QML that imports the module.
void initializeKavloDesignSystem(QQmlEngine &engine);

} // namespace kavlo
