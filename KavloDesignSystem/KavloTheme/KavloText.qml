import QtQuick
import Kavlo.DesignSystem

// Text in one of the named text styles (the design's kavloFont(_:) and its KavloFontModifier): the
// style's font, its tracking as letter spacing, and its line height. Always plain text: whatever a user or the backend wrote is
// shown as written, never read as markup.
//
// Assistive technology reads what it shows, where it shows it: a static text named by its text (a
// heading with `isHeading`), left out while hidden or empty. A text that a surrounding element already
// reads (a button's label, a row read as one element) sets `Accessible.ignored: true`.
Text {
    id: text

    property string textStyle: "body"
    //! Read as a heading: the title of a screen, a section or a group.
    property bool isHeading: false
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

    Accessible.role: isHeading ? Accessible.Heading : Accessible.StaticText
    Accessible.name: text.text
    Accessible.ignored: !text.visible || text.text.length === 0
}
