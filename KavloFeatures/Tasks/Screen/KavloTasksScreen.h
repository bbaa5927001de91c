#pragma once
//! Makes the Kavlo.Tasks QML module available to an engine.

class QQmlEngine;

namespace kavlo {

//! Also prepares the design system the module's views draw with. Call before loading QML that
//! does `import Kavlo.Tasks`.
void initializeKavloTasksScreen(QQmlEngine &engine);

} // namespace kavlo
