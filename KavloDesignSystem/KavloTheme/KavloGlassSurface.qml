import QtQuick
import Kavlo.DesignSystem

// KavloGlassSurfaceModifier, i.e. kavloGlassSurface(role, in: shape) and
// kavloGlassSurface(role, cornerRadius:): the glass surface of a role behind a view. Fill it into the
// view (anchors.fill) as its background.
// Back to front: shadow, frosted base (floating surfaces only), glass (with its tint), overlay fill,
// outline. The window role draws its fallback surface instead: a clear fill at opacity 0 and a clear
// outline, i.e. nothing.
// The base, glass, sheen, tint and overlay fill are flat colours or one vertical gradient, all in the
// same shape, so the theme composites them into one gradient and a single shape draws the stack:
// one rounded shape to build, sync and (in the software renderer) rasterise instead of up to five.
Item {
    id: surface

    property string role: "window"
    // "roundedRectangle" (with cornerRadius), "circle" or "capsule"
    property string shape: "roundedRectangle"
    property real cornerRadius: 0
    //! While the surface changes to another role, that role and how far the change has gone (0 to
    //! 1): the fills and outline pass between the two, and the second role's shadow fades in.
    property string toRole: ""
    property real toAmount: 0
    //! A surface floating over the window (a sheet, popover or menu) stands on a frosted, opaque
    //! base, so the screen behind never shows through its text. Overlays float by their role.
    property bool floating: look.floats === true

    readonly property real effectiveRadius: shape === "roundedRectangle"
        ? Math.min(cornerRadius, Math.min(width, height) / 2)
        : Math.min(width, height) / 2
    readonly property bool blending: toRole !== "" && toAmount > 0
    readonly property var look: {
        KavloTheme.isDark;
        KavloTheme.accent;
        return blending ? KavloTheme.glassSurfaceBlend(role, toRole, toAmount) : KavloTheme.glassSurface(role);
    }

    KavloShadow {
        anchors.fill: parent
        visible: opacity > 0
        opacity: surface.blending ? 1 - surface.toAmount : 1
        cornerRadius: surface.effectiveRadius
        color: surface.look.shadowColor
        blurRadius: surface.look.shadowRadius
        offsetX: surface.look.shadowX
        offsetY: surface.look.shadowY
    }
    KavloShadow {
        anchors.fill: parent
        visible: surface.blending
        opacity: surface.toAmount
        cornerRadius: surface.effectiveRadius
        color: surface.blending ? surface.look.toShadowColor : "transparent"
        blurRadius: surface.blending ? surface.look.toShadowRadius : 0
        offsetX: surface.blending ? surface.look.toShadowX : 0
        offsetY: surface.blending ? surface.look.toShadowY : 0
    }
    // The stand-in for the platform's glass: the role's fill under a faint sheen, then the tint and
    // the overlay fill, on the frosted base when floating.
    Rectangle {
        objectName: "glassFill"
        anchors.fill: parent
        visible: surface.look.drawsGlass || surface.look.nativeOverlayOpacity > 0
        radius: surface.effectiveRadius
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: surface.floating ? surface.look.floatingFillTop : surface.look.fillTop
            }
            GradientStop {
                position: 1.0
                color: surface.floating ? surface.look.floatingFillBottom : surface.look.fillBottom
            }
        }
    }
    KavloOutline {
        id: nativeBorder
        visible: surface.look.nativeBorder.a > 0
        radius: surface.effectiveRadius
        lineWidth: surface.look.borderWidth
        border.color: surface.look.nativeBorder
    }
}
