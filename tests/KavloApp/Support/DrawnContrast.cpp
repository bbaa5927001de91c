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
#include <QQuickItem>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquickrectangle_p.h>

#include <algorithm>
#include <array>
#include <cmath>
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

bool isSegmentedControl(const QQuickItem *item)
{
    return QString::fromLatin1(item->metaObject()->className())
        .startsWith(QLatin1String("KavloToolbarSegmentedControl"));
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
    QList<std::pair<QQuickItem *, QQuickItem *>> fields; // the input, and the box that draws its field
    QList<QQuickItem *> indicatorControls;
    QList<QQuickItem *> segmentedControls;
};

// The box that draws an editable text's field: the nearest item, from the input up, that holds an
// item filling it besides the input's own branch (its background, its border, its glass).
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
                return box;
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

void collect(QQuickItem *item, Found &found)
{
    if (!item->isVisible() || item->opacity() <= 0 || isCulled(item))
        return;
    // The focus ring stands round a control, where its outline is read against the surface beside it:
    // the frame without texts leaves the rings out too (their own contrast is the focus ring's tests').
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("KavloFocusRing"))) {
        found.texts.append(item);
        return;
    }
    if (isText(item)) {
        found.texts.append(item);
        if (!item->property("text").toString().trimmed().isEmpty() && (!isSymbol(item) || symbolTellsSomething(item))
            && KavloModal::isFrontmost(item) && !isInactive(item) && !shownArea(item).isEmpty())
            found.measuredTexts.append(item);
        if (isEditable(item) && KavloModal::isFrontmost(item) && !isInactive(item) && !shownArea(item).isEmpty())
            found.fields.append(std::make_pair(item, fieldBox(item)));
    } else if ((isIndicatorControl(item) || isSegmentedControl(item)) && KavloModal::isFrontmost(item)
        && !isInactive(item) && !shownArea(item).isEmpty()) {
        (isSegmentedControl(item) ? found.segmentedControls : found.indicatorControls).append(item);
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
    if (!measureOver(true))
        measureOver(false);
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

// The borders drawn round `box` (a rectangle filling it, with a border of its own): each a line of its
// own colour, at the opacity it is drawn with, against the surface drawn just outside it. The most
// shown one, and its colour; none when the box draws no border.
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
        // A rectangle draws its border only once one is set on it (Qt's pen is then valid).
        auto *line = child->inherits("QQuickRectangle") ? child->property("border").value<QQuickPen *>() : nullptr;
        if (!line || !line->isValid())
            continue;
        QColor colour = line->color();
        colour.setAlphaF(float(colour.alphaF() * effectiveOpacity(child)));
        const auto ratio = outlineContrast(childArea, frames, shown, 0, 0, [&frames, &colour](QPoint, QPoint outside) {
            const QRgb beside = Frames::at(frames.withoutTexts, outside.x(), outside.y());
            return contrast(composited(colour, beside), beside);
        });
        if (ratio && (!best || *ratio > best->first))
            best = std::make_pair(*ratio, colour);
    }
    return best;
}

// An editable text's field: its border, a line of its own colour, against the surface drawn round it,
// or its fill as drawn against the surface behind it, whichever shows more.
std::optional<DrawnContrast> measureField(QQuickItem *input, QQuickItem *box, const Frames &frames)
{
    DrawnContrast measure;
    measure.kind = QStringLiteral("field");
    measure.required = KavloColor::nonTextContrast;
    measure.what = nameOf(input);
    if (!box) {
        measure.ratio = 1;
        measure.detail = QStringLiteral("no item round it draws a field");
        return measure;
    }
    // The window's part the field's outline lies in: a field scrolled partly out of its page is judged
    // by the sides that show.
    QRectF visible = QRectF(QPointF(0, 0), box->window()->size());
    for (const QQuickItem *it = box->parentItem(); it; it = it->parentItem()) {
        if (it->clip())
            visible &= sceneRect(it);
    }
    const QRect shown = frames.pixels(visible);
    const auto border = borderContrast(box, frames, shown);
    const auto fill = drawnOutline(sceneRect(box), frames, shown);
    if (!fill)
        return std::nullopt;
    measure.ratio = std::max(border ? border->first : 1.0, *fill);
    measure.detail = QStringLiteral("%1 %2x%3: border %4 %5:1, fill %6:1")
                         .arg(nameOf(box))
                         .arg(box->width())
                         .arg(box->height())
                         .arg(border ? border->second.name(QColor::HexArgb) : QStringLiteral("none"))
                         .arg(border ? border->first : 1.0, 0, 'f', 2)
                         .arg(*fill, 0, 'f', 2);
    return measure;
}

