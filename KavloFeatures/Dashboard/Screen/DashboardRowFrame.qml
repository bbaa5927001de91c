import QtQuick
import Kavlo.DesignSystem

// What every dashboard row shares: its content inset on all four edges, across the panel's full width,
// on an elevated glass surface. Assistive technology meets the row as one element named by its texts;
// its badge or avatar is not announced.
Item {
    id: frame

    //! The row's values, as the snapshot gives them (DashboardSnapshot.h).
    property var values: ({})
    property real inset: 14
    property real cornerRadius: 16
    //! The height of the row's content; the frame adds the insets.
    property real contentHeight: 0
    //! The content, placed `inset` in from each edge.
    default property alias content: body.data

    implicitHeight: contentHeight + 2 * inset
    Accessible.name: values.accessibleName || ""

    KavloGlassSurface {
        anchors.fill: parent
        role: "elevated"
        cornerRadius: frame.cornerRadius
    }
    Item {
        id: body
        x: frame.inset
        y: frame.inset
        width: Math.max(0, frame.width - 2 * frame.inset)
        height: frame.contentHeight
    }
}
