// Items are culled from the scene graph and their cull read through Qt's private item header. This
// source is kept out of the unity batches (tests/KavloApp/CMakeLists.txt): Xlib's macros, which the
// real input's source brings in, clash with names in it.
#include "tests/KavloApp/Support/DrawnContrast.h"

#include "KavloDesignSystem/KavloFonts.h"
#include "KavloDesignSystem/KavloTheme/KavloAccessible.h"
#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloModal.h"

#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QJSValue>
#include <QMetaProperty>
#include <QQmlListReference>
#include <QQuickItem>
#include <QtQml/private/qqmlcontextdata_p.h>
#include <QtQml/private/qqmldata_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquickrectangle_p.h>
#include <QtQuick/private/qquickrectangle_p_p.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace kavlo::test {

namespace {

// A pixel counts as drawn by a text where the frame with the text differs from the one without by
// more than this in some channel: rendering the same scene twice gives the same pixels.
constexpr int kDrawnDifference = 3;
// How far outside a control's box the surface it stands on is read: past the antialiased edge of its
// own outline.
constexpr int kOutside = 3;

// The WCAG relative luminance of an 8-bit sRGB colour, from a table of the linearised channels.
double luminance(QRgb pixel)
{
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table {};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            table[std::size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return 0.2126 * linear[std::size_t(qRed(pixel))] + 0.7152 * linear[std::size_t(qGreen(pixel))]
        + 0.0722 * linear[std::size_t(qBlue(pixel))];
}

double contrast(QRgb first, QRgb second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `colour` drawn with its alpha onto the opaque `under`, as the frame holds it (8 bits a channel).
QRgb composited(const QColor &colour, QRgb under)
{
    const double alpha = colour.alphaF();
    const auto channel = [alpha](int over, int below) { return int(std::lround(over * alpha + below * (1 - alpha))); };
    return qRgb(channel(colour.red(), qRed(under)), channel(colour.green(), qGreen(under)),
        channel(colour.blue(), qBlue(under)));
}

int difference(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

bool isCulled(QQuickItem *item)
{
    return QQuickItemPrivate::get(item)->culled;
}

void setCulled(QQuickItem *item, bool culled)
{
    QQuickItemPrivate::get(item)->setCulled(culled);
}

// The border a rectangle draws, or none: read from the rectangle's own state, since asking for its
// `border` property makes it one (a default pen it did not have, which changes how some rectangles are
// drawn from then on: a menu bar's highlight turned black).
const QQuickPen *borderOf(const QQuickItem *item)
{
    if (!item || !item->inherits("QQuickRectangle"))
        return nullptr;
    const auto *rectangle = static_cast<const QQuickRectanglePrivate *>(QQuickItemPrivate::get(item));
    return rectangle->pen && rectangle->pen->isValid() ? rectangle->pen : nullptr;
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isEditable(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

bool isIndicatorControl(const QQuickItem *item)
{
    return item->inherits("QQuickSwitch") || item->inherits("QQuickCheckBox") || item->inherits("QQuickRadioButton");
}

bool isFocusRing(const QQuickItem *item)
{
    return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloFocusRing"));
}

// A member of a choice, and whether it is in its state: an item chosen among others
// (`KavloAccessible.selected`, set true or false: a view's tab, the sidebar's current row, the task a
// layout shows in the inspector), selected or not; a control that is checked or not (a button of Qt
// Quick's controls, a picker's row, an item read as a check box or a radio button), checked or not.
// Qt Quick's switches, check boxes and radio buttons draw their state in their indicator, which
// `measureIndicator` reads on and off.
std::optional<bool> choiceState(const QQuickItem *item)
{
    if (isIndicatorControl(item))
        return std::nullopt;
    if (const KavloAccessible *accessible = KavloAccessible::of(item); accessible && accessible->isSelectable())
        return accessible->selected();
    if (item->inherits("QQuickAbstractButton"))
        return item->property("checked").toBool();
    if (const auto *accessible = QQuickAccessibleAttached::attachedProperties(item)) {
        if (accessible->role() == QAccessible::CheckBox || accessible->role() == QAccessible::RadioButton
            || accessible->state().checkable)
            return bool(accessible->state().checked);
    }
    return std::nullopt;
}

// Whether an editable text stands in a field that shows an error: the nearest item round it with an
// `error` text (a text field given its error) has one, or a `formError` (a refusal its form shows in a
// line of its own).
bool showsError(const QQuickItem *input)
{
    for (const QQuickItem *it = input->parentItem(); it; it = it->parentItem()) {
        const int index = it->metaObject()->indexOfProperty("error");
        if (index < 0)
            continue;
        const QVariant error = it->metaObject()->property(index).read(it);
        if (error.metaType() != QMetaType::fromType<QString>())
            continue;
        const int refusal = it->metaObject()->indexOfProperty("formError");
        return !error.toString().isEmpty()
            || (refusal >= 0 && !it->metaObject()->property(refusal).read(it).toString().isEmpty());
    }
    return false;
}

// Part of a control that is not active: disabled for Qt, or drawn disabled (`KavloAccessible.disabled`,
// a button that keeps Qt's enabled state for its tooltip).
bool isInactive(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isEnabled())
            return true;
        if (const KavloAccessible *accessible = KavloAccessible::of(it); accessible && accessible->disabled())
            return true;
    }
    return false;
}

double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The places in the QML sources of `item` and of every item round it, innermost first: a state control
// made by a component of the design system is known by where a screen puts it.
QStringList placesRound(const QQuickItem *item)
{
    QStringList places;
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        const QString place = sourcePlace(it);
        if (!place.isEmpty() && !places.contains(place))
            places.append(place);
    }
    return places;
}

// The part of `item` the window shows: its box inside every clipping item round it and the window.
QRectF shownArea(const QQuickItem *item)
{
    QRectF area = sceneRect(item);
    for (const QQuickItem *it = item->parentItem(); it; it = it->parentItem()) {
        if (it->clip())
            area &= sceneRect(it);
    }
    return area & QRectF(QPointF(0, 0), item->window()->size());
}

QString nameOf(const QQuickItem *item)
{
    const QString name = item->objectName();
    const QString type = QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0);
    return name.isEmpty() ? type : name;
}

// A shown item's text to name it by in a report, cut to a readable length.
QString quoted(const QQuickItem *item)
{
    QString text = item->property("text").toString().simplified();
    if (text.size() > 40)
        text = text.left(39) + QChar(0x2026);
    return u'"' + text + u'"';
}

// The frames, 8 bits a channel, and how window coordinates map onto their pixels.
struct Frames {
    QImage drawn;
    QImage withoutTexts;
    double scale = 1;

    [[nodiscard]] QRect pixels(const QRectF &area) const
    {
        const QRectF scaled(area.topLeft() * scale, area.size() * scale);
        return QRect(QPoint(int(std::ceil(scaled.left() - 0.5)), int(std::ceil(scaled.top() - 0.5))),
                   QPoint(int(std::floor(scaled.right() - 0.5)), int(std::floor(scaled.bottom() - 0.5))))
            & drawn.rect();
    }
    [[nodiscard]] static QRgb at(const QImage &image, int x, int y)
    {
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    }
};

struct Found {
    QList<QQuickItem *> texts; // and focus rings: what the frame without texts leaves out
    QList<QQuickItem *> measuredTexts;
    QList<std::tuple<QQuickItem *, QQuickItem *, bool>> fields; // the input, the box that draws its field, in error
    QList<QQuickItem *> indicatorControls;
    QList<QQuickItem *> pickers;
    //! Every member of a choice shown (an item chosen among others, a control that is checked or not),
    //! and whether it is in its state (selected, checked).
    QList<std::pair<QQuickItem *, bool>> choices;
};

// A control other than `input` inside `box` that stands above or below the input's line (a chip, a
// button under the text): a box round it is a panel holding the text among other things, not the
// text's own field. One beside the text on its line (a search field's clear button) is part of it.
bool holdsControlsAboveOrBelow(QQuickItem *box, QQuickItem *input)
{
    const QRectF line = sceneRect(input);
    QList<QQuickItem *> pending = box->childItems();
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item == input || !item->isVisible() || item->opacity() <= 0)
            continue;
        pending.append(item->childItems());
        if (!item->activeFocusOnTab())
            continue;
        const QRectF area = sceneRect(item);
        if (area.top() < line.top() - 2 || area.bottom() > line.bottom() + 2)
            return true;
    }
    return false;
}

