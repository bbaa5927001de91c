#pragma once
//! Makes the sheets' QML module (`Kavlo.Sheets`) available to a QML engine.

class QQmlEngine;

namespace kavlo {

//! Initializes the design system too and registers the sheets' types (a static library would lose
//! them to the linker otherwise).
void initializeKavloSheets(QQmlEngine &engine);

} // namespace kavlo
