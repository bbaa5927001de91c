import QtQuick
import Kavlo.DesignSystem

// KavloAnimation.fast: ease-in-out over 0.2 s (0 ms with motion off). Put it on the one number a
// change is animated through (`Behavior on hoverAmount { KavloFastAnimation {} }`) and bind what
// follows from that change to the number, so that everything the change moves moves together.
NumberAnimation {
    duration: KavloTokens.fastDuration
    easing.type: Easing.BezierSpline
    easing.bezierCurve: KavloTokens.fastBezier
}