// The box that draws an editable text's field: the nearest item, from the input up, that holds an
// item filling it besides the input's own branch (its background, its border, its glass), unless that
// box holds other controls above or below the text: a bare text has no field of its own then.
QQuickItem *fieldBox(QQuickItem *input)
{
    QQuickItem *branch = nullptr;
    for (QQuickItem *box = input; box && box->parentItem(); branch = box, box = box->parentItem()) {
        const QRectF area = sceneRect(box);
        const auto children = box->childItems();
        for (QQuickItem *child : children) {
            if (child == branch || isText(child) || !child->isVisible() || child->opacity() <= 0)
                continue;
            const QRectF childArea = sceneRect(child);
            if (std::abs(childArea.left() - area.left()) <= 1.5 && std::abs(childArea.top() - area.top()) <= 1.5
                && std::abs(childArea.right() - area.right()) <= 1.5
                && std::abs(childArea.bottom() - area.bottom()) <= 1.5)
                return holdsControlsAboveOrBelow(box, input) ? nullptr : box;
        }
    }
    return nullptr;
}

// The control an item is part of: the nearest item, itself included, that the keys reach or that is
// exposed as a control.
const QQuickItem *controlOf(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (it->activeFocusOnTab())
            return it;
        if (const auto *accessible = QQuickAccessibleAttached::attachedProperties(it)) {
            switch (accessible->role()) {
            case QAccessible::Button:
            case QAccessible::CheckBox:
            case QAccessible::RadioButton:
            case QAccessible::PageTab:
            case QAccessible::MenuItem:
            case QAccessible::ComboBox:
                return it;
            default:
                break;
            }
        }
    }
    return nullptr;
}

bool isSymbol(const QQuickItem *text)
{
    return text->inherits("QQuickText") && text->property("font").value<QFont>().family() == KavloFonts::iconFamily();
}

bool saysSomething(const QQuickItem *item)
{
    return isText(item) && !isSymbol(item) && !item->property("text").toString().trimmed().isEmpty();
}

bool showsWords(const QQuickItem *item)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return false;
    if (saysSomething(item))
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](const QQuickItem *child) { return showsWords(child); });
}

// A symbol that alone tells what a control is or what state it is in: the only content of a control
// (an icon button), or the tick of a check box or radio button. A symbol beside words that say the
// same, or outside any control, decorates and is not measured (graphics are held to 3:1 only where they
// are needed to understand the content or the control).
bool symbolTellsSomething(const QQuickItem *symbol)
{
    const QQuickItem *control = controlOf(symbol);
    if (!control)
        return false;
    if (const auto *accessible = QQuickAccessibleAttached::attachedProperties(control)) {
        if (accessible->role() == QAccessible::CheckBox || accessible->role() == QAccessible::RadioButton)
            return true;
    }
    return !showsWords(control);
}

// Whether an open pop-up (a menu, a list, a dimmer) lies over `item`, other than one it stands in: the
// frame then shows the pop-up there, not the item.
bool underAnOpenPopup(const QQuickItem *item)
{
    const QRectF area = sceneRect(item);
    const auto layers = item->window()->contentItem()->childItems();
    for (const QQuickItem *overlay : layers) {
        if (!overlay->inherits("QQuickOverlay"))
            continue;
        const auto popups = overlay->childItems();
        for (const QQuickItem *popup : popups) {
            if (popup->isVisible() && popup->opacity() > 0 && !popup->isAncestorOf(item)
                && sceneRect(popup).intersects(area))
                return true;
        }
    }
    return false;
}

// Whether `item` lies in an open pop-up (a calendar, a picker's list) drawn over the frontmost layer or
// the page: opened from what holds the keys, it stands in front of it, though it is no layer of its own.
bool inAPopupInFront(const QQuickItem *item)
{
    QQuickItem *front = KavloModal::frontmostLayerOf(item->window());
    QQuickItem *popup = const_cast<QQuickItem *>(item);
    while (popup->parentItem() && !popup->parentItem()->inherits("QQuickOverlay"))
        popup = popup->parentItem();
    if (!popup->parentItem() || !popup->isVisible() || popup->opacity() <= 0)
        return false;
    return !front || (popup != front && !popup->isAncestorOf(front) && KavloModal::isDrawnAbove(popup, front));
}

// Whether `item` is shown in front: in the frontmost layer, or in a pop-up opened over it.
bool inFront(const QQuickItem *item)
{
    return KavloModal::isFrontmost(item) || inAPopupInFront(item);
}

