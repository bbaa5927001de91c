import QtQuick
import Kavlo.DesignSystem

// One small text pill of the priority card, on a glass capsule.
KavloGlassPill {
    id: pill

    property string text
    property color foreground: KavloTheme.textPrimary

    role: "pill"
    horizontalPadding: 10
    verticalPadding: 6

    KavloText {
        // Read in the priority card's name.
        readByHolder: true
        text: pill.text
        textStyle: "caption1"
        color: pill.foreground
    }
}
