import QtQuick
import Kavlo.DesignSystem

// Text in one of the named text styles (the design's kavloFont(_:) and its KavloFontModifier): the
// style's font, its tracking as letter spacing, and its line height. Always plain text: whatever a user or the backend wrote is
// shown as written, never read as markup.
Text {
    id: text

    property string textStyle: "body"
    property real tracking: KavloTokens.tracking(textStyle)
    readonly property font styleFont: KavloTokens.font(textStyle)

    textFormat: Text.PlainText
    color: KavloTheme.textPrimary
    font.family: styleFont.family
    font.pixelSize: styleFont.pixelSize
    font.weight: styleFont.weight
    font.letterSpacing: tracking
    font.hintingPreference: Font.PreferNoHinting
    lineHeightMode: Text.FixedHeight
    lineHeight: KavloTokens.lineHeight(textStyle)
    verticalAlignment: Text.AlignVCenter
}