void collect(QQuickItem *item, Found &found)
{
    if (!item->isVisible() || item->opacity() <= 0 || isCulled(item))
        return;
    // The focus ring stands round a control, where its outline is read against the surface beside it:
    // the frame without texts leaves the rings out too (their own contrast is the focus ring's tests').
    if (isFocusRing(item)) {
        found.texts.append(item);
        return;
    }
    if (isText(item)) {
        found.texts.append(item);
        if (!item->property("text").toString().trimmed().isEmpty() && (!isSymbol(item) || symbolTellsSomething(item))
            && inFront(item) && !isInactive(item) && !shownArea(item).isEmpty())
            found.measuredTexts.append(item);
        // A field under an open pop-up shows the pop-up there, not its edge.
        if (isEditable(item) && inFront(item) && !isInactive(item) && !shownArea(item).isEmpty()
            && !underAnOpenPopup(item))
            found.fields.append(std::make_tuple(item, fieldBox(item), showsError(item)));
    } else if (isIndicatorControl(item) && inFront(item) && !isInactive(item) && !shownArea(item).isEmpty()) {
        found.indicatorControls.append(item);
    } else if (const auto state = choiceState(item);
               state && inFront(item) && !isInactive(item) && !shownArea(item).isEmpty()) {
        found.choices.append({ item, *state });
    } else if (item->inherits("QQuickComboBox") && inFront(item) && !isInactive(item) && !shownArea(item).isEmpty()
        && !underAnOpenPopup(item)) {
        found.pickers.append(item);
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, found);
}

DrawnContrast measureText(QQuickItem *text, const Frames &frames)
{
    const QFont font = text->property("font").value<QFont>();
    const bool symbol = isSymbol(text);
    const double pixelSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const bool large = pixelSize >= 24 || (pixelSize >= 18.66 && font.weight() >= QFont::Bold);
    DrawnContrast measure;
    // A symbol is named by the control it tells: its glyph says nothing in a report.
    const QQuickItem *control = symbol ? controlOf(text) : nullptr;
    measure.what = symbol ? nameOf(text) + QStringLiteral(" of ") + (control ? nameOf(control) : QStringLiteral("?"))
                          : quoted(text);
    measure.kind = symbol ? QStringLiteral("symbol") : large ? QStringLiteral("large text") : QStringLiteral("text");
    measure.required = symbol || large ? KavloColor::nonTextContrast : KavloColor::bodyTextContrast;

    QColor colour = text->property("color").value<QColor>();
    colour.setAlphaF(float(colour.alphaF() * effectiveOpacity(text)));
    const QRect pixels = frames.pixels(shownArea(text));
    // Where its glyphs are drawn: the pixels the text changes. A text that changes none (drawn in the
    // colour behind it) is read against its whole box.
    QRgb worst = 0;
    const auto measureOver = [&](bool glyphsOnly) {
        bool any = false;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb behind = Frames::at(frames.withoutTexts, x, y);
                if (glyphsOnly && difference(Frames::at(frames.drawn, x, y), behind) <= kDrawnDifference)
                    continue;
                any = true;
                const double ratio = contrast(composited(colour, behind), behind);
                if (ratio < measure.ratio) {
                    measure.ratio = ratio;
                    worst = behind;
                }
            }
        }
        return any;
    };
    if (!measureOver(true)) {
        // Cut by what clips it down to a sliver that draws none of its glyphs (a title scrolled off a
        // column's top): nothing of it shows to be read.
        if (shownArea(text) != sceneRect(text)) {
            measure.ratio = measure.required;
            measure.detail = QStringLiteral("none of its glyphs shows");
            return measure;
        }
        measureOver(false);
    }
    measure.detail
        = QStringLiteral("%1 at %2 over %3")
              .arg(colour.name(QColor::HexArgb), QString::number(colour.alphaF(), 'f', 2), QColor(worst).name());
    return measure;
}

// How a box's outline shows against what lies just outside it, side by side, along each side's
// straight part (rounded corners of up to half the shorter side are left out) where the window shows
// it: `ratioAt(point, outside)` is the contrast at a pixel `depth` pixels inside the edge (outside when
// negative) against the pixel across the edge, `kOutside` pixels outside it. Each side takes the depth,
// from `fromDepth` to `toDepth`, whose pixels show most (their median), and the outline is its least
// shown side. None when no side is in view.
template <typename RatioAt>
std::optional<double> outlineContrast(
    const QRectF &area, const Frames &frames, const QRect &shown, int fromDepth, int toDepth, RatioAt ratioAt)
{
    const QRect box = frames.pixels(area);
    if (box.width() < 4 || box.height() < 4)
        return std::nullopt;
    const int round = std::min(box.width(), box.height()) / 2;
    const int spanX = std::max(1, box.width() - 2 * round);
    const int spanY = std::max(1, box.height() / 3);
    const int midTop = box.top() + (box.height() - spanY) / 2;
    std::optional<double> least;
    for (int side = 0; side < 4; ++side) {
        std::optional<double> most;
        for (int depth = fromDepth; depth <= toDepth; ++depth) {
            // Where the line starts, one pixel further in, and along it.
            QPoint from;
            QPoint inward;
            QPoint step(1, 0);
            if (side == 0)
                from = QPoint(box.left() + round, box.top()), inward = QPoint(0, 1);
            else if (side == 1)
                from = QPoint(box.left() + round, box.bottom()), inward = QPoint(0, -1);
            else if (side == 2)
                from = QPoint(box.left(), midTop), inward = QPoint(1, 0), step = QPoint(0, 1);
            else
                from = QPoint(box.right(), midTop), inward = QPoint(-1, 0), step = QPoint(0, 1);
            QList<double> ratios;
            for (int i = 0; i < (side < 2 ? spanX : spanY); ++i) {
                const QPoint p = from + step * i + inward * depth;
                const QPoint outside = from + step * i - inward * kOutside;
                if (shown.contains(p) && shown.contains(outside))
                    ratios.append(ratioAt(p, outside));
            }
            if (!ratios.isEmpty())
                most = std::max(most.value_or(1), median(ratios));
        }
        if (most)
            least = std::min(least.value_or(21), *most);
    }
    return least;
}

// A surface's own outline (its edge, its fill just inside) as drawn, against the surface just outside
// it: from a pixel outside its edge to two inside.
std::optional<double> drawnOutline(const QRectF &area, const Frames &frames, const QRect &shown)
{
    return outlineContrast(area, frames, shown, -1, 2, [&frames](QPoint p, QPoint outside) {
        return contrast(
            Frames::at(frames.withoutTexts, p.x(), p.y()), Frames::at(frames.withoutTexts, outside.x(), outside.y()));
    });
}

// The border a rectangle draws (once one is set on it: Qt's pen is then valid), read from the pixels the
// frame draws along it, not from its colour: a line laid across two rows of pixels (a border centred on
// a half pixel) shows in each at part strength, as a person sees it. Each side takes the row of pixels
// within the line's width that shows most against the surface drawn just outside it; none when it
// draws none.
std::optional<std::pair<double, QColor>> rectangleBorder(
    QQuickItem *rectangle, const Frames &frames, const QRect &shown)
{
    const QQuickPen *line = borderOf(rectangle);
    if (!line || line->width() <= 0)
        return std::nullopt;
    QColor colour = line->color();
    colour.setAlphaF(float(colour.alphaF() * effectiveOpacity(rectangle)));
    const int rows = std::max(1, int(std::ceil(line->width() * frames.scale)));
    const auto ratio
        = outlineContrast(sceneRect(rectangle), frames, shown, 0, rows - 1, [&frames](QPoint p, QPoint outside) {
              return contrast(Frames::at(frames.withoutTexts, p.x(), p.y()),
                  Frames::at(frames.withoutTexts, outside.x(), outside.y()));
          });
    if (!ratio)
        return std::nullopt;
    return std::make_pair(*ratio, colour);
}

