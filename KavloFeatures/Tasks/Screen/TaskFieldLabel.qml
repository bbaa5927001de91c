import QtQuick
import Kavlo.DesignSystem

// The small upper-cased label above an editor field.
KavloText {
    property string label
    text: label.toUpperCase()
    textStyle: "caption1"
    tracking: 0.4
    color: KavloTheme.textSecondary
}
