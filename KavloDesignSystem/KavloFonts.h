#pragma once
//! Loads the text font (Inter) and the icon font (Material Design Icons) from the system's font folders.

#include <QString>

namespace kavlo::KavloFonts {

//! Registers Inter's four weights and the icon font with QFontDatabase once per process. Safe to call
//! again; returns whether both families are available afterwards. A missing file is logged, and text
//! then falls back to the platform's default family.
bool ensureLoaded();

//! The family that stands for the system font.
[[nodiscard]] QString textFamily();
//! The family of the icon font.
[[nodiscard]] QString iconFamily();

} // namespace kavlo::KavloFonts