// The borders drawn round `box` (a rectangle filling it, with a border of its own): the most shown
// one, and its colour; none when the box draws no border.
std::optional<std::pair<double, QColor>> borderContrast(QQuickItem *box, const Frames &frames, const QRect &shown)
{
    const QRectF area = sceneRect(box);
    std::optional<std::pair<double, QColor>> best;
    QList<QQuickItem *> pending = box->childItems();
    while (!pending.isEmpty()) {
        QQuickItem *child = pending.takeFirst();
        const QRectF childArea = sceneRect(child);
        if (!child->isVisible() || child->opacity() <= 0 || std::abs(childArea.left() - area.left()) > 1.5
            || std::abs(childArea.right() - area.right()) > 1.5 || std::abs(childArea.top() - area.top()) > 1.5
            || std::abs(childArea.bottom() - area.bottom()) > 1.5)
            continue;
        pending.append(child->childItems());
        const auto border = rectangleBorder(child, frames, shown);
        if (border && (!best || border->first > best->first))
            best = border;
    }
    return best;
}

// The window's part an item lies in: the window inside every clipping item round it.
QRectF visibleArea(const QQuickItem *item)
{
    QRectF visible = QRectF(QPointF(0, 0), item->window()->size());
    for (const QQuickItem *it = item->parentItem(); it; it = it->parentItem()) {
        if (it->clip())
            visible &= sceneRect(it);
    }
    return visible;
}

// An editable text's field: its border, a line of its own colour, against the surface drawn round it,
// or its fill as drawn against the surface behind it, whichever shows more. A field in error shows its
// state by its border in the error colour: that border alone, against the surface round it.
std::optional<DrawnContrast> measureField(QQuickItem *input, QQuickItem *box, bool inError, const Frames &frames)
{
    DrawnContrast measure;
    measure.focused = input->hasActiveFocus();
    measure.kind = inError ? QStringLiteral("field in error") : QStringLiteral("field");
    if (measure.focused)
        measure.kind += QStringLiteral(", focused");
    measure.required = KavloColor::nonTextContrast;
    measure.what = nameOf(input);
    // The text's place, and those of the items round it: a field of the design system's stands on the
    // surfaces of the places that use it.
    measure.sites = placesRound(input);
    if (!box) {
        measure.ratio = 1;
        measure.detail = QStringLiteral("no item round it draws a field of its own");
        return measure;
    }
    // The window's part the field's outline lies in: a field scrolled partly out of its page is judged
    // by the sides that show.
    const QRect shown = frames.pixels(visibleArea(box));
    const auto border = borderContrast(box, frames, shown);
    const auto fill = drawnOutline(sceneRect(box), frames, shown);
    if (!fill)
        return std::nullopt;
    measure.ratio = inError ? (border ? border->first : 1.0) : std::max(border ? border->first : 1.0, *fill);
    measure.detail = QStringLiteral("%1 %2x%3: border %4 %5:1, fill %6:1")
                         .arg(nameOf(box))
                         .arg(box->width())
                         .arg(box->height())
                         .arg(border ? border->second.name(QColor::HexArgb) : QStringLiteral("none"))
                         .arg(border ? border->first : 1.0, 0, 'f', 2)
                         .arg(*fill, 0, 'f', 2);
    if (measure.focused) {
        // Focus adds a device pixel to the edge: its second row of pixels inward, against the surface
        // outside, shows as the first does.
        const double second = outlineContrast(sceneRect(box), frames, shown, 1, 1, [&frames](QPoint p, QPoint outside) {
            return contrast(Frames::at(frames.withoutTexts, p.x(), p.y()),
                Frames::at(frames.withoutTexts, outside.x(), outside.y()));
        }).value_or(1);
        measure.ratio = std::min(measure.ratio, second);
        measure.detail += QStringLiteral(", its edge's second pixel %1:1").arg(second, 0, 'f', 2);
    }
    return measure;
}

// A picker (a pop-up menu's button): the outline of its box as drawn (its edge, its fill just inside)
// against the surface round it, 3:1 on every side in view, as a field's. Its title and chevron alone
// tell it no more than a line of text would.
std::optional<DrawnContrast> measurePicker(QQuickItem *picker, const Frames &frames)
{
    const auto outline = drawnOutline(sceneRect(picker), frames, frames.pixels(visibleArea(picker)));
    if (!outline)
        return std::nullopt;
    DrawnContrast measure;
    measure.kind = QStringLiteral("picker");
    measure.required = KavloColor::nonTextContrast;
    measure.what = nameOf(picker) + QStringLiteral(" \"%1\"").arg(picker->property("displayText").toString());
    measure.ratio = *outline;
    measure.detail = QStringLiteral("its outline as drawn, %1x%2").arg(picker->width()).arg(picker->height());
    return measure;
}

// Calls `visit(x, y)` for each pixel of the ring `distance` pixels outside `box`.
template <typename Visit> void forEachPixelRound(const QRect &box, int distance, Visit visit)
{
    const QRect ring = box.adjusted(-distance, -distance, distance, distance);
    for (int x = ring.left(); x <= ring.right(); ++x) {
        visit(x, ring.top());
        visit(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        visit(ring.left(), y);
        visit(ring.right(), y);
    }
}

// The surface a control's `box` stands on, as drawn beside it: of the pixels `kOutside` outside its
// edge, the one of median luminance.
QRgb besideColour(const QRect &box, const Frames &frames, const QRect &shown)
{
    QList<std::pair<double, QRgb>> pixels;
    forEachPixelRound(box, kOutside, [&](int x, int y) {
        if (shown.contains(x, y)) {
            const QRgb pixel = Frames::at(frames.withoutTexts, x, y);
            pixels.append({ luminance(pixel), pixel });
        }
    });
    if (pixels.isEmpty())
        return Frames::at(frames.withoutTexts, box.center().x(), box.center().y());
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    return pixels.at(pixels.size() / 2).second;
}

// The pixel of median luminance among `pixels`.
QRgb medianPixel(QList<QRgb> pixels)
{
    if (pixels.isEmpty())
        return 0;
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
        [](QRgb a, QRgb b) { return luminance(a) < luminance(b); });
    return pixels.at(pixels.size() / 2);
}