// The surface a control's `box` stands on, as drawn beside it: of the pixels `kOutside` outside its
// edge, the one of median luminance.
QRgb besideColour(const QRect &box, const Frames &frames, const QRect &shown)
{
    const QRect ring = box.adjusted(-kOutside, -kOutside, kOutside, kOutside);
    QList<std::pair<double, QRgb>> pixels;
    const auto add = [&](int x, int y) {
        if (shown.contains(x, y)) {
            const QRgb pixel = Frames::at(frames.withoutTexts, x, y);
            pixels.append({ luminance(pixel), pixel });
        }
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        add(x, ring.top());
        add(x, ring.bottom());
    }
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        add(ring.left(), y);
        add(ring.right(), y);
    }
    if (pixels.isEmpty())
        return Frames::at(frames.withoutTexts, box.center().x(), box.center().y());
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    return pixels.at(pixels.size() / 2).second;
}

// A switch's (check box's, radio button's) indicator: its track, along its middle beside the knob,
// or its knob, whichever shows more against the surface beside it.
DrawnContrast measureIndicator(QQuickItem *control, const Frames &frames)
{
    DrawnContrast measure;
    measure.kind = QStringLiteral("switch");
    measure.required = KavloColor::nonTextContrast;
    measure.what = nameOf(control)
        + (control->property("checked").toBool() ? QStringLiteral(" (on)") : QStringLiteral(" (off)"));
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
    const QRgb beside = besideColour(track, frames, frames.pixels(shownArea(indicator).adjusted(-8, -8, 8, 8)));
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
    double knobRatio = 1;
    if (knob) {
        QList<double> knobRatios;
        const QRect inner
            = knobBox.adjusted(knobBox.width() / 4, knobBox.height() / 4, -knobBox.width() / 4, -knobBox.height() / 4);
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x)
                knobRatios.append(contrast(Frames::at(frames.withoutTexts, x, y), beside));
        }
        knobRatio = median(knobRatios);
    }
    measure.ratio = std::max(trackRatio, knobRatio);
    measure.detail = QStringLiteral("track %1:1, knob %2:1").arg(trackRatio, 0, 'f', 2).arg(knobRatio, 0, 'f', 2);
    return measure;
}

// The selected segment's surface, its outline, its border or its inside, against the bar beside it.
std::optional<DrawnContrast> measureSegmented(QQuickItem *control, const Frames &frames)
{
    QList<QQuickItem *> pending { control };
    QQuickItem *selected = nullptr;
    while (!pending.isEmpty() && !selected) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == QLatin1String("selectedSegmentSurface") && item->isVisible()
            && effectiveOpacity(item) > 0.99)
            selected = item;
        pending.append(item->childItems());
    }
    if (!selected)
        return std::nullopt;
    DrawnContrast measure;
    measure.kind = QStringLiteral("segmented");
    measure.required = KavloColor::nonTextContrast;
    measure.what = nameOf(control) + QStringLiteral(", the selected segment");
    const QRectF area = sceneRect(selected);
    const QRect shown = frames.pixels(shownArea(control));
    const double outline = drawnOutline(area, frames, shown).value_or(1);
    const auto border = borderContrast(selected, frames, shown);
    const QRgb beside = besideColour(frames.pixels(area), frames, shown);
    QList<double> inside;
    const QRect box = frames.pixels(area.adjusted(12, 6, -12, -6)) & shown;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            inside.append(contrast(Frames::at(frames.withoutTexts, x, y), beside));
    }
    const double fill = std::max(median(inside), border ? border->first : 1.0);
    measure.ratio = std::max(outline, fill);
    measure.detail = QStringLiteral("outline %1:1, border or inside %2:1").arg(outline, 0, 'f', 2).arg(fill, 0, 'f', 2);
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

QList<DrawnContrast> measureDrawnContrast(QQuickWindow *window, const QImage &drawn)
{
    Found found;
    collect(window->contentItem(), found);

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
    for (const auto &[input, box] : std::as_const(found.fields)) {
        if (const auto measure = measureField(input, box, frames))
            measured.append(*measure);
    }
    for (QQuickItem *control : std::as_const(found.indicatorControls))
        measured.append(measureIndicator(control, frames));
    for (QQuickItem *control : std::as_const(found.segmentedControls)) {
        if (const auto measure = measureSegmented(control, frames))
            measured.append(*measure);
    }
    return measured;
}

QStringList drawnContrastFaults(QQuickWindow *window, const QImage &drawn, const QString &where)
{
    QStringList faults;
    const QList<DrawnContrast> measured = measureDrawnContrast(window, drawn);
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
