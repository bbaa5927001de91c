#pragma once
//! Makes the chat screen's QML module (`Kavlo.Chat`) available to a QML engine.

class QQmlEngine;

namespace kavlo {

//! Initializes the design system too and registers the chat screen's types (a static library
//! would lose them to the linker otherwise).
void initializeKavloChat(QQmlEngine &engine);

} // namespace kavlo
