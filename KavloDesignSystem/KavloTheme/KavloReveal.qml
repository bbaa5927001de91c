import QtQuick
import Kavlo.DesignSystem

// A part of a column that comes and goes: `shown` says whether it is there. While `animates` holds
// (the change comes inside an animated change, such as a choice made on a segmented control), it
// fades in or out with the fast animation and its room opens or closes, the column's `spacing` before
// it included, so what stands below it moves smoothly; otherwise it comes and goes at once. Its
// content keeps its own size throughout, shown only within the room while that opens or closes.
Item {
    id: reveal

    property bool shown: true
    property bool animates: false
    //! The spacing of the column it stands in, which comes and goes with it.
    property real spacing: 0
    default property alias content: holder.data
    //! How much of it shows, from 0 (gone) to 1.
    property real amount: shown ? 1 : 0
    Behavior on amount {
        enabled: reveal.animates
        KavloFastAnimation {}
    }

    visible: amount > 0
    opacity: amount
    // Going, it takes no input.
    enabled: shown
    implicitWidth: holder.childrenRect.width
    // The column adds its spacing before a shown child: taking it back in the same measure keeps the
    // room opening from nothing.
    implicitHeight: amount * (holder.childrenRect.height + spacing) - spacing

    // While the room opens or closes, what it holds (at its full height) would run over what stands
    // below: it shows only within the room, none of it while the room is less than nothing. At rest
    // nothing is clipped, so a focus ring or a shadow drawn outside the content shows whole.
    Item {
        width: reveal.width
        height: Math.max(0, reveal.height)
        clip: reveal.amount < 1

        Item {
            id: holder
            width: reveal.width
            height: childrenRect.height
        }
    }
}
