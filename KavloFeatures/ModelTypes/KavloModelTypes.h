#pragma once
//! Makes the Kavlo.Model QML module (the application model's types, named for the screens) available.

namespace kavlo {

//! Registers the module's types once; the screens' modules call it before their own.
void registerKavloModelTypes();

} // namespace kavlo
