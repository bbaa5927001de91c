import QtQuick
import QtQuick.Controls as Controls
import Kavlo.DesignSystem

// The push button of every screen: six variants, three sizes, a standard or toolbar-group context,
// hover growth, a loading indicator, and the disabled look. The context is the environment value
// `kavloButtonContext` (KavloButtonContextKey, default "standard"): the nearest ancestor that
// declares a `kavloButtonContext` property decides it.
//
// Disable it with `isEnabled: false` rather than `enabled: false`: a disabled Qt Quick item receives no
// hover, and the button's help text (its tooltip, saying why it is disabled) must still show.
Item {
    id: button

    property string label
    property string variant: "primary"
    property string size: "medium"
    property string icon
    property string trailingIcon
    property string accessibilityLabel
    property bool isLoading: false
    property bool isEnabled: true
    property string help
    //! A button that turns a choice on and off (a subtask's tick): read as a check box, `isChecked`
    //! its state.
    property bool isCheckable: false
    property bool isChecked: false

    // Called on each click while enabled and not loading.
    signal action()

    readonly property bool isHovered: hover.hovered
    //! How far the button has gone towards its hovered look: everything the hover changes (scale,
    //! surface, highlights, shadow, colours) follows this one number as it eases over the fast
    //! animation.
    property real hoverAmount: isHovered ? 1 : 0
    Behavior on hoverAmount {
        KavloFastAnimation {}
    }
    // The style's foreground, darkened or lightened just enough to read on the button's own glass
    // wherever it lies over the scene (a destructive label's error red is too light for body text
    // on light glass).
    readonly property color labelColor: style.labelColor
    readonly property bool effectiveEnabled: enabled && isEnabled
    readonly property string buttonContext: {
        for (let item = parent; item; item = item.parent) {
            if (item.kavloButtonContext !== undefined)
                return item.kavloButtonContext;
        }
        return "standard";
    }

    function trigger() {
        if (effectiveEnabled && !isLoading)
            action();
    }

    implicitHeight: style.height
    // Whole pixels, so its outline and the controls after it in a row stand on them too.
    implicitWidth: Math.ceil(Math.max(style.minimumWidth, buttonLabel.implicitWidth + 2 * style.horizontalPadding))
    // The label's baseline, for a row that lines its texts up on their first baselines.
    baselineOffset: face.y + buttonLabel.y + labelText.y + labelText.baselineOffset
    scale: style.scale
    // A button that turns busy or disabled while it has the focus (its own action started saving)
    // stays a tab stop until the focus leaves it: Qt Quick refuses to take the focused item out of
    // the tab chain and warns.
    activeFocusOnTab: (effectiveEnabled && !isLoading) || activeFocus


    Accessible.role: isCheckable ? Accessible.CheckBox : Accessible.Button
    Accessible.name: style.accessibleName
    Accessible.checkable: isCheckable
    Accessible.checked: isCheckable && isChecked
    // A hidden button is not announced (the platform's bridge lists hidden items too).
    Accessible.ignored: !button.visible
    // The help says what the name does not (why it is disabled, what it does); a help that only
    // repeats the name is not read again.
    Accessible.description: help !== style.accessibleName ? help : ""
    Accessible.focusable: true
    Accessible.onPressAction: trigger()
    // A checkable button's toggle is its press: its action flips what it shows. (A function Qt looks
    // up by name: a handler of `Accessible.toggleAction` would offer a Toggle on every button.)
    function accessibleToggleAction() {
        if (button.isCheckable)
            button.trigger();
    }
    KavloAccessible.disabled: !button.effectiveEnabled
    Keys.onSpacePressed: trigger()
    // A checkable button flips on Space alone, as the desktop's check boxes do: the keys stay on it, and
    // a second Return of a slip would flip it back. Return there is its own and does nothing.
    Keys.onReturnPressed: if (!button.isCheckable) trigger()
    Keys.onEnterPressed: if (!button.isCheckable) trigger()
    // The focused button's keys come before any shortcut of its sheet: Return on Cancel cancels
    // rather than running the sheet's Return (Save).
    KavloKeys.keepsReturn: button.effectiveEnabled && !button.isLoading
    // Its action removes, destroys or undoes something (a member, a task, a line, the session, an
    // archive undone by Restore): no landing the keys' rule chooses rests on it. Every destructive
    // button does; an icon button that deletes, or a button that restores or undoes, says so itself.
    KavloKeys.takesAway: button.variant === "destructive"

    KavloButtonStyle {
        id: style
        variant: button.variant
        size: button.size
        context: button.buttonContext
        hoverAmount: button.hoverAmount
        enabled: button.effectiveEnabled
        label: button.label
        icon: button.icon
        accessibilityLabel: button.accessibilityLabel
    }

    // The button's whole picture. A dimmed button fades as one picture, as the platform draws an
    // opacity: without a layer Qt Quick fades each of its layers on its own, and the shadow, sheen
    // and highlights then show through the translucent glass, which looks broken rather than
    // disabled. A layer draws only what lies inside its item, so the picture reaches past the button
    // by the shadow's reach: the dimmed button keeps its shadow, and nothing is squeezed. The picture
    // fades, not the button: the focus ring on a dimmed button that holds the keys (a menu whose
    // entries are all disabled) is drawn at its full strength.
    Item {
        id: face
        objectName: "buttonPicture"
        readonly property real reach: 28
        x: -reach
        y: -reach
        width: button.width + 2 * reach
        height: button.height + 2 * reach
        opacity: style.opacity
        layer.enabled: face.opacity < 1
        layer.smooth: true

        // NativeButtonSurfaceModifier: the raised look, or inside a toolbar group the toolbar-group look
        // (KavloButtonStyle chooses the role, shape and strengths of either). A surface only the hovered
        // look has fades in whole; the rest look's shadow fades into the hovered one's.
        Item {
            id: nativeButtonSurface
            objectName: "buttonSurface"
            x: face.reach
            y: face.reach
            width: button.width
            height: button.height
            visible: style.hasSurface && opacity > 0
            opacity: style.surfaceOpacity
            readonly property real radius: style.shape === "roundedRectangle" ? style.cornerRadius : Math.min(width, height) / 2

            KavloShadow {
                anchors.fill: parent
                visible: opacity > 0
                opacity: 1 - style.shadowBlend
                cornerRadius: nativeButtonSurface.radius
                color: style.shadowColor
                blurRadius: style.shadowRadius
                offsetY: style.shadowY
            }
            KavloShadow {
                objectName: "buttonHoverShadow"
                anchors.fill: parent
                visible: opacity > 0
                opacity: style.shadowBlend
                cornerRadius: nativeButtonSurface.radius
                color: style.toShadowColor
                blurRadius: style.toShadowRadius
                offsetY: style.toShadowY
            }
            KavloGlassSurface {
                objectName: "buttonGlass"
                anchors.fill: parent
                role: style.hasSurface ? style.surfaceRole : "window"
                toRole: style.surfaceToRole
                toAmount: style.surfaceBlend
                shape: style.shape
                cornerRadius: style.cornerRadius
            }
            KavloHighlightStrokes {
                objectName: "buttonHighlights"
                anchors.fill: parent
                cornerRadius: nativeButtonSurface.radius
                edgeWidth: style.edgeLineWidth
                rimWidth: 1.4
                edgeColors: style.edgeStops
                rimColors: style.topStops
            }
        }

        Row {
            id: buttonLabel
            anchors.centerIn: parent
            spacing: 8

            // Made only while the button is busy: few ever are, and a window holds dozens of buttons.
            Loader {
                id: spinnerLoader
                anchors.verticalCenter: parent.verticalCenter
                active: button.isLoading
                visible: active
                sourceComponent: KavloSpinner {
                    objectName: "buttonSpinner"
                    width: style.symbolPointSize + 2
                    height: width
                    tint: style.foregroundColor
                }
            }
            KavloIcon {
                objectName: "buttonIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.isLoading && button.icon !== ""
                symbol: button.icon
                pointSize: style.symbolPointSize
                color: button.labelColor
            }
            KavloText {
                id: labelText
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                // The button is read by its name.
                readByHolder: true
                visible: style.showsLabel
                text: button.label
                textStyle: style.labelStyle
                tracking: style.labelTracking
                color: button.labelColor
            }
            KavloIcon {
                objectName: "buttonTrailingIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: !button.isLoading && button.trailingIcon !== ""
                symbol: button.trailingIcon
                pointSize: style.symbolPointSize
                color: button.labelColor
            }
        }
    }

    KavloFocusRing {
        cornerRadius: nativeButtonSurface.radius
    }

    HoverHandler {
        id: hover
        cursorShape: button.effectiveEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    TapHandler {
        enabled: button.effectiveEnabled && !button.isLoading
        onPressedChanged: if (pressed) button.tipDismissed = true
        onTapped: button.action()
    }

    // A click puts the tooltip away until the pointer leaves; nothing beneath a sheet or the search
    // shows one over it. Nor does a button no longer shown: the tooltip waits a moment before it
    // opens, and a button that leaves the window in that moment (Ctrl+2 under a resting pointer takes
    // the channel's header away) or is hidden keeps its hover; its wait would end in a tooltip over
    // nothing, or, out of the window, in a warning that there is no window to open it in.
    property bool tipDismissed: false
    onIsHoveredChanged: if (!isHovered) tipDismissed = false
    Controls.ToolTip.visible: hover.hovered && visible && Window.window !== null && help !== "" && !tipDismissed
                              && KavloModal.frontmost
    Controls.ToolTip.text: help
    Controls.ToolTip.delay: 500
}
