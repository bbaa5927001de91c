#pragma once
//! The element states Qt 6.4's AT-SPI bridge leaves out, completed on the accessibility bus: a field
//! whose value is refused read as an invalid entry.

class QObject;

namespace kavlo {

//! Qt 6.4 has no state for an invalid entry (`QAccessible::State` keeps it commented out) and its AT-SPI
//! bridge sends none, so a screen reader would never hear that a field is in error. Once the bridge is
//! on the bus, the bridge's handler of the elements' calls is wrapped: a field whose
//! `KavloAccessible.invalid` holds answers "GetState" with the bridge's states and "invalid entry", and
//! `invalidEntryChanged` sends the state's change as the bridge sends the changes it knows.
//!
//! WORKAROUND: remove once Qt's `QAccessible::State` carries an invalid entry that its AT-SPI bridge
//! maps (the states then come from `KavloAccessibleQuickItem::state()`).
class KavloAtSpiStates final {
public:
    //! Wraps the bridge's handler once the bridge has joined the accessibility bus; does nothing on a
    //! platform without Qt's AT-SPI bridge, and only once.
    static void install();
    //! Tells the bus that the element of `item` turned an invalid entry, or back.
    static void invalidEntryChanged(QObject *item, bool invalid);
};

} // namespace kavlo
