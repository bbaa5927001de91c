import QtQuick
import Kavlo.DesignSystem

// A counter of the onboarding hero: its label upper-cased over the value, on a glass pill. Read as one
// text, the label before the value, so a count is heard with what it counts.
Item {
    id: pill

    property string title
    property string value
    //! The widest the pill grows (none when negative); a longer value wraps within it.
    property real maximumWidth: -1

    // Whole pixels, so its outline stands on them wherever a row of pills puts it.
    readonly property real naturalWidth: Math.ceil(Math.max(label.implicitWidth, valueText.implicitWidth)) + 24
    implicitWidth: Math.floor(maximumWidth < 0 ? naturalWidth : Math.min(maximumWidth, naturalWidth))
    implicitHeight: label.implicitHeight + valueText.implicitHeight + 3 + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: pill.title + ", " + pill.value
    Accessible.ignored: !pill.visible

    KavloGlassSurface {
        anchors.fill: parent
        role: "pill"
        cornerRadius: 16
    }
    Column {
        x: 12
        y: 8
        spacing: 3
        KavloText {
            id: label
            text: pill.title.toUpperCase()
            readByHolder: true
            textStyle: "caption1"
            tracking: 0.4
            color: KavloTheme.textTertiary
        }
        KavloText {
            id: valueText
            objectName: "onboardingPillValue"
            width: Math.min(implicitWidth, pill.width - 24)
            text: pill.value
            readByHolder: true
            textStyle: "bodyBold"
            wrapMode: Text.Wrap
        }
    }
}
