import QtQuick
import Kavlo.DesignSystem

// The small upper-cased label above an editor field. The field is named by it (as written): the label
// is read there, once.
KavloText {
    property string label
    text: label.toUpperCase()
    readByHolder: true
    textStyle: "caption1"
    tracking: 0.4
    color: KavloTheme.textSecondary
}