// A switch's (check box's, radio button's) indicator, as drawn: its track, along its middle beside the
// knob, against the surface beside it, which tells the control; and its knob, whose place tells the
// state, against what lies round it (the track it rides in, or the surface where it stands out of it).
// Each keeps 3:1: the measure is the lesser.
DrawnContrast measureIndicator(QQuickItem *control, const Frames &frames)
{
    DrawnContrast measure;
    measure.kind = QStringLiteral("switch");
    measure.required = KavloColor::nonTextContrast;
    measure.what = nameOf(control)
        + (control->property("checked").toBool() ? QStringLiteral(" (on)") : QStringLiteral(" (off)"));
    measure.sites = placesRound(control);
    auto *indicator = control->property("indicator").value<QQuickItem *>();
    if (!indicator || !indicator->isVisible()) {
        measure.ratio = 1;
        measure.detail = QStringLiteral("no indicator shown");
        return measure;
    }
    QQuickItem *knob = nullptr;
    const auto children = indicator->childItems();
    for (QQuickItem *child : children) {
        if (!knob && child->inherits("QQuickRectangle") && child->isVisible() && child->width() < indicator->width())
            knob = child;
    }
    const QRect track = frames.pixels(sceneRect(indicator));
    const QRect shown = frames.pixels(shownArea(indicator).adjusted(-8, -8, 8, 8));
    const QRgb beside = besideColour(track, frames, shown);
    const QRect knobBox = knob ? frames.pixels(sceneRect(knob)) : QRect();
    QList<double> trackRatios;
    const int ends = track.height() / 2;
    for (int y = track.center().y() - 1; y <= track.center().y() + 1; ++y) {
        for (int x = track.left() + ends; x <= track.right() - ends; ++x) {
            if (knob && x >= knobBox.left() - 2 && x <= knobBox.right() + 2)
                continue;
            trackRatios.append(contrast(Frames::at(frames.withoutTexts, x, y), beside));
        }
    }
    const double trackRatio = median(trackRatios);
    measure.ratio = trackRatio;
    measure.detail = QStringLiteral("track %1:1").arg(trackRatio, 0, 'f', 2);
    if (knob) {
        QList<QRgb> inside;
        const QRect inner
            = knobBox.adjusted(knobBox.width() / 4, knobBox.height() / 4, -knobBox.width() / 4, -knobBox.height() / 4);
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x)
                inside.append(Frames::at(frames.withoutTexts, x, y));
        }
        const QRgb knobColour = medianPixel(inside);
        // Round it: the pixels just past its box, where its rounded edge has given way to what it
        // stands on.
        QList<double> roundRatios;
        forEachPixelRound(knobBox, 1, [&](int x, int y) {
            if (shown.contains(x, y))
                roundRatios.append(contrast(knobColour, Frames::at(frames.withoutTexts, x, y)));
        });
        const double knobRatio = median(roundRatios);
        measure.ratio = std::min(trackRatio, knobRatio);
        measure.detail += QStringLiteral(", knob %1:1 against what lies round it").arg(knobRatio, 0, 'f', 2);
    }
    return measure;
}

// How a state is drawn. A member of a choice in its state (selected, checked) shows it by what it draws
// differently from its likes at rest: the members of the same type shown beside it, not in the state.
// Each part it draws (an item with contents, a symbol of the icon font; not its words, which say
// something and are measured as text, nor the focus ring) is found by its place among the member's
// children, and is told by what its type draws it with (its colours, a gradient's stops, its border, a
// symbol's glyph, its opacity within the member). A part is a cue of the state where most of its likes
// draw one same other thing in its place, or nothing, and none draws it so: what differs from like to
// like (each row's own symbol) is content, not state. A symbol that only changes colour is not a cue:
// a colour told apart from another state's, which is drawn elsewhere, is no contrast against what lies
// beside it; a state told by that alone is a fault of its own.
struct DrawnPart {
    QQuickItem *item = nullptr;
    QString signature;
    QString colour; // a symbol's, which its signature leaves out
};

QString valueText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QColor>())
        return value.value<QColor>().name(QColor::HexArgb);
    if (value.metaType() == QMetaType::fromType<double>() || value.metaType() == QMetaType::fromType<float>())
        return QString::number(value.toDouble(), 'f', 3);
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QStringList items;
        const QVariantList list = value.toList();
        for (const QVariant &each : list)
            items.append(valueText(each));
        return u'[' + items.join(u',') + u']';
    }
    return value.toString();
}

QString signatureOf(QQuickItem *part, double opacity)
{
    QString signature = QString::fromLatin1(part->metaObject()->className()) + u'@' + QString::number(opacity, 'f', 2);
    if (isSymbol(part))
        return signature + u':' + part->property("text").toString();
    // The values its own type adds to an item's: what it is drawn with.
    const QMetaObject *meta = part->metaObject();
    for (int i = QQuickItem::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QMetaType type = property.metaType();
        if (type == QMetaType::fromType<QColor>() || type == QMetaType::fromType<double>()
            || type == QMetaType::fromType<float>() || type == QMetaType::fromType<int>()
            || type == QMetaType::fromType<bool>() || type == QMetaType::fromType<QString>()
            || type == QMetaType::fromType<QUrl>() || type == QMetaType::fromType<QVariantList>())
            signature += u' ' + QString::fromLatin1(property.name()) + u'=' + valueText(property.read(part));
    }
    if (part->inherits("QQuickRectangle")) {
        if (const QQuickPen *line = borderOf(part))
            signature += QStringLiteral(" border=%1/%2").arg(line->color().name(QColor::HexArgb)).arg(line->width());
        if (QObject *gradient = part->property("gradient").value<QJSValue>().toQObject()) {
            QQmlListReference stops(gradient, "stops");
            for (qsizetype i = 0; i < stops.count(); ++i)
                signature += u' ' + valueText(stops.at(i)->property("color"));
        }
    }
    return signature;
}

// The parts `item` draws, by their place among its children ("" for itself), at their opacity within it.
void collectParts(QQuickItem *item, const QString &place, double opacity, QHash<QString, DrawnPart> &parts)
{
    if (!item->isVisible() || isCulled(item) || isFocusRing(item) || opacity <= 0.004)
        return;
    if (isText(item)) {
        if (isSymbol(item) && !item->property("text").toString().isEmpty())
            parts.insert(place,
                { item, signatureOf(item, opacity), item->property("color").value<QColor>().name(QColor::HexArgb) });
        return;
    }
    if (item->flags() & QQuickItem::ItemHasContents)
        parts.insert(place, { item, signatureOf(item, opacity), QString() });
    const auto children = item->childItems();
    for (qsizetype i = 0; i < children.size(); ++i)
        collectParts(children.at(i), place + u'/' + QString::number(i), opacity * children.at(i)->opacity(), parts);
}

QHash<QString, DrawnPart> partsOf(QQuickItem *member)
{
    QHash<QString, DrawnPart> parts;
    collectParts(member, QString(), 1, parts);
    return parts;
}

