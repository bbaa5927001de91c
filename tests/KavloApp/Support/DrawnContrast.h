#pragma once
//! Contrast read from a window's frame as drawn (the scene, the glass over it and everything else
//! composited), not from the colour tokens: each text's colour against the pixels drawn under its
//! glyphs with the text itself not drawn, and each control's boundary or state against the surface
//! drawn beside it.
//!
//! What it measures, in the frame of the window as it stands:
//! - Every text shown in the frontmost layer (or on the page while no layer is open) that is not part
//!   of an inactive control: its colour, at the opacity it is drawn with, against every pixel drawn
//!   under its glyphs in the frame without texts, 4.5:1; 3:1 for large text (24 px, or 18.66 px bold).
//!   A symbol of the icon font that alone tells what a control is or what state it is in (an icon
//!   button's, a check box's tick), 3:1; one beside words that say the same decorates.
//! - Every editable field (a text input or edit that is not read-only): the outline of its box (the
//!   nearest item round it that draws its background, and holds no other control: a card or a glass
//!   round a bare text and other controls is no edge of the text's), its border or its fill, each as
//!   the frame draws it, against the surface drawn just outside it, 3:1 on every side in view. A field
//!   in error (a text field given its `error`) by its border alone, the error's cue. A field that holds
//!   the keys draws its edge a device pixel wider than at rest, where every edge at rest is one: its
//!   second row of pixels inward keeps 3:1 too, on every side in view. Every line is read from its
//!   pixels, never from the colour its item declares: a border laid across two rows of pixels shows at
//!   part strength in each, and is measured so.
//! - Every picker (a pop-up menu's button): the outline of its box as drawn, 3:1 on every side in view.
//! - Every switch, check box or radio button of Qt Quick's controls: its track against the surface
//!   beside it, and its knob against what lies round it (the track, or the surface where it stands out
//!   of it), each 3:1, on and off.
//! - Every state a member of a choice draws: an item chosen among others (`KavloAccessible.selected`: a
//!   view's tab, the sidebar's current row, the task a layout shows) while selected, a control read as
//!   checkable (a button of Qt Quick's controls, a picker's row, a row read as a check box or radio
//!   button) while checked. Its cues are the parts it draws otherwise than most of its likes at rest (the
//!   members of its type not in the state): a fill, a border, a marker, a symbol that appears (or, in a
//!   checkable control, takes another shape: a circle ticked). Its best cue, 3:1 against what is drawn
//!   beside it: where a state shows in several ways, one cue that reaches it tells it. A state told
//!   from its likes only by a symbol's colour is a fault (no contrast against what lies beside it, and
//!   colour alone). A selection drawn as its likes are is not drawn (another part shows it), and
//!   nothing is measured; a check not drawn is a fault. A cue of an item chosen among others drawn as
//!   its focus ring is (a stroke where the ring stands, or in the ring's hue) counts for nothing, and of
//!   a part whose box is where the ring stands only what it draws inside counts: a person could not
//!   tell the chosen item from the one holding the keys.
//! A control that is inactive (disabled for Qt, or drawn disabled, `KavloAccessible.disabled`) and the
//! texts inside it are left out: WCAG exempts inactive components from both contrast criteria.
//!
//! Beside the caller's frame it grabs one more, with the texts (and focus rings) culled from the scene graph
//! (QQuickItemPrivate's cull, which the views use for rows out of sight): nothing moves, no binding
//! changes, and every text is drawn again as it was afterwards.

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <optional>

namespace kavlo::test {

//! One measurement: what was measured (a text's own words, a control's name), its kind ("text",
//! "large text", "symbol", "field", "field in error", "picker", "switch", "selected", "checked"), the least
//! contrast found and the least required, and the colours or cue it was found between.
struct DrawnContrast {
    QString what;
    QString kind;
    double ratio = 21;
    double required = 0;
    QString detail;
    //! Where in the QML sources what was measured is declared ("KavloTextField.qml:123": a field's
    //! editable text), and the places of the items round it, innermost first: one measure per place of
    //! the sources that a walk can hold to the sources' list of such places.
    QStringList sites;
    //! A field that held the keys.
    bool focused = false;

    [[nodiscard]] bool passes() const { return ratio >= required; }
    [[nodiscard]] QString describe() const;
};

//! Every measurement over `window` as it stands, where `drawn` is a grab of it as it stands now (the
//! frame the caller saved, grabbed in the same theme with nothing changed since). With `within`, only
//! of what that item holds (a dialog of Qt's own, which is no layer of the window's).
[[nodiscard]] QList<DrawnContrast> measureDrawnContrast(
    QQuickWindow *window, const QImage &drawn, QQuickItem *within = nullptr);

//! The edge of the editable text `input` (a text input or edit) as the window draws it now, where `drawn`
//! is a grab of the window as it stands: measured as `measureDrawnContrast` measures a field (a device
//! pixel wider while it holds the keys), read on the frame without texts. None where its edge is not in
//! view.
[[nodiscard]] std::optional<DrawnContrast> measureFieldEdge(
    QQuickWindow *window, const QImage &drawn, QQuickItem *input);

//! What `within` draws besides its texts (a dialog of Qt's own, drawn in the window), where `drawn` is a
//! grab of the window as it stands: each image drawn in a colour of its own (a mark between a path's
//! folders, a box's arrows) against what its pixels are drawn over, as a symbol is, and each outline
//! (a frame, a bar's edge) against the surface beside it, as a field's border is; each 3:1.
[[nodiscard]] QList<DrawnContrast> measureDrawnParts(QQuickWindow *window, const QImage &drawn, QQuickItem *within);

//! Where the QML sources declare `object`: "<file name>:<line>", or "" for an object no document made.
[[nodiscard]] QString sourcePlace(const QObject *object);

//! The measurements below what they require, described, each prefixed with `where`; every measurement
//! is added to `measured` when given. `within` as for `measureDrawnContrast`.
[[nodiscard]] QStringList drawnContrastFaults(QQuickWindow *window, const QImage &drawn, const QString &where,
    QList<DrawnContrast> *measured = nullptr, QQuickItem *within = nullptr);

//! Every outline and separator shown in the frontmost layer that lies off whole device pixels, each
//! described and prefixed with `where`: a rectangle's border whose edges or width fall between pixels,
//! or a line (a rectangle one or two pixels thin) whose edges do. Such a line is drawn across two rows
//! of pixels, each at part strength, and reads fainter than its colour says.
[[nodiscard]] QStringList linesOffWholePixels(QQuickWindow *window, const QString &where);

} // namespace kavlo::test
