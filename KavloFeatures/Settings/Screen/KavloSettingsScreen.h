#pragma once
//! Makes the Kavlo.Settings QML module available to an engine.

class QQmlEngine;

namespace kavlo {

//! Also prepares the design system the module's views draw with. Call before loading QML that
//! does `import Kavlo.Settings`.
void initializeKavloSettingsScreen(QQmlEngine &engine);

} // namespace kavlo