// The parts of `member` that draw its state: those most of its likes draw otherwise; all of them when
// no like shows. A symbol is a cue where it appears (most likes draw none in its place), or, in a
// control that is checked or not, where it takes another shape (a circle ticked): a row's own symbol
// differs from its neighbours' by what the row is. And whether, with no cue, a symbol of it takes a
// colour most of its likes do not: a state told by colour alone.
struct StateCues {
    QList<QQuickItem *> parts;
    bool colourAlone = false;
};

StateCues stateCues(QQuickItem *member, const QList<QQuickItem *> &likes, bool checkable)
{
    const QHash<QString, DrawnPart> parts = partsOf(member);
    QList<QHash<QString, DrawnPart>> likeParts;
    for (QQuickItem *like : likes)
        likeParts.append(partsOf(like));
    StateCues cues;
    bool colourDiffers = false;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        const bool symbol = !part->colour.isEmpty();
        QHash<QString, int> drawn;
        QHash<QString, int> colours; // of the likes that draw a symbol in its place
        for (const auto &other : std::as_const(likeParts)) {
            const DrawnPart there = other.value(part.key());
            ++drawn[there.signature];
            if (symbol && !there.colour.isEmpty())
                ++colours[there.colour];
        }
        const auto rest = std::max_element(drawn.cbegin(), drawn.cend());
        const bool restShared = rest != drawn.cend() && 2 * rest.value() > likes.size();
        const bool restDrawsNothing = restShared && rest.key().isEmpty();
        const bool otherwise = restShared && !drawn.contains(part->signature);
        if (likes.isEmpty() || (otherwise && (!symbol || checkable || restDrawsNothing)))
            cues.parts.append(part->item);
        const auto restColour = std::max_element(colours.cbegin(), colours.cend());
        if (restColour != colours.cend() && 2 * restColour.value() > likes.size() && !colours.contains(part->colour))
            colourDiffers = true;
    }
    cues.colourAlone = cues.parts.isEmpty() && colourDiffers;
    return cues;
}

// A surface that draws a state (a fill, a border, a shadow, a stroke), as drawn against the surface
// beside it: its outline as drawn (its edge, its fill just inside), its own border, or its inside,
// whichever shows most; and which it was. Its inside alone where its edge does not count (it stands
// where the focus ring stands, and reads as the ring).
std::pair<double, QString> surfaceCueContrast(QQuickItem *part, const Frames &frames, bool edgeCounts)
{
    const QRectF area = sceneRect(part);
    const QRect shown = frames.pixels(visibleArea(part));
    std::pair<double, QString> best { 1, QStringLiteral("nothing of ") + nameOf(part) };
    if (edgeCounts) {
        best
            = { drawnOutline(area, frames, shown).value_or(1), QStringLiteral("the edge drawn round ") + nameOf(part) };
        if (const auto border = rectangleBorder(part, frames, shown); border && border->first > best.first)
            best = { border->first,
                QStringLiteral("the border of %1 in %2").arg(nameOf(part), border->second.name(QColor::HexArgb)) };
    }
    const QRect box = frames.pixels(area);
    if (box.width() >= 2 && box.height() >= 2) {
        const QRgb beside = besideColour(box, frames, shown);
        QList<double> inside;
        const QRect middle = box.adjusted(std::min(12, box.width() / 4), std::min(6, box.height() / 4),
                                 -std::min(12, box.width() / 4), -std::min(6, box.height() / 4))
            & shown;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x)
                inside.append(contrast(Frames::at(frames.withoutTexts, x, y), beside));
        }
        if (const double middleRatio = median(inside); !inside.isEmpty() && middleRatio > best.first)
            best = { middleRatio, QStringLiteral("the inside of ") + nameOf(part) };
    }
    return best;
}

// A symbol that draws a state (a tick that appears), against the pixels under it, and its colours.
std::pair<double, QString> symbolCueContrast(QQuickItem *symbol, const Frames &frames)
{
    const DrawnContrast measure = measureText(symbol, frames);
    return { measure.ratio, nameOf(symbol) + u' ' + measure.detail };
}

// The focus ring a member draws when it holds the keys (shown or not): the nearest one inside it.
QQuickItem *focusRingOf(QQuickItem *member)
{
    QList<QQuickItem *> pending { member };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (isFocusRing(item))
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// Whether a part stands where the focus ring of its member stands: its box within a few pixels of the
// ring's. An edge drawn there reads as the ring does.
bool standsWhereTheRingStands(QQuickItem *part, QQuickItem *ring)
{
    if (!ring)
        return false;
    const QRectF partArea = sceneRect(part);
    const QRectF ringArea = sceneRect(ring);
    return std::abs(partArea.left() - ringArea.left()) <= 3 && std::abs(partArea.right() - ringArea.right()) <= 3
        && std::abs(partArea.top() - ringArea.top()) <= 3 && std::abs(partArea.bottom() - ringArea.bottom()) <= 3;
}

// Whether a cue is a stroke drawn as the focus ring is, in shape or in colour: a line with nothing
// inside it where the ring stands, or a line of a hue near the ring's. A person then cannot tell at a
// glance the item chosen from the one that holds the keys, and the cue tells nothing the ring does not.
bool drawnAsTheFocusRing(QQuickItem *cue, QQuickItem *ring)
{
    if (!ring || !cue->inherits("QQuickRectangle"))
        return false;
    const QQuickPen *line = borderOf(cue);
    const QQuickPen *ringLine = borderOf(ring);
    if (!line || !ringLine || line->width() <= 0 || cue->property("color").value<QColor>().alpha() > 0)
        return false;
    const QColor cueColour = line->color().toHsv();
    const QColor ringColour = ringLine->color().toHsv();
    const int hueApart = std::abs(cueColour.hsvHue() - ringColour.hsvHue());
    const bool sameColour = cueColour.hsvSaturationF() > 0.25 && ringColour.hsvSaturationF() > 0.25
        && std::min(hueApart, 360 - hueApart) <= 30;
    return standsWhereTheRingStands(cue, ring) || sameColour;
}

// A member of a choice in its state: its best cue, 3:1 against what lies beside it (at least one cue
// of a state shown several ways carries it). A selection drawn no differently from its likes (the task
// a layout shows in the inspector, which the inspector shows) is not drawn, and nothing is measured; a
// check not drawn is a fault.
DrawnContrast measureState(QQuickItem *member, const QList<QQuickItem *> &likes, const Frames &frames)
{
    DrawnContrast measure;
    const auto *accessible = QQuickAccessibleAttached::attachedProperties(member);
    const bool selectable = KavloAccessible::of(member) && KavloAccessible::of(member)->isSelectable();
    measure.kind = selectable ? QStringLiteral("selected") : QStringLiteral("checked");
    const QString name
        = accessible && !accessible->name().isEmpty() ? accessible->name() : member->property("text").toString();
    measure.what = nameOf(member) + (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name.simplified()));
    measure.sites = placesRound(member);
    const StateCues found = stateCues(member, likes, !selectable);
    const QList<QQuickItem *> &cues = found.parts;
    if (found.colourAlone) {
        // Not a contrast against what lies beside it, and not a shape: a colour told apart only from
        // the colour other members take elsewhere.
        measure.required = KavloColor::nonTextContrast;
        measure.ratio = 1;
        measure.detail = QStringLiteral("told from its %1 likes by a symbol's colour alone").arg(likes.size());
        return measure;
    }
    if (cues.isEmpty()) {
        // A choice among others may leave its selection undrawn where another part shows it (the task
        // a layout shows, which the inspector shows); a control checked or not shows its state itself.
        measure.required = selectable ? 0 : KavloColor::nonTextContrast;
        measure.ratio = 1;
        measure.detail = QStringLiteral("drawn as its %1 likes are: the state is not drawn").arg(likes.size());
        return measure;
    }
    measure.required = KavloColor::nonTextContrast;
    measure.ratio = 1;
    QString bestCue;
    QQuickItem *ring = selectable ? focusRingOf(member) : nullptr;
    QStringList ringAlike;
    for (QQuickItem *cue : cues) {
        // An item chosen among others may hold the keys too, or stand beside the one that does: a cue
        // drawn as the ring is counts for nothing, and an edge where the ring stands reads as the ring.
        if (drawnAsTheFocusRing(cue, ring)) {
            ringAlike.append(nameOf(cue));
            continue;
        }
        const auto [ratio, how] = isText(cue) ? symbolCueContrast(cue, frames)
                                              : surfaceCueContrast(cue, frames, !standsWhereTheRingStands(cue, ring));
        if (bestCue.isEmpty() || ratio > measure.ratio) {
            measure.ratio = ratio;
            bestCue = how;
        }
    }
    measure.detail = QStringLiteral("best of %1 cues: %2 %3:1%4%5")
                         .arg(cues.size())
                         .arg(bestCue)
                         .arg(measure.ratio, 0, 'f', 2)
                         .arg(likes.isEmpty() ? QStringLiteral(", no like shown") : QString())
                         .arg(ringAlike.isEmpty() ? QString()
                                                  : QStringLiteral(", not counting %1, drawn as the focus ring is")
                                                        .arg(ringAlike.join(QStringLiteral(", "))));
    return measure;
}

