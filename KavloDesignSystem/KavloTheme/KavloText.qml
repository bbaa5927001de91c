import QtQuick
import Kavlo.DesignSystem

// Text in one of the named text styles (the design's kavloFont(_:) and its KavloFontModifier): the
// style's font and its tracking as letter spacing. A line stands as high as the font's own line; the
// lines of a text that runs onto several lines stand `lineSpacing` further apart (the style's line
// height less its font's size: 7 for body, 2 for caption1). A text set in a style's font alone, as
// the font's own lines, sets `lineSpacing` to 0. Always plain text: whatever a user or the backend
// wrote is shown as written, never read as markup.
//
// Assistive technology reads what it shows, where it shows it: a static text named by its text (a
// heading with `isHeading`), left out while hidden or empty. A text that a surrounding element already
// reads (a button's label, a row read as one element) sets `readByHolder`. A message that appears on
// its own (an error under a form) sets `announces`: it is read as a notification, and each new text it
// shows is announced as it appears, without the keys moving to it. The accessible properties
// are set only while assistive technology is on (KavloAccessibility): a window holds hundreds of
// texts, and their accessible objects and bindings were a measurable part of start-up's memory.
Text {
    id: text

    property string textStyle: "body"
    //! Read as a heading: the title of a screen, a section or a group.
    property bool isHeading: false
    //! Read by the element around it (a button's name, a row read as one element): not on its own.
    property bool readByHolder: false
    //! A message that appears on its own: read as a notification and announced as it shows.
    property bool announces: false
    //! What is read when it differs from what is shown (a title shown upper-cased is read as written).
    property string spokenText
    property real tracking: KavloTokens.tracking(textStyle)
    property real lineSpacing: KavloTokens.lineSpacing(textStyle)
    readonly property font styleFont: KavloTokens.font(textStyle)

    textFormat: Text.PlainText
    color: KavloTheme.textPrimary
    font.family: styleFont.family
    font.pixelSize: styleFont.pixelSize
    font.weight: styleFont.weight
    font.letterSpacing: tracking
    font.hintingPreference: Font.PreferNoHinting
    // Each line stands its font's height and the spacing apart; the spacing after the last line is
    // taken back, so it goes only between lines. Without spacing the lines keep their own heights.
    lineHeightMode: lineSpacing > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineSpacing > 0 ? KavloTokens.naturalLineHeight(textStyle) + lineSpacing : 1
    bottomPadding: -lineSpacing
    verticalAlignment: Text.AlignVCenter

    //! Gives the text its accessible role and name; KavloAccessibility calls it for the texts that
    //! exist when assistive technology turns on, and each later text calls it as it is made. A text
    //! read by its holder is read on its own whenever its holder does not show (a label over a picker
    //! that is hidden).
    function exposeToReaders() {
        text.Accessible.role = text.isHeading ? Accessible.Heading
            : text.announces ? Accessible.Notification : Accessible.StaticText;
        text.KavloAccessible.announcement = Qt.binding(() => text.announces && text.visible && !text.readByHolder
            ? text.text : "");
        text.Accessible.name = Qt.binding(() => text.spokenText !== "" ? text.spokenText : text.text);
        text.Accessible.ignored = Qt.binding(() => text.readByHolder || !text.visible || text.text.length === 0);
    }
    Component.onCompleted: if (KavloAccessibility.isActive) exposeToReaders()
}
