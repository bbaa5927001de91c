import QtQuick

// A dashboard section built when the page first comes near it. Rows, their glass and their text
// layouts are much of the dashboard's memory, and in a window of ordinary height the lower sections
// stand below the fold: they cost nothing until the page is scrolled towards them. The page's reach
// runs ahead of its visible bottom, so a section is built (at once, in the frame that reaches it)
// before any of it shows. Until then the slot takes the height its rows are expected to need, so
// the page's extent and scroll bar hardly change when it is built.
Item {
    id: slot

    //! The section; built once, on first reach, and kept.
    property Component section
    //! The slot's top in the page's content coordinates.
    property real pageY
    //! How far down the page has come into reach (see DashboardView.reachedTo).
    property real reachedTo
    //! The rows the section will list, and about how high one of them is.
    property int rowCount
    property real rowHeight: 68

    // Once built, the loader takes its section's implicit height. Until then: a section's padding,
    // title and subtitle (98), then its rows with 10 between, or the line that says there are none.
    implicitHeight: loader.item ? loader.implicitHeight : 98 + (rowCount > 0 ? rowCount * (rowHeight + 10) - 10 : 20)

    function buildWhenReached() {
        if (!loader.active && slot.pageY < slot.reachedTo)
            loader.active = true
    }
    onPageYChanged: buildWhenReached()
    onReachedToChanged: buildWhenReached()
    Component.onCompleted: buildWhenReached()

    Loader {
        id: loader
        width: slot.width
        active: false
        sourceComponent: slot.section
    }
}
