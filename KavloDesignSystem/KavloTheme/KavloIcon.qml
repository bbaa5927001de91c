import QtQuick
import Kavlo.DesignSystem

// A symbol by its name, drawn from the icon font in the given colour. A name the symbol table lacks
// shows a visible fallback glyph instead of nothing.
Text {
    id: icon

    property string symbol
    property real pointSize: 14

    text: KavloSymbols.glyph(symbol)
    textFormat: Text.PlainText
    color: KavloTheme.textPrimary
    font.family: KavloSymbols.family
    // The icon font draws its glyphs inside a 24-unit box with a 2-unit margin; this size makes a glyph
    // about as tall as a system symbol of the same point size.
    font.pixelSize: Math.round(pointSize * 1.2)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
