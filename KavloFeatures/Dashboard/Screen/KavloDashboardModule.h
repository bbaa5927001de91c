#pragma once
//! Makes the dashboard's QML module (`Kavlo.Dashboard`) available to a QML engine.

class QQmlEngine;

namespace kavlo {

//! Initializes the design system too and registers the dashboard's types (a static library
//! would lose them to the linker otherwise).
void initializeKavloDashboard(QQmlEngine &engine);

} // namespace kavlo
