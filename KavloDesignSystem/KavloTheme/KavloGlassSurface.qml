import QtQuick
import Kavlo.DesignSystem

// KavloGlassSurfaceModifier, i.e. kavloGlassSurface(role, in: shape) and
// kavloGlassSurface(role, cornerRadius:): the glass surface of a role behind a view. Fill it into the
// view (anchors.fill) as its background.
// Back to front: shadow, frosted base (floating surfaces only), glass (with its tint), overlay fill,
// outline. The window role draws its fallback surface instead: a clear fill at opacity 0 and a clear
// outline, i.e. nothing.
Item {
    id: surface

    property string role: "window"
    // "roundedRectangle" (with cornerRadius), "circle" or "capsule"
    property string shape: "roundedRectangle"
    property real cornerRadius: 0
    //! A surface floating over the window (a sheet, popover or menu) stands on a frosted, opaque
    //! base, so the screen behind never shows through its text. Overlays float by their role.
    property bool floating: look.floats === true

    readonly property real effectiveRadius: shape === "roundedRectangle"
        ? Math.min(cornerRadius, Math.min(width, height) / 2)
        : Math.min(width, height) / 2
    readonly property var look: {
        KavloTheme.isDark;
        KavloTheme.accent;
        return KavloTheme.glassSurface(role);
    }

    KavloShadow {
        anchors.fill: parent
        cornerRadius: surface.effectiveRadius
        color: surface.look.shadowColor
        blurRadius: surface.look.shadowRadius
        offsetX: surface.look.shadowX
        offsetY: surface.look.shadowY
    }
    Rectangle {
        objectName: "floatingBase"
        anchors.fill: parent
        visible: surface.floating && surface.look.drawsGlass
        radius: surface.effectiveRadius
        color: surface.look.floatingBase
    }
    // The stand-in for the platform's glass: the role's fill under a faint sheen, then the tint.
    Item {
        id: nativeSurface
        anchors.fill: parent
        visible: surface.look.drawsGlass

        Rectangle {
            anchors.fill: parent
            radius: surface.effectiveRadius
            color: surface.look.glassFill
        }
        Rectangle {
            anchors.fill: parent
            radius: surface.effectiveRadius
            gradient: Gradient {
                GradientStop { position: 0.0; color: surface.look.sheenTop }
                GradientStop { position: 1.0; color: surface.look.sheenBottom }
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: surface.look.hasTint
            radius: surface.effectiveRadius
            color: surface.look.tint
        }
    }
    Rectangle {
        id: nativeOverlayFill
        anchors.fill: parent
        visible: surface.look.nativeOverlayOpacity > 0
        radius: surface.effectiveRadius
        color: surface.look.nativeOverlayFill
    }
    // The window role's fallbackBackgroundSurface is this item with everything clear and flat.
    // The outline is centred on the shape's edge: half of it inside, half outside.
    Rectangle {
        id: nativeBorder
        anchors.fill: parent
        anchors.margins: -surface.look.borderWidth / 2
        visible: surface.look.nativeBorder.a > 0
        radius: surface.effectiveRadius + surface.look.borderWidth / 2
        color: "transparent"
        border.color: surface.look.nativeBorder
        border.width: surface.look.borderWidth
    }
}
