#pragma once
//! Makes the design system's QML module and fonts available to a QML engine.

class QQmlEngine;

namespace kavlo {

//! Registers the `Kavlo.DesignSystem` types (which a static library would otherwise lose to the
//! linker) and lets `engine` find the module's QML files in the resources. Call before loading QML
//! that imports the module. The fonts are loaded as the first text is set (`KavloTokens`, the
//! symbols), or ahead of it by `prepareKavloFonts()`.
void initializeKavloDesignSystem(QQmlEngine &engine);

//! Loads Inter and the icon font and opens the text styles' fonts on the calling thread (the GUI
//! thread, whose font cache the texts use): what setting the first texts would do, done ahead of
//! them. A window whose first frame shows no text calls it after that frame, while its content's
//! types are still being read on the loader thread, so the content is built without waiting for it.
void prepareKavloFonts();

} // namespace kavlo
