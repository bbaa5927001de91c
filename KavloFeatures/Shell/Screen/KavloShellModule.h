#pragma once
//! Makes the shell's QML module (`Kavlo.Shell`) available to a QML engine.

class QQmlEngine;

namespace kavlo {

//! Initializes the design system and the detail screens' modules (chat, dashboard) too, registers
//! the shell's types (a static library would lose them to the linker otherwise) and lets `engine`
//! find the module's QML files in the resources.
void initializeKavloShell(QQmlEngine &engine);

} // namespace kavlo