QImage grab(QQuickWindow *window)
{
    return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

} // namespace

QString DrawnContrast::describe() const
{
    return QStringLiteral("%1 %2: %3:1, needs %4:1 (%5)")
        .arg(kind, what)
        .arg(ratio, 0, 'f', 2)
        .arg(required, 0, 'f', 1)
        .arg(detail);
}

QString sourcePlace(const QObject *object)
{
    const QQmlData *data = object ? QQmlData::get(object) : nullptr;
    if (!data || !data->outerContext)
        return QString();
    return data->outerContext->url().fileName() + u':' + QString::number(data->lineNumber);
}

QList<DrawnContrast> measureDrawnContrast(QQuickWindow *window, const QImage &drawn, QQuickItem *within)
{
    Found found;
    collect(within ? within : window->contentItem(), found);

    Frames frames;
    frames.drawn = drawn.convertToFormat(QImage::Format_RGB32);
    frames.scale = double(frames.drawn.width()) / window->width();
    // The one frame this grabs: the window without its texts (and symbols) and focus rings, each drawn
    // again after. The walk found none culled already.
    for (QQuickItem *text : std::as_const(found.texts))
        setCulled(text, true);
    frames.withoutTexts = grab(window);
    for (QQuickItem *text : std::as_const(found.texts))
        setCulled(text, false);

    QList<DrawnContrast> measured;
    for (QQuickItem *text : std::as_const(found.measuredTexts))
        measured.append(measureText(text, frames));
    for (const auto &[input, box, inError] : std::as_const(found.fields)) {
        if (const auto measure = measureField(input, box, inError, frames))
            measured.append(*measure);
    }
    for (QQuickItem *control : std::as_const(found.indicatorControls))
        measured.append(measureIndicator(control, frames));
    for (QQuickItem *picker : std::as_const(found.pickers)) {
        if (const auto measure = measurePicker(picker, frames))
            measured.append(*measure);
    }
    for (const auto &[member, inState] : std::as_const(found.choices)) {
        if (!inState)
            continue;
        QList<QQuickItem *> likes;
        for (const auto &[other, otherInState] : std::as_const(found.choices)) {
            if (!otherInState && std::strcmp(other->metaObject()->className(), member->metaObject()->className()) == 0)
                likes.append(other);
        }
        measured.append(measureState(member, likes, frames));
    }
    return measured;
}

std::optional<DrawnContrast> measureFieldEdge(QQuickWindow *window, const QImage &drawn, QQuickItem *input)
{
    Found found;
    collect(window->contentItem(), found);
    Frames frames;
    frames.drawn = drawn.convertToFormat(QImage::Format_RGB32);
    frames.scale = double(frames.drawn.width()) / window->width();
    for (QQuickItem *text : std::as_const(found.texts))
        setCulled(text, true);
    frames.withoutTexts = grab(window);
    for (QQuickItem *text : std::as_const(found.texts))
        setCulled(text, false);
    return measureField(input, fieldBox(input), showsError(input), frames);
}

QList<DrawnContrast> measureDrawnParts(QQuickWindow *window, const QImage &drawn, QQuickItem *within)
{
    // What it draws: each image drawn in a colour of its own (a mark, an arrow), and each outline.
    QList<QQuickItem *> images;
    QList<QQuickItem *> outlined;
    QList<QQuickItem *> pending { within };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || item->opacity() <= 0 || isCulled(item))
            continue;
        pending.append(item->childItems());
        if (shownArea(item).isEmpty())
            continue;
        if (item->inherits("QQuickImage") && item->metaObject()->indexOfProperty("color") >= 0)
            images.append(item);
        else if (const QQuickPen *line = borderOf(item); line && line->width() > 0 && line->color().alpha() > 0)
            outlined.append(item);
    }
    Frames frames;
    frames.drawn = drawn.convertToFormat(QImage::Format_RGB32);
    frames.scale = double(frames.drawn.width()) / window->width();
    for (QQuickItem *image : std::as_const(images))
        setCulled(image, true);
    frames.withoutTexts = grab(window);
    for (QQuickItem *image : std::as_const(images))
        setCulled(image, false);

    QList<DrawnContrast> measured;
    for (QQuickItem *image : std::as_const(images)) {
        DrawnContrast measure;
        measure.kind = QStringLiteral("symbol");
        measure.required = KavloColor::nonTextContrast;
        measure.what = nameOf(image) + QStringLiteral(" in ") + nameOf(image->parentItem());
        QColor colour = image->property("color").value<QColor>();
        colour.setAlphaF(float(colour.alphaF() * effectiveOpacity(image)));
        // The pixels its mark changes, against what is drawn there without it.
        const QRect pixels = frames.pixels(shownArea(image));
        QRgb worst = 0;
        bool any = false;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QRgb behind = Frames::at(frames.withoutTexts, x, y);
                if (difference(Frames::at(frames.drawn, x, y), behind) <= kDrawnDifference)
                    continue;
                any = true;
                const double ratio = contrast(composited(colour, behind), behind);
                if (ratio < measure.ratio) {
                    measure.ratio = ratio;
                    worst = behind;
                }
            }
        }
        // A mark drawn in the colour behind it changes no pixel: it shows nothing.
        if (!any)
            measure.ratio = contrast(
                composited(colour, Frames::at(frames.withoutTexts, pixels.center().x(), pixels.center().y())),
                Frames::at(frames.withoutTexts, pixels.center().x(), pixels.center().y()));
        measure.detail = QStringLiteral("%1 over %2").arg(colour.name(QColor::HexArgb), QColor(worst).name());
        measured.append(measure);
    }
    for (QQuickItem *rectangle : std::as_const(outlined)) {
        const QRect shown = frames.pixels(visibleArea(rectangle));
        const auto border = rectangleBorder(rectangle, frames, shown);
        if (!border)
            continue;
        // A frame between two surfaces (a dialog's, between its fill and what it stands over) is seen
        // as a line against either: the one it shows more against counts.
        const int rows = std::max(1, int(std::ceil(borderOf(rectangle)->width() * frames.scale)));
        const auto inside = outlineContrast(
            sceneRect(rectangle), frames, shown, 0, rows - 1, [&frames, rows](QPoint p, QPoint outside) {
                const QPoint inward(
                    (p.x() > outside.x()) - (p.x() < outside.x()), (p.y() > outside.y()) - (p.y() < outside.y()));
                const QPoint within = p + inward * (rows + kOutside);
                if (!frames.withoutTexts.rect().contains(within))
                    return 1.0;
                return contrast(Frames::at(frames.withoutTexts, p.x(), p.y()),
                    Frames::at(frames.withoutTexts, within.x(), within.y()));
            });
        DrawnContrast measure;
        measure.kind = QStringLiteral("line");
        measure.required = KavloColor::nonTextContrast;
        measure.what = QStringLiteral("the outline of ") + nameOf(rectangle) + QStringLiteral(" in ")
            + nameOf(rectangle->parentItem());
        measure.ratio = std::max(border->first, inside.value_or(1));
        measure.detail = QStringLiteral("%1 as drawn: %2:1 against what lies outside it, %3:1 against its fill")
                             .arg(border->second.name(QColor::HexArgb))
                             .arg(border->first, 0, 'f', 2)
                             .arg(inside.value_or(1), 0, 'f', 2);
        measured.append(measure);
    }
    return measured;
}

namespace {

bool offWholePixels(double value)
{
    return std::abs(value - std::round(value)) > 0.01;
}

// Whether an item's place is as laid out: no scale or rotation on it or round it (a hovered segment's
// zoom), which moves what it draws off the grid only while the pointer rests on it.
bool untransformed(const QQuickItem *item)
{
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (it->scale() != 1 || it->rotation() != 0)
            return false;
    }
    return true;
}

// What a line belongs to, to name it by in a report: the two nearest items round it with a name, or
// made from a QML document of their own.
QString ownerOf(const QQuickItem *item)
{
    QStringList owners;
    for (const QQuickItem *it = item->parentItem(); it && owners.size() < 2; it = it->parentItem()) {
        if (!it->objectName().isEmpty() || QByteArray(it->metaObject()->className()).contains("_QML"))
            owners.append(nameOf(it));
    }
    return owners.isEmpty() ? QStringLiteral("the window") : owners.join(QStringLiteral(" in "));
}

void collectLines(QQuickItem *item, double scale, const QString &where, QStringList &faults)
{
    if (!item->isVisible() || item->opacity() <= 0 || isCulled(item) || item->scale() != 1 || item->rotation() != 0)
        return;
    if (item->inherits("QQuickRectangle") && KavloModal::isFrontmost(item) && untransformed(item)) {
        const QQuickPen *line = borderOf(item);
        const bool outline = line && line->width() > 0 && line->color().alpha() > 0;
        const QRectF area = sceneRect(item);
        const QRectF pixels(area.topLeft() * scale, area.size() * scale);
        const bool separator = !outline && item->property("color").value<QColor>().alpha() > 0
            && (pixels.height() <= 2.01 || pixels.width() <= 2.01) && std::max(pixels.width(), pixels.height()) >= 4;
        if ((outline || separator) && !shownArea(item).isEmpty()
            && (offWholePixels(pixels.left()) || offWholePixels(pixels.top()) || offWholePixels(pixels.right())
                || offWholePixels(pixels.bottom()) || (outline && offWholePixels(line->width() * scale)))) {
            faults.append(QStringLiteral("%1: %2 %3 in %4 at (%5, %6) %7x%8%9 lies off whole pixels")
                              .arg(where, outline ? QStringLiteral("the outline") : QStringLiteral("the line"),
                                  nameOf(item), ownerOf(item))
                              .arg(pixels.left())
                              .arg(pixels.top())
                              .arg(pixels.width())
                              .arg(pixels.height())
                              .arg(outline ? QStringLiteral(", %1 wide").arg(line->width() * scale) : QString()));
        }
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectLines(child, scale, where, faults);
}

} // namespace

QStringList linesOffWholePixels(QQuickWindow *window, const QString &where)
{
    QStringList faults;
    collectLines(window->contentItem(), window->effectiveDevicePixelRatio(), where, faults);
    return faults;
}

QStringList drawnContrastFaults(QQuickWindow *window, const QImage &drawn, const QString &where,
    QList<DrawnContrast> *measuredOut, QQuickItem *within)
{
    QStringList faults;
    const QList<DrawnContrast> measured = measureDrawnContrast(window, drawn, within);
    if (measuredOut)
        measuredOut->append(measured);
    // KAVLO_DRAWN_CONTRAST_LOG names a file every measurement is added to, the passing ones too.
    QFile log(QString::fromLocal8Bit(qgetenv("KAVLO_DRAWN_CONTRAST_LOG")));
    if (!log.fileName().isEmpty() && log.open(QIODevice::Append | QIODevice::Text)) {
        for (const DrawnContrast &measure : measured)
            log.write((where + QStringLiteral(": ") + measure.describe() + u'\n').toUtf8());
    }
    for (const DrawnContrast &measure : measured) {
        if (!measure.passes())
            faults.append(where + QStringLiteral(": ") + measure.describe());
    }
    return faults;
}

} // namespace kavlo::test
