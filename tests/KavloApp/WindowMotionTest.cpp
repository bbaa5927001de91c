#include "KavloData/Mock/MockDemoData.h"
#include "KavloDesignSystem/Tokens/KavloTokensObject.h"
#include "KavloFeatures/Chat/View/ChatComposerState.h"
#include "tests/KavloApp/Support/DrawnFrames.h"
#include "tests/KavloApp/Support/KeyWalk.h"
#include "tests/KavloApp/Support/ManualAnimationDriver.h"
#include "tests/KavloApp/Support/RealWindow.h"
#include "tests/KavloFeatures/Support/HeldConversationRepository.h"
#include "tests/support/KavloTest.h"
#include "tests/support/TextExtent.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QEasingCurve>
#include <QMutex>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace WindowMotionSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace std::chrono_literals;

namespace {

// ease-in-out over 0.2 s: the cubic Bézier curve (0.42, 0) (0.58, 1), the fast animation's.
constexpr int kDuration = 200;
double easeInOut(double progress)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(progress);
}

// How far off the curve a sample may lie: a few milliseconds of it where it is steepest, which
// covers the millisecond Qt may count between starting its animation clock and the driver, and
// stays far below the distance to a linear change (0.25 against 0.13 at a quarter).
constexpr double kTolerance = 0.04;

// What a case follows: a number, or a colour.
using Reading = std::function<QVariant()>;

// A reading as a point: a number, or a colour as its premultiplied red, green, blue and alpha (how
// a colour passes from one to another as it animates).
std::array<double, 4> point(const QVariant &value)
{
    if (value.typeId() == QMetaType::QColor) {
        const QColor colour = value.value<QColor>().toRgb();
        const double alpha = colour.alphaF();
        return { colour.redF() * alpha, colour.greenF() * alpha, colour.blueF() * alpha, alpha };
    }
    return { value.toDouble(), 0, 0, 0 };
}

// How far `now` lies from `start` towards `end`: 0 at the start, 1 at the end.
double progress(const QVariant &start, const QVariant &now, const QVariant &end)
{
    const auto a = point(start);
    const auto b = point(now);
    const auto c = point(end);
    double along = 0;
    double length = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        along += (b[i] - a[i]) * (c[i] - a[i]);
        length += (c[i] - a[i]) * (c[i] - a[i]);
    }
    return length > 0 ? along / length : 1;
}

double distance(const QVariant &from, const QVariant &to)
{
    const auto a = point(from);
    const auto b = point(to);
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (b[i] - a[i]) * (b[i] - a[i]);
    return std::sqrt(sum);
}

// An item's opacity as it shows: its own times its parents', none while it or a parent is hidden.
double shownOpacity(const QQuickItem *item)
{
    if (!item)
        return 0;
    double opacity = 1;
    for (const QQuickItem *it = item; it; it = it->parentItem())
        opacity *= it->isVisible() ? it->opacity() : 0;
    return opacity;
}

// The item named `name` under `root`, shown or not (a label fading in is hidden before it starts).
QQuickItem *anyItem(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = findAllItems(root, name);
    return found.isEmpty() ? nullptr : found.constFirst();
}

QVariant borderOf(QQuickItem *field, const char *property)
{
    QQuickItem *border = anyItem(field, QStringLiteral("fieldBorder"));
    auto *pen = border ? border->property("border").value<QObject *>() : nullptr;
    return pen ? pen->property(property) : QVariant();
}

// Whether `item` is an instance of the QML component `type` (or of one made from it).
bool isComponent(const QQuickItem *item, const QByteArray &type)
{
    for (const QMetaObject *meta = item->metaObject(); meta; meta = meta->superClass()) {
        if (QByteArray(meta->className()).startsWith(type + "_QML"))
            return true;
    }
    return false;
}

// Where a text's lines stand in the window: the lines it lays out, which run past its own height when
// that is less than they need.
QRectF textLines(const QQuickItem *text)
{
    const qreal linesHeight = laidOutTextHeight(text);
    const qreal linesWidth = std::min<qreal>(text->property("contentWidth").toReal(), text->width());
    const int vertical = text->property("verticalAlignment").toInt();
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const qreal y = vertical == Qt::AlignBottom ? text->height() - linesHeight
        : vertical == Qt::AlignVCenter          ? (text->height() - linesHeight) / 2
                                                : 0;
    const qreal x = horizontal == Qt::AlignRight ? text->width() - linesWidth
        : horizontal == Qt::AlignHCenter         ? (text->width() - linesWidth) / 2
                                                 : 0;
    return text->mapRectToScene(QRectF(x, y, linesWidth, linesHeight));
}

// Where a text's lines show in the window: its lines, cut by the text itself and by every item above
// it that clips. Empty when none of it shows.
QRectF shownTextArea(const QQuickItem *text)
{
    QRectF area = textLines(text);
    for (const QQuickItem *it = text; it; it = it->parentItem()) {
        if (it->clip())
            area &= it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    }
    return area.isValid() ? area : QRectF();
}

bool overlap(const QRectF &a, const QRectF &b)
{
    const QRectF common = a & b;
    return common.width() > 0.5 && common.height() > 0.5;
}

QString named(const QQuickItem *item)
{
    const QString text = item->property("text").toString();
    return text.isEmpty() ? describe(item) : QStringLiteral("\"%1\"").arg(text);
}

// An item's room in the window: its own box, none where its height has closed below nothing (a
// column takes back the spacing before a part whose room is closing).
QRectF roomOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), std::max<qreal>(0, item->height())));
}

bool holds(const QRectF &room, const QRectF &area)
{
    return area.left() >= room.left() - 0.5 && area.right() <= room.right() + 0.5 && area.top() >= room.top() - 0.5
        && area.bottom() <= room.bottom() + 0.5;
}

// A text as a part of the window lays it out at one moment: where its lines stand, where they show
// (none of them while the part is scrolled away from them), and the room of the text itself and of
// every item above it in the part.
struct ShownText {
    const QQuickItem *text;
    QString name;
    QRectF lines;
    QRectF area;
    QList<QPair<const QQuickItem *, QRectF>> rooms;
};

// A part of the window at one moment: its texts, and what no text may run over unless it is part of it.
struct PartScene {
    QList<ShownText> texts;
    QList<QPair<const QQuickItem *, QRectF>> blocks;
    QStringList blockNames;
};

// What is laid out in `part` now: every text with lines to show, shown or scrolled out of view (hidden
// or transparent items and all they hold left out, empty ones kept: what they hold is drawn all the
// same), and every item made from one of the components `blocks`.
PartScene sceneOf(QQuickItem *part, const QList<QByteArray> &blocks)
{
    PartScene scene;
    QList<QQuickItem *> pending { part };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible() || item->opacity() <= 0)
            continue;
        pending.append(item->childItems());
        if (std::any_of(
                blocks.begin(), blocks.end(), [&](const QByteArray &type) { return isComponent(item, type); })) {
            scene.blocks.append({ item, roomOf(item) });
            scene.blockNames.append(describe(item));
        }
        if (!item->inherits("QQuickText") || item->property("text").toString().isEmpty())
            continue;
        ShownText shown { item, named(item), textLines(item), shownTextArea(item), {} };
        for (const QQuickItem *it = item; it; it = it->parentItem()) {
            shown.rooms.append({ it, roomOf(it) });
            if (it == part)
                break;
        }
        scene.texts.append(shown);
    }
    return scene;
}

// For each text of a part at rest, the items (itself among them) whose rooms hold all its lines, seen or
// not.
using Holders = QHash<const QQuickItem *, QSet<const QQuickItem *>>;
Holders holdersIn(const PartScene &scene)
{
    Holders holders;
    for (const ShownText &text : scene.texts) {
        QSet<const QQuickItem *> &own = holders[text.text];
        for (const auto &[item, room] : text.rooms) {
            if (holds(room, text.lines))
                own.insert(item);
        }
    }
    return holders;
}

// What in a part runs where it should not at a moment of a change from one rest to another: a text
// whose lines show past the room of an item that holds them at each rest where the text is laid out
// (the text's own, a part whose room opens or closes), two texts whose lines cross, or a text over a
// block it is not part of. Empty when nothing does.
QString strayIn(const PartScene &scene, const Holders &before, const Holders &after)
{
    for (qsizetype i = 0; i < scene.texts.size(); ++i) {
        const ShownText &text = scene.texts.at(i);
        if (text.area.isEmpty())
            continue;
        const QSet<const QQuickItem *> held = before.contains(text.text) && after.contains(text.text)
            ? before.value(text.text) & after.value(text.text)
            : before.value(text.text, after.value(text.text));
        for (const auto &[item, room] : text.rooms) {
            if (!held.contains(item) || holds(room, text.area))
                continue;
            const qreal past = std::max({ room.top() - text.area.top(), text.area.bottom() - room.bottom(),
                room.left() - text.area.left(), text.area.right() - room.right() });
            return QStringLiteral("%1 shows %2 px past %3")
                .arg(text.name)
                .arg(past, 0, 'f', 1)
                .arg(item == text.text ? QStringLiteral("its own room")
                                       : QStringLiteral("the room of ") + describe(item));
        }
        for (qsizetype j = i + 1; j < scene.texts.size(); ++j) {
            if (overlap(text.area, scene.texts.at(j).area))
                return QStringLiteral("%1 runs over %2").arg(text.name, scene.texts.at(j).name);
        }
        for (qsizetype b = 0; b < scene.blocks.size(); ++b) {
            const auto &[block, room] = scene.blocks.at(b);
            const bool partOf = std::any_of(
                text.rooms.begin(), text.rooms.end(), [&](const auto &holder) { return holder.first == block; });
            if (!partOf && overlap(text.area, room))
                return QStringLiteral("%1 runs over %2").arg(text.name, scene.blockNames.at(b));
        }
    }
    return {};
}

// A focus ring shown in `part` that an item above it cuts, with what cuts it; empty when every ring
// shows whole.
QString cutRingIn(QQuickItem *part)
{
    for (QQuickItem *ring : ringsShownIn(part)) {
        const QRectF drawn = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        for (const QQuickItem *it = ring->parentItem(); it; it = it->parentItem()) {
            if (it->clip() && !holds(roomOf(it), drawn))
                return QStringLiteral("the ring of %1 is cut by %2").arg(describe(ring->parentItem()), describe(it));
        }
    }
    return {};
}

// The vertical scroll bar a list carries (a KavloScrollBar among its children), or null.
QQuickItem *barOf(QQuickItem *list)
{
    const QList<QQuickItem *> children = list->childItems();
    for (QQuickItem *child : children) {
        if (isComponent(child, "KavloScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
            return child;
    }
    return nullptr;
}

// What a change drew wrong, from the last frame before it (the first of `frames`) to the frame it
// rests in (the last): a row that moves one way and then the other (the list dropping before it
// glides up, or jumping back), a scroll bar in a list that does not overflow once the change has
// landed, or a bar over a row that has not made room for it. Empty when nothing.
QString faultsInFrames(const QList<DrawnList> &frames)
{
    if (frames.size() < 2)
        return QStringLiteral("no frame drawn after the change");
    // Each row's upper edge, frame by frame while it is drawn, only rises or only sinks.
    QList<QUuid> messages;
    for (const DrawnList &frame : frames) {
        for (const DrawnRow &row : frame.rows) {
            if (!messages.contains(row.message))
                messages.append(row.message);
        }
    }
    for (const QUuid &message : std::as_const(messages)) {
        QStringList trace;
        std::optional<qreal> last;
        bool rose = false;
        bool sank = false;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const DrawnRow *row = frames.at(i).row(message);
            trace.append(row ? QString::number(row->top, 'f', 1) : QStringLiteral("-"));
            if (!row)
                continue;
            if (last) {
                rose = rose || row->top < *last - 0.5;
                sank = sank || row->top > *last + 0.5;
            }
            last = row->top;
        }
        if (rose && sank)
            return QStringLiteral("a row moves one way and then the other (its upper edge in the window, frame by "
                                  "frame from the one before the change: %1)")
                .arg(trace.join(QStringLiteral(", ")));
    }
    // A row drawn throughout glides to its place over several frames, on the fast curve: no frame
    // takes it more than 60% of the way (ease-in-out over 0.2 s, drawn every 50 ms, takes it at most
    // 37% of the way in one frame; a jump, 100%).
    for (const QUuid &message : std::as_const(messages)) {
        QList<qreal> tops;
        for (const DrawnList &frame : frames) {
            if (const DrawnRow *row = frame.row(message))
                tops.append(row->top);
        }
        const qreal whole = tops.size() == frames.size() ? std::abs(tops.constLast() - tops.constFirst()) : 0;
        for (qsizetype i = 1; whole > 8 && i < tops.size(); ++i) {
            if (std::abs(tops.at(i) - tops.at(i - 1)) > 0.6 * whole)
                return QStringLiteral("a row jumps instead of gliding: frame %1 of %2 moves it %3 of its %4 px")
                    .arg(i)
                    .arg(frames.size() - 1)
                    .arg(std::abs(tops.at(i) - tops.at(i - 1)), 0, 'f', 1)
                    .arg(whole, 0, 'f', 1);
        }
    }
    const bool overflows = frames.constLast().overflows;
    if (overflows != frames.constLast().bar.has_value())
        return overflows ? QStringLiteral("the list overflows at rest, and shows no scroll bar")
                         : QStringLiteral("the list fits at rest, and shows a scroll bar");
    for (qsizetype i = 1; i < frames.size(); ++i) {
        const DrawnList &frame = frames.at(i);
        if (!frame.bar)
            continue;
        if (!overflows)
            return QStringLiteral("frame %1 of %2 shows a scroll bar, in a list that fits once the change has landed")
                .arg(i)
                .arg(frames.size() - 1);
        for (const DrawnRow &row : frame.rows) {
            if (row.right > frame.bar->left() + 0.5)
                return QStringLiteral("frame %1 of %2 shows the scroll bar over a row that has not made room for it "
                                      "(the row reaches %3, the bar starts at %4)")
                    .arg(i)
                    .arg(frames.size() - 1)
                    .arg(row.right)
                    .arg(frame.bar->left());
        }
    }
    return {};
}

// One change the screens animate: how the window is brought to the state before it, what to follow
// through it, and the change itself, made as a person or the model makes it.
struct MotionCase {
    const char *name;
    std::function<Reading(RealWindow &)> prepare;
    std::function<bool(RealWindow &)> change;
    //! A model in another phase than ready (its gate is what changes), or none for the ready one.
    std::function<KavloAppModel &(ModelHarness &)> model = {};
};

// The new-channel sheet, open with the keys in its empty name field.
QQuickItem *openChannelSheet(RealWindow &w)
{
    if (!w.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier))
        return nullptr;
    QQuickItem *field = nullptr;
    if (!waitUntil([&] {
            field = w.item(QStringLiteral("channelNameField"));
            return field && field->property("isFocused").toBool();
        }))
        return nullptr;
    return field;
}

bool pressTab(RealWindow &w)
{
    return w.key(Qt::Key_Tab);
}

// Rests the pointer over the centre of `item` (no click).
bool hover(RealWindow &w, QQuickItem *item)
{
    return item && w.input->moveTo(centreOf(item));
}

// The lowest Open thread the conversation shows whole (inside the list that clips it), or null.
QQuickItem *lowestOpenThread(RealWindow &w)
{
    QQuickItem *list = w.item(QStringLiteral("timelineList"));
    if (!list)
        return nullptr;
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    QQuickItem *lowest = nullptr;
    for (QQuickItem *button : findAllShown(list, QStringLiteral("openThreadButton"))) {
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        if (shown.contains(box) && (!lowest || box.top() > lowest->mapToScene(QPointF(0, 0)).y()))
            lowest = button;
    }
    return lowest;
}

QQuickItem *segment(RealWindow &w, int index)
{
    return anyItem(w.item(QStringLiteral("taskViewModePicker")), QStringLiteral("segment%1").arg(index));
}

// The tasks screen in board mode, its view picker's "List" segment neither selected nor hovered.
bool openTaskBoard(RealWindow &w)
{
    return w.key(Qt::Key_2, Qt::ControlModifier)
        && waitUntil([&] { return isShown(segment(w, 0)) && segment(w, 1)->property("isSelected").toBool(); });
}

const QList<MotionCase> &motionCases()
{
    static const QList<MotionCase> cases {
        // Everything that comes with a change of focus.
        { "text field losing focus: the floating label fades out",
            [](RealWindow &w) -> Reading {
                QQuickItem *field = openChannelSheet(w);
                QQuickItem *label = field ? anyItem(field, QStringLiteral("floatingLabel")) : nullptr;
                if (!label)
                    return {};
                return [label = QPointer(label)] { return QVariant(shownOpacity(label)); };
            },
            pressTab },
        { "text field losing focus: the in-field placeholder fades back",
            [](RealWindow &w) -> Reading {
                QQuickItem *field = openChannelSheet(w);
                QQuickItem *placeholder = field ? anyItem(field, QStringLiteral("inFieldPlaceholder")) : nullptr;
                if (!placeholder)
                    return {};
                return [placeholder = QPointer(placeholder)] { return QVariant(shownOpacity(placeholder)); };
            },
            pressTab },
        { "text field losing focus: the border's colour",
            [](RealWindow &w) -> Reading {
                QQuickItem *field = openChannelSheet(w);
                if (!field)
                    return {};
                return [field = QPointer(field)] { return borderOf(field, "color"); };
            },
            pressTab },
        { "text field taking focus: its floating label fades in",
            [](RealWindow &w) -> Reading {
                if (!openChannelSheet(w))
                    return {};
                QQuickItem *label
                    = anyItem(w.item(QStringLiteral("channelTopicField")), QStringLiteral("floatingLabel"));
                if (!label)
                    return {};
                return [label = QPointer(label)] { return QVariant(shownOpacity(label)); };
            },
            pressTab },
        // Everything that follows from the hover flag.
        { "ghost button hover: its surface fades in",
            [](RealWindow &w) -> Reading {
                QQuickItem *cancel = openChannelSheet(w) ? w.item(QStringLiteral("cancelButton")) : nullptr;
                QQuickItem *surface = cancel ? anyItem(cancel, QStringLiteral("buttonSurface")) : nullptr;
                if (!surface)
                    return {};
                return [surface = QPointer(surface)] { return QVariant(shownOpacity(surface)); };
            },
            [](RealWindow &w) { return hover(w, w.item(QStringLiteral("cancelButton"))); } },
        { "ghost button hover: its label's colour",
            [](RealWindow &w) -> Reading {
                QQuickItem *cancel = openChannelSheet(w) ? w.item(QStringLiteral("cancelButton")) : nullptr;
                QQuickItem *label = cancel ? anyItem(cancel, QStringLiteral("buttonLabel")) : nullptr;
                if (!label)
                    return {};
                return [label = QPointer(label)] { return label->property("color"); };
            },
            [](RealWindow &w) { return hover(w, w.item(QStringLiteral("cancelButton"))); } },
        { "toolbar group button hover: the hovered shadow fades in",
            [](RealWindow &w) -> Reading {
                QQuickItem *shadow = anyItem(w.item(QStringLiteral("openTasks")), QStringLiteral("buttonHoverShadow"));
                if (!shadow)
                    return {};
                return [shadow = QPointer(shadow)] { return QVariant(shownOpacity(shadow)); };
            },
            [](RealWindow &w) { return hover(w, w.item(QStringLiteral("openTasks"))); } },
        { "toolbar group button hover: the glass passes from chrome to pill",
            [](RealWindow &w) -> Reading {
                QQuickItem *glass = anyItem(w.item(QStringLiteral("openTasks")), QStringLiteral("buttonGlass"));
                if (!glass)
                    return {};
                return [glass = QPointer(glass)] { return glass->property("toAmount"); };
            },
            [](RealWindow &w) { return hover(w, w.item(QStringLiteral("openTasks"))); } },
        // Every size, spacing and visibility inside the sidebar follows the density.
        { "compact sidebar: a row's height",
            [](RealWindow &w) -> Reading {
                QQuickItem *row = w.item(QStringLiteral("tasksRow"));
                if (!row)
                    return {};
                return [row = QPointer(row)] { return QVariant(row->height()); };
            },
            [](RealWindow &w) {
                w.model().setCompactSidebarEnabled(true);
                return true;
            } },
        { "compact sidebar: a row's subtitle fades out",
            [](RealWindow &w) -> Reading {
                QQuickItem *subtitle = anyItem(w.item(QStringLiteral("tasksRow")), QStringLiteral("rowSubtitle"));
                if (!subtitle)
                    return {};
                return [subtitle = QPointer(subtitle)] { return QVariant(shownOpacity(subtitle)); };
            },
            [](RealWindow &w) {
                w.model().setCompactSidebarEnabled(true);
                return true;
            } },
        { "compact sidebar: a row's symbol size",
            [](RealWindow &w) -> Reading {
                QQuickItem *icon = anyItem(w.item(QStringLiteral("tasksRow")), QStringLiteral("rowIcon"));
                if (!icon)
                    return {};
                return [icon = QPointer(icon)] { return icon->property("pointSize"); };
            },
            [](RealWindow &w) {
                w.model().setCompactSidebarEnabled(true);
                return true;
            } },
        // Every change caused by the hover or the selection of a sidebar row.
        { "sidebar row hover: its symbol's colour",
            [](RealWindow &w) -> Reading {
                QQuickItem *icon = anyItem(w.item(QStringLiteral("tasksRow")), QStringLiteral("rowIcon"));
                if (!icon)
                    return {};
                return [icon = QPointer(icon)] { return icon->property("color"); };
            },
            [](RealWindow &w) { return hover(w, w.item(QStringLiteral("tasksRow"))); } },
        { "sidebar row hover over the selected row: its highlight strengthens",
            [](RealWindow &w) -> Reading {
                QQuickItem *row = w.item(QStringLiteral("dashboardRow"));
                if (!row || !row->property("isSelected").toBool())
                    return {};
                return [row = QPointer(row)] {
                    return row->property("highlight").toMap().value(QStringLiteral("edgePrimary"));
                };
            },
            [](RealWindow &w) { return hover(w, w.item(QStringLiteral("dashboardRow"))); } },
        { "sidebar row selection: its glass turns to the selection's",
            [](RealWindow &w) -> Reading {
                QQuickItem *row = w.item(QStringLiteral("tasksRow"));
                if (!hover(w, row))
                    return {};
                // The glass is made as the background fades in.
                return [row = QPointer(row)] {
                    QQuickItem *glass = anyItem(row, QStringLiteral("rowGlass"));
                    return glass ? glass->property("toAmount") : QVariant();
                };
            },
            [](RealWindow &w) {
                const bool clicked = w.input->click(centreOf(w.item(QStringLiteral("tasksRow"))));
                runPendingTurns();
                return clicked;
            } },
        // Hover and selection changes of a segment.
        { "segment hover: the hovered glass fades in",
            [](RealWindow &w) -> Reading {
                if (!openTaskBoard(w))
                    return {};
                QQuickItem *surface = anyItem(segment(w, 0), QStringLiteral("hoveredSegmentSurface"));
                if (!surface)
                    return {};
                return [surface = QPointer(surface)] { return QVariant(shownOpacity(surface)); };
            },
            [](RealWindow &w) { return hover(w, segment(w, 0)); } },
        { "segment selection: the label of the segment left behind",
            [](RealWindow &w) -> Reading {
                if (!openTaskBoard(w) || !hover(w, segment(w, 0)))
                    return {};
                QQuickItem *label = anyItem(segment(w, 1), QStringLiteral("segmentLabel"));
                if (!label)
                    return {};
                return [label = QPointer(label)] { return label->property("color"); };
            },
            [](RealWindow &w) {
                const bool clicked = w.input->click(centreOf(segment(w, 0)));
                runPendingTurns();
                return clicked;
            } },
        // The control writes its choice inside the fast animation, so what the choice
        // changes animates with it.
        { "view mode chosen on the picker: the new layout fades in",
            [](RealWindow &w) -> Reading {
                if (!openTaskBoard(w))
                    return {};
                return [&w] {
                    QQuickItem *list = anyItem(w.window()->contentItem(), QStringLiteral("tasksListLayout"));
                    return QVariant(list ? shownOpacity(list) : 0.0);
                };
            },
            [](RealWindow &w) {
                const bool clicked = w.input->click(centreOf(segment(w, 0)));
                runPendingTurns();
                return clicked;
            } },
        { "setup mode chosen on its control: the join form fades in",
            [](RealWindow &w) -> Reading {
                if (!waitUntil([&] { return isShown(w.item(QStringLiteral("setupModeControl"))); }))
                    return {};
                QQuickItem *join = anyItem(w.window()->contentItem(), QStringLiteral("joinWorkspaceForm"));
                if (!join)
                    return {};
                return [join = QPointer(join)] { return QVariant(shownOpacity(join)); };
            },
            [](RealWindow &w) {
                QQuickItem *join = anyItem(w.item(QStringLiteral("setupModeControl")), QStringLiteral("segment1"));
                const bool clicked = join && w.input->click(centreOf(join));
                runPendingTurns();
                return clicked;
            },
            [](ModelHarness &harness) -> KavloAppModel & {
                harness.workspaces->answerNoWorkspaces = true;
                return harness.make();
            } },
        // The thread panel comes beside the conversation as the overlays' panels come, fading in.
        { "thread panel opening: it fades in",
            [](RealWindow &w) -> Reading {
                if (!openAChannelWithAFile(w) || !lowestOpenThread(w))
                    return {};
                return [&w] {
                    QQuickItem *loader = w.item(QStringLiteral("threadPanel"));
                    auto *panel
                        = loader ? qobject_cast<QQuickItem *>(loader->property("item").value<QObject *>()) : nullptr;
                    return QVariant(panel ? shownOpacity(panel) : 0.0);
                };
            },
            [](RealWindow &w) {
                QQuickItem *button = lowestOpenThread(w);
                const bool clicked = button && w.input->click(centreOf(button));
                runPendingTurns();
                return clicked;
            } },
        // An overlay leaves as it enters, fading.
        { "overlay leaving: the task editor fades out",
            [](RealWindow &w) -> Reading {
                if (!w.key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier))
                    return {};
                QQuickItem *overlay = anyItem(w.window()->contentItem(), QStringLiteral("taskEditorOverlay"));
                if (!overlay || !waitUntil([&] {
                        return anyItem(w.window()->contentItem(), QStringLiteral("taskEditorSheet")) != nullptr;
                    }))
                    return {};
                return [overlay = QPointer(overlay)] {
                    auto *layer = qobject_cast<QQuickItem *>(overlay->property("item").value<QObject *>());
                    return QVariant(layer ? layer->opacity() : 0.0);
                };
            },
            [](RealWindow &w) { return w.key(Qt::Key_Escape); } },
    };
    return cases;
}

// Clicks segment `index` of the segmented control named `control`, as a person picks a mode.
bool pick(RealWindow &w, const QString &control, int index)
{
    QQuickItem *segment = anyItem(w.item(control), QStringLiteral("segment%1").arg(index));
    const bool clicked = segment && isShown(segment) && w.input->click(centreOf(segment));
    runPendingTurns();
    return clicked;
}

// The sign-in gate: signed out, with the service configured.
KavloAppModel &signedOut(ModelHarness &harness)
{
    harness.auth->restoreAnswer = [] { return AuthSession::signedOut(); };
    return harness.make(KavloServiceMode::liveScaffold, configuredLiveSettings(true));
}

// A part of the window whose rooms open or close as it changes: how the window comes to the state
// before the changes and which part to watch, then the changes, made one after another as a person
// or the model makes them.
struct RoomCase {
    const char *name;
    std::function<QQuickItem *(RealWindow &)> prepare;
    QList<QPair<QString, std::function<bool(RealWindow &)>>> changes;
    //! A model in another phase than ready (its gate is what changes), or none for the ready one.
    std::function<KavloAppModel &(ModelHarness &)> model = {};
    //! The components no text of the part runs over unless it is part of one.
    QList<QByteArray> blocks = {};
    //! A control inside a room that opened, reached with the keys once the changes rest: its focus
    //! ring shows whole.
    QString ringOn = {};
};

// The regular sidebar, which shows every part the compact one leaves out (its footer below the fold
// of a window 900 points high).
QQuickItem *regularSidebar(RealWindow &w)
{
    QQuickItem *sidebar = w.item(QStringLiteral("sidebar"));
    for (const char *part : { "productTagline", "workspaceTagline", "userRoleTitle", "rowSubtitle" }) {
        const QQuickItem *item = anyItem(sidebar, QString::fromLatin1(part));
        if (!isShown(item) || item->property("text").toString().isEmpty())
            return nullptr;
    }
    return sidebar;
}

// The compact sidebar turned on, then off again.
QList<QPair<QString, std::function<bool(RealWindow &)>>> densityChanges()
{
    return { { QStringLiteral("turning the compact sidebar on"),
                 [](RealWindow &w) {
                     w.model().setCompactSidebarEnabled(true);
                     return true;
                 } },
        { QStringLiteral("turning the compact sidebar off"), [](RealWindow &w) {
             w.model().setCompactSidebarEnabled(false);
             return true;
         } } };
}

const QList<RoomCase> &roomCases()
{
    static const QList<RoomCase> cases {
        { "compact sidebar on and off: its taglines, role title and row subtitles", regularSidebar, densityChanges(),
            {}, { "SidebarRow", "DashboardSidebarMetricPill" } },
        { "sign-in gate: the password confirmation comes and goes with the mode",
            [](RealWindow &w) -> QQuickItem * {
                if (!waitUntil([&] { return isShown(w.item(QStringLiteral("authenticationModeControl"))); }))
                    return nullptr;
                // Each field holds what was typed, so its text shows as its room changes.
                w.model().authenticationForm()->setAuthEmail(QStringLiteral("tovhal@kavlo.app"));
                w.model().authenticationForm()->setAuthPasswordConfirmation(QStringLiteral("kavlo-demo-1"));
                w.settle();
                return w.item(QStringLiteral("authenticationGate"));
            },
            { { QStringLiteral("choosing Sign Up"),
                  [](RealWindow &w) { return pick(w, QStringLiteral("authenticationModeControl"), 1); } },
                { QStringLiteral("choosing Sign In"),
                    [](RealWindow &w) { return pick(w, QStringLiteral("authenticationModeControl"), 0); } },
                { QStringLiteral("choosing Sign Up again"),
                    [](RealWindow &w) { return pick(w, QStringLiteral("authenticationModeControl"), 1); } } },
            signedOut, {}, QStringLiteral("passwordConfirmationField") },
        { "sign-in gate: a notice and an error go as the mode changes",
            [](RealWindow &w) -> QQuickItem * {
                if (!waitUntil([&] { return isShown(w.item(QStringLiteral("authenticationModeControl"))); }))
                    return nullptr;
                w.model().authenticationForm()->setAuthNoticeMessage(
                    QStringLiteral("Check your inbox for the confirmation link."));
                w.model().authenticationForm()->setAuthErrorMessage(
                    QStringLiteral("The email or password is not right. Check both and try again."));
                w.settle();
                if (!isShown(w.item(QStringLiteral("authenticationNotice")))
                    || !isShown(w.item(QStringLiteral("authenticationError"))))
                    return nullptr;
                return w.item(QStringLiteral("authenticationGate"));
            },
            { { QStringLiteral("choosing Sign Up"),
                [](RealWindow &w) { return pick(w, QStringLiteral("authenticationModeControl"), 1); } } },
            signedOut },
        { "workspace setup gate: one form gives way to the other",
            [](RealWindow &w) -> QQuickItem * {
                if (!waitUntil([&] { return isShown(w.item(QStringLiteral("setupModeControl"))); }))
                    return nullptr;
                return w.item(QStringLiteral("workspaceSetupCard"));
            },
            { { QStringLiteral("choosing Join"),
                  [](RealWindow &w) { return pick(w, QStringLiteral("setupModeControl"), 1); } },
                { QStringLiteral("choosing Create"),
                    [](RealWindow &w) { return pick(w, QStringLiteral("setupModeControl"), 0); } },
                { QStringLiteral("choosing Join again"),
                    [](RealWindow &w) { return pick(w, QStringLiteral("setupModeControl"), 1); } } },
            [](ModelHarness &harness) -> KavloAppModel & {
                harness.workspaces->answerNoWorkspaces = true;
                return harness.make();
            },
            {}, QStringLiteral("inviteField") },
        { "text fields: a floating label comes with the focus and goes with it",
            [](RealWindow &w) -> QQuickItem * {
                return openChannelSheet(w) ? w.item(QStringLiteral("channelSheet")) : nullptr;
            },
            { { QStringLiteral("Tab from the name to the topic"), pressTab },
                { QStringLiteral("Shift+Tab back to the name"),
                    [](RealWindow &w) { return w.key(Qt::Key_Tab, Qt::ShiftModifier); } } } },
    };
    return cases;
}

} // namespace

// The screens with motion on, as a person sees them, in a real window: every change the design
// animates takes the fast animation (ease-in-out over 0.2 s), and what it moves is part way between
// its two ends part way through. The test drives the animation clock itself, so each sample is taken
// at an exact moment, however slow the machine.
class WindowMotionTest final : public WindowTestCase {
    Q_OBJECT

private:
    std::unique_ptr<ManualAnimationDriver> m_driver;

    // Lets every running animation end; false when one does not end within 3 s of animation time,
    // and then says what still moves, so that a failure names the animation that never ends.
    bool finishAnimations(RealWindow &w)
    {
        for (int step = 0; step < 200; ++step) {
            runPendingTurns();
            if (!m_driver->isRunning())
                return w.waitForFrame();
            m_driver->advanceBy(16);
        }
        const QHash<const QQuickItem *, QList<qreal>> before = placesIn(w.window()->contentItem());
        m_driver->advanceBy(16);
        runPendingTurns();
        QStringList moving;
        for (const auto &[item, places] : placesIn(w.window()->contentItem()).asKeyValueRange()) {
            if (before.value(item) != places)
                moving.append(describe(item));
        }
        qInfo().noquote() << "animations still running after 3 s; moving now:"
                          << (moving.isEmpty() ? QStringLiteral("nothing drawn") : moving.join(QStringLiteral(", ")));
        return false;
    }

    // Where every item stands and how it shows, to see what an animation moves.
    static QHash<const QQuickItem *, QList<qreal>> placesIn(const QQuickItem *root)
    {
        QHash<const QQuickItem *, QList<qreal>> places;
        const std::function<void(const QQuickItem *)> visit = [&](const QQuickItem *item) {
            QList<qreal> place { item->x(), item->y(), item->width(), item->height(), item->opacity(), item->rotation(),
                item->scale() };
            // And the amounts a component eases through (a hover, a focus, a reveal).
            const QMetaObject *type = item->metaObject();
            for (int i = QQuickItem::staticMetaObject.propertyCount(); i < type->propertyCount(); ++i) {
                if (type->property(i).metaType().id() == QMetaType::Double)
                    place.append(type->property(i).read(item).toDouble());
            }
            places.insert(item, place);
            for (const QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(root);
        return places;
    }

    // Lets the backend answer (in virtual time) and every animation end, until the window rests: a
    // spinner turns while a page loads. False when it does not rest within a minute of virtual time.
    bool comeToRest(RealWindow &w)
    {
        for (int round = 0; round < 60; ++round) {
            w.settle(std::chrono::seconds(1));
            for (int step = 0; step < 40 && m_driver->isRunning(); ++step) {
                m_driver->advanceBy(16);
                runPendingTurns();
            }
            if (!m_driver->isRunning())
                return w.waitForFrame();
        }
        return false;
    }

    // Waits until the change has started an animation: the clock runs only while one does.
    bool animationStarted()
    {
        runPendingTurns();
        return waitUntil([&] { return m_driver->isRunning(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs a real X window: run it through tests/support/run-in-window.sh (CTest does)");
        m_driver = std::make_unique<ManualAnimationDriver>();
        m_driver->install();
        // Only the first driver of a thread is kept: it is this one when the animations run on it.
        QVariantAnimation probe;
        probe.setDuration(1000);
        probe.setStartValue(0.0);
        probe.setEndValue(1.0);
        probe.start();
        QVERIFY2(waitUntil([&] { return m_driver->isRunning(); }, 5000),
            "another animation driver came first: run this class in a process of its own (CTest does)");
        probe.stop();
        // The window's render loop then finds the driver taken, and says so once.
        QTest::ignoreMessage(QtWarningMsg, "QUnifiedTimer: animation driver already installed...");
        QQuickWindow first;
    }
    void init()
    {
        // Motion on, as the program runs: the durations are read as the window's QML is built.
        KavloTokensObject::setMotionEnabled(true);
        QTest::failOnWarning(everyWarning());
    }
    void cleanupTestCase() { m_driver.reset(); }

    void changesAnimateOnTheFastCurve_data()
    {
        QTest::addColumn<int>("index");
        for (qsizetype i = 0; i < motionCases().size(); ++i)
            QTest::newRow(motionCases().at(i).name) << int(i);
    }
    void changesAnimateOnTheFastCurve()
    {
        QFETCH(int, index);
        const MotionCase &motion = motionCases().at(index);
        RealWindow w;
        QVERIFY(motion.model ? w.loadWith(motion.model, QSize(1400, 900)) : w.load(QSize(1400, 900)));
        QVERIFY(finishAnimations(w));
        // The pointer rests in the corner, over nothing, until the case moves it.
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        const Reading read = motion.prepare(w);
        QVERIFY2(read, "the state before the change is not reached");
        QVERIFY(finishAnimations(w));
        const QVariant start = read();

        QVERIFY(motion.change(w));
        QVERIFY2(animationStarted(), "the change starts no animation");
        const QVariant atStart = read();
        QList<QVariant> samples;
        for (int step = 1; step <= 3; ++step) {
            m_driver->advanceBy(kDuration / 4);
            // A frame lays out what the step moved (a column places its children as it is polished).
            QVERIFY(w.waitForFrame());
            samples.append(read());
        }
        m_driver->advanceBy(kDuration);
        QVERIFY(finishAnimations(w));
        const QVariant end = read();

        QVERIFY2(distance(start, end) > 1e-6, "the change moves nothing");
        QVERIFY2(distance(start, atStart) < 1e-6, "it jumps: the new value shows before any time has passed");
        const double middle = progress(start, samples.at(1), end);
        QVERIFY2(
            middle > 0 && middle < 1, qPrintable(QStringLiteral("at 0.1 s it stands at %1 of the way").arg(middle)));
        for (int step = 1; step <= 3; ++step) {
            const double expected = easeInOut(step / 4.0);
            const double actual = progress(start, samples.at(step - 1), end);
            QVERIFY2(std::abs(actual - expected) <= kTolerance,
                qPrintable(QStringLiteral("at %1 s: %2 of the way, where ease-in-out over 0.2 s stands at %3")
                               .arg(step * kDuration / 4 / 1000.0)
                               .arg(actual)
                               .arg(expected)));
        }
    }

    // At the window's least size, with a conversation scrolled back to its oldest messages, a message
    // sent glides down to the newest from where the content stands: nothing moves before time passes.
    void sendingFromTheTopOfAConversationGlidesFromWhereItStands()
    {
        RealWindow w;
        QVERIFY(w.load(QSize(1180, 760)));
        QVERIFY(finishAnimations(w));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        KavloAppModel &model = w.model();
        // The channel with the most messages: more than the list shows at once.
        QUuid longest;
        int most = 0;
        // (A copy: opening a conversation changes the list.)
        const QList<Conversation> conversations = model.chat().conversations()->conversations();
        for (const Conversation &conversation : conversations) {
            if (conversation.kind != ConversationKind::channel)
                continue;
            model.selectConversation(conversation.id());
            w.settle(std::chrono::seconds(1));
            QAbstractItemModel *shown = model.timelineRows();
            QTRY_VERIFY(shown && shown->rowCount() > 0);
            if (shown->rowCount() > most) {
                most = shown->rowCount();
                longest = conversation.id();
            }
        }
        model.selectConversation(longest);
        w.settle(std::chrono::seconds(1));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QAbstractItemModel *rows = model.timelineRows();
        QTRY_VERIFY(rows && rows->rowCount() == most);
        QVERIFY(finishAnimations(w));
        // Back to the oldest message, as the keys take the reader there.
        QStringList ringless;
        QVERIFY(tabUntil(
            w, [&] { return focusedName(w) == QLatin1String("timelineKeys"); }, ringless));
        QVERIFY(w.key(Qt::Key_Home));
        // A message written, the composer as it stands when it is sent.
        model.chatComposer()->setComposerText(QStringLiteral("A word from the top"));
        w.settle();
        QVERIFY(finishAnimations(w));
        QQuickItem *list = w.item(QStringLiteral("timelineList"));
        QVERIFY(list);
        // A message the reader sees near the top of the list, and where it shows. The list reuses its
        // rows, so the row is found again by its message.
        const int messageRole = rows->roleNames().key("messageID");
        const auto shownAt = [&](const QVariant &message) -> std::optional<qreal> {
            for (int index = 0; index < rows->rowCount(); ++index) {
                if (rows->data(rows->index(index, 0), messageRole) != message)
                    continue;
                QQuickItem *row = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
                if (row && row->isVisible())
                    return row->mapToScene(QPointF(0, 0)).y();
            }
            return std::nullopt;
        };
        int seenIndex = -1;
        // (Past the gap between two rows, if the first point falls in one.)
        for (qreal y = list->height() / 4; seenIndex < 0 && y < list->height(); y += 4) {
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, seenIndex), Q_ARG(qreal, list->width() / 2),
                Q_ARG(qreal, list->property("contentY").toReal() + y));
        }
        QVERIFY(seenIndex > 0);
        const QVariant seen = rows->data(rows->index(seenIndex, 0), messageRole);
        const std::optional<qreal> before = shownAt(seen);
        QVERIFY(before);
        const qreal listHeight = list->height();

        QVERIFY(w.key(Qt::Key_Return, Qt::ControlModifier));
        QVERIFY2(animationStarted(), "the send starts no glide");
        QVERIFY(w.waitForFrame());
        // The composer, emptied, gives the list back the room the text took: the list keeps its lower
        // edge through that, as through any change of its height. The message sent moves nothing.
        const std::optional<qreal> shown = shownAt(seen);
        QVERIFY2(shown, "the message seen is no longer shown before the glide");
        const qreal atStart = *shown - (list->height() - listHeight);
        QVERIFY2(std::abs(atStart - *before) < 1,
            qPrintable(QStringLiteral("the content jumps %1 points before the glide").arg(atStart - *before)));
        m_driver->advanceBy(kDuration / 2);
        QVERIFY(w.waitForFrame());
        QVERIFY(finishAnimations(w));
        // It lands on the newest message, the one sent.
        QTRY_COMPARE(rows->data(rows->index(0, 0), rows->roleNames().key("bodyText")).toString(),
            QStringLiteral("A word from the top"));
    }

    // Messages sent one after another at the bottom of a channel, and then as replies in a thread:
    // each new message glides in from where the list stands. Frame by frame, the newest row only
    // moves up towards its place above the composer, never back down first (the list jumping back
    // and hiding what the reader saw), and it lands there whole. The backend's answer to each send
    // (the message stored, which loses its "Sending" line) comes at a moment the test chooses: while
    // the glide to the message runs, or once the list has come to rest.
    void sendingAtTheBottomNeverJumpsBackBeforeItGlides()
    {
        RealWindow w;
        std::shared_ptr<HeldConversationRepository> conversations;
        QUuid channel;
        QVERIFY(w.loadWith(
            [&](ModelHarness &harness) -> KavloAppModel & {
                // A new channel: its list first grows with each message, then fills the column and
                // scrolls.
                channel = harness.store
                              ->createChannel(Seed::kavloWorkspaceID,
                                  ChannelDraft(QStringLiteral("launch-notes"), QString(), false, {}))
                              .id();
                conversations = std::make_shared<HeldConversationRepository>(harness.conversations);
                conversations->holds.held.insert(QStringLiteral("sendMessage"));
                harness.conversations = conversations;
                return harness.make();
            },
            QSize(1400, 900)));
        QVERIFY(comeToRest(w));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        KavloAppModel &model = w.model();
        model.selectConversation(channel);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QVERIFY(comeToRest(w));

        // Sends what is written with Ctrl+Return and follows the newest row of `listName` to where it
        // lands, the backend answering as the glide begins or once the list rests; what went wrong,
        // or nothing.
        const auto sendAndFollow = [&](const QString &listName, const QString &text, bool answerWhileGliding) {
            model.chatComposer()->setComposerText(text);
            if (!comeToRest(w))
                return QStringLiteral("the window does not come to rest before the send");
            // (Hidden while the channel is empty.)
            QQuickItem *list = anyItem(w.window()->contentItem(), listName);
            auto *rows = list ? qvariant_cast<QAbstractItemModel *>(list->property("model")) : nullptr;
            if (!rows)
                return QStringLiteral("no %1").arg(listName);
            const int bodyRole = rows->roleNames().key("bodyText");
            const auto newestRow = [&]() -> QQuickItem * {
                if (rows->rowCount() == 0 || rows->data(rows->index(0, 0), bodyRole).toString() != text)
                    return nullptr;
                QQuickItem *row = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
                return row;
            };
            // Each change (the message sent; the backend's answer, when it comes after the list has
            // rested) moves the list one way, towards where it lands: the newest row's upper edge, in
            // the window, only rises or only sinks through the frames that follow. (Its upper edge:
            // the row's lower part, its "Sending" line, goes when the answer comes. A short list fits
            // its height to its rows and stands at the column's top: its own lower edge is no mark.)
            QList<QList<qreal>> moves;
            // Draws frames, moving animation time on between them, until nothing animates.
            const auto follow = [&](bool answerAfterTheFirstFrame) {
                moves.append(QList<qreal>());
                for (int frame = 0; frame < 60; ++frame) {
                    if (!w.waitForFrame())
                        return false;
                    if (QQuickItem *row = newestRow())
                        moves.last().append(row->mapToScene(QPointF(0, 0)).y());
                    runPendingTurns();
                    if (answerAfterTheFirstFrame && frame == 0) {
                        const auto answer = conversations->holds.next(QStringLiteral("sendMessage"));
                        if (!answer)
                            return false;
                        answer->answer({});
                        continue;
                    }
                    if (!m_driver->isRunning())
                        return true;
                    m_driver->advanceBy(16);
                }
                return false;
            };
            if (!w.key(Qt::Key_Return, Qt::ControlModifier))
                return QStringLiteral("Ctrl+Return was not delivered");
            if (!follow(answerWhileGliding))
                return QStringLiteral("the glide does not end");
            if (!answerWhileGliding) {
                const auto answer = conversations->holds.next(QStringLiteral("sendMessage"));
                if (!answer)
                    return QStringLiteral("the send never reached the backend");
                answer->answer({});
                runPendingTurns();
                if (!follow(false))
                    return QStringLiteral("the glide after the answer does not end");
            }
            for (const QList<qreal> &tops : std::as_const(moves)) {
                bool rises = true;
                bool sinks = true;
                QStringList trace;
                for (qsizetype i = 0; i < tops.size(); ++i) {
                    trace.append(QString::number(tops.at(i), 'f', 1));
                    rises = rises && (i == 0 || tops.at(i) <= tops.at(i - 1) + 0.5);
                    sinks = sinks && (i == 0 || tops.at(i) >= tops.at(i - 1) - 0.5);
                }
                if (!rises && !sinks)
                    return QStringLiteral("the list jumps one way before it glides the other (the newest row's "
                                          "upper edge in the window, frame by frame: %1)")
                        .arg(trace.join(QStringLiteral(", ")));
            }
            QQuickItem *landed = newestRow();
            if (!landed)
                return QStringLiteral("the message sent is not shown");
            const qreal gap = list->mapToScene(QPointF(0, list->height())).y()
                - landed->mapToScene(QPointF(0, landed->height())).y();
            if (std::abs(gap - list->property("bottomMargin").toReal()) > 1)
                return QStringLiteral("the message sent does not land whole above the composer: its lower edge "
                                      "stands %1 px above the list's")
                    .arg(gap, 0, 'f', 1);
            return QString();
        };

        // In the channel: six messages, then more with the list full, the backend answering each
        // in turn while the glide runs or once the list rests.
        for (int sent = 1; sent <= 12; ++sent) {
            const QString failure
                = sendAndFollow(QStringLiteral("timelineList"), QStringLiteral("Note %1").arg(sent), sent % 2 == 0);
            QVERIFY2(
                failure.isEmpty(), qPrintable(QStringLiteral("message %1 in the channel: %2").arg(sent).arg(failure)));
        }

        // In a thread on the first of them: its replies, the list growing with them as they come.
        QAbstractItemModel *timeline = model.timelineRows();
        const QUuid root
            = timeline->data(timeline->index(timeline->rowCount() - 1, 0), timeline->roleNames().key("messageID"))
                  .toUuid();
        model.chat().openThread(root);
        // The panel fades in as it comes.
        QVERIFY(comeToRest(w));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("threadRoot"))));
        for (int sent = 1; sent <= 10; ++sent) {
            const QString failure
                = sendAndFollow(QStringLiteral("threadList"), QStringLiteral("Reply %1").arg(sent), sent % 2 == 0);
            QVERIFY2(
                failure.isEmpty(), qPrintable(QStringLiteral("reply %1 in the thread: %2").arg(sent).arg(failure)));
        }
    }

    // The demo workspace as a person meets it: twelve messages sent into #design-review and ten
    // replies into its thread, at the roomy window and the smallest one, read from every frame the
    // window draws (the scene graph as each frame is synced), not from the items, which move on
    // between frames. Each send glides the list from where its rows were drawn in the frame before:
    // no row drops and then rises, or rises and then drops. The scroll bar shows only while the list
    // overflows once the send has landed, and only over rows that have made room for it.
    void sentMessagesGlideInFromWhereTheyWereDrawn_data() { addWindowSizeRows(); }
    void sentMessagesGlideInFromWhereTheyWereDrawn()
    {
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        QVERIFY(comeToRest(w));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        KavloAppModel &model = w.model();
        model.selectConversation(Seed::designConversationID);
        QTRY_VERIFY(isShown(w.item(QStringLiteral("chatView"))));
        QVERIFY(comeToRest(w));
        DrawnFrames drawn(w.window());

        // Sends `text` with Ctrl+Return into the list named `listName` and follows it frame by frame
        // until the window rests; what went wrong, or nothing.
        const auto send = [&](const QString &listName, const QString &text) -> QString {
            model.chatComposer()->setComposerText(text);
            if (!comeToRest(w))
                return QStringLiteral("the window does not come to rest before the send");
            QQuickItem *list = anyItem(w.window()->contentItem(), listName);
            if (!list)
                return QStringLiteral("no %1").arg(listName);
            QQuickItem *bar = barOf(list);
            // How the list stands: the bar shown or not, its height, its content's height and place,
            // the width its newest row takes.
            const auto standing = [&] {
                QQuickItem *newest = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, 0));
                return QList<qreal> { qreal(bar && bar->isVisible()), list->height(),
                    list->property("contentHeight").toReal(), list->property("contentY").toReal(),
                    newest ? newest->width() : -1 };
            };
            drawn.watch(list, bar);
            drawFrameNow(w.window());
            if (drawn.count() == 0)
                return QStringLiteral("the list is not drawn before the send");
            // Ctrl+Return, handled at once: what its handlers leave for later turns waits for the loop
            // below, which lets it run one turn at a time.
            qt_handleKeyEvent(w.window(), QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
            qt_handleKeyEvent(w.window(), QEvent::KeyRelease, Qt::Key_Return, Qt::ControlModifier);
            // The window may draw a frame between any two turns of the event loop: after each turn
            // that changed how the list stands, a frame is drawn, and one after each step of
            // animation time, until nothing animates and two steps more (what the last turns left, a
            // list fitted to its rows, a bar settled, is drawn too).
            int still = 0;
            for (int step = 0; still < 2; ++step) {
                if (step == 200)
                    return QStringLiteral("the glide does not end");
                for (int turn = 0; turn < 20; ++turn) {
                    const QList<qreal> before = standing();
                    QCoreApplication::processEvents();
                    if (standing() != before)
                        drawFrameNow(w.window());
                }
                drawFrameNow(w.window());
                if (m_driver->isRunning()) {
                    still = 0;
                    m_driver->advanceBy(kDuration / 4);
                } else {
                    ++still;
                }
            }
            return faultsInFrames(drawn.frames());
        };

        // Every send is followed to its rest whatever the one before did, so a failure names them all.
        QStringList faults;
        for (int sent = 1; sent <= 12; ++sent) {
            const QString fault
                = send(QStringLiteral("timelineList"), QStringLiteral("Note %1 on the shell").arg(sent));
            if (!fault.isEmpty())
                faults.append(QStringLiteral("message %1 in #design-review: %2").arg(sent).arg(fault));
        }
        // The thread of the message the first task was made from (its id is fixed in the demo data),
        // with its three replies.
        model.chat().openThread(QUuid(QStringLiteral("ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB")));
        QVERIFY(comeToRest(w));
        QTRY_VERIFY(isShown(w.item(QStringLiteral("threadRoot"))));
        for (int sent = 1; sent <= 10; ++sent) {
            const QString fault = send(QStringLiteral("threadList"), QStringLiteral("Reply %1 on the shell").arg(sent));
            if (!fault.isEmpty())
                faults.append(QStringLiteral("reply %1 in the thread: %2").arg(sent).arg(fault));
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Parts whose rooms open or close as they change (the sidebar's density; a part of a form that
    // comes and goes with a mode; a text field's floating label) keep what they hold inside: at every
    // 20 ms of each change, no text shows past the room of an item that holds it at rest before and
    // after, or runs over another text (or over a block it is not part of). At rest, nothing is cut:
    // the focus ring of a control in a room that opened shows whole.
    // A thread opened with a click, at both sizes: its panel is laid out before any frame draws it.
    // In every frame from the click until the replies have come and the window rests, the thread's
    // first message is drawn where it rests at the end, or not at all (its panel still transparent):
    // no frame shows it elsewhere and then moves it. And the panel fades in over several frames.
    void aThreadPanelIsLaidOutBeforeItIsDrawn_data() { addWindowSizeRows(); }
    void aThreadPanelIsLaidOutBeforeItIsDrawn()
    {
        QFETCH(QSize, size);
        RealWindow w;
        QVERIFY(w.load(size));
        QVERIFY(finishAnimations(w));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        QVERIFY(openAChannelWithAFile(w));
        QVERIFY(comeToRest(w));
        QQuickItem *button = lowestOpenThread(w);
        QVERIFY2(button, "no message shows its Open thread whole");
        // Each frame's drawing of the thread's first message, read as the frame is synced.
        QMutex mutex;
        QList<std::optional<DrawnBox>> frames;
        QObject watching;
        const QMetaObject::Connection watch = connect(
            w.window(), &QQuickWindow::afterSynchronizing, &watching,
            [&] {
                const QList<QQuickItem *> roots = findAllItems(w.window()->contentItem(), QStringLiteral("threadRoot"));
                const std::optional<DrawnBox> box = roots.isEmpty() ? std::nullopt : drawnBox(roots.constFirst());
                QMutexLocker lock(&mutex);
                frames.append(box);
            },
            Qt::DirectConnection);
        QVERIFY(w.input->click(centreOf(button)));
        QVERIFY2(animationStarted(), "the panel's coming starts no animation");
        for (int step = 0; step < 20; ++step) {
            m_driver->advanceBy(16);
            QVERIFY(w.waitForFrame());
        }
        QVERIFY(comeToRest(w));
        QVERIFY(w.waitForFrame());
        disconnect(watch);
        QMutexLocker lock(&mutex);
        QList<std::pair<int, DrawnBox>> drawn;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (frames.at(i) && frames.at(i)->opacity > 0)
                drawn.append({ int(i), *frames.at(i) });
        }
        QVERIFY2(!drawn.isEmpty(), "no frame drew the thread");
        const QRectF rest = drawn.constLast().second.box;
        QStringList faults;
        int fading = 0;
        for (const auto &[frame, box] : std::as_const(drawn)) {
            if (box.opacity < 0.99)
                ++fading;
            if (std::abs(box.box.top() - rest.top()) > 0.5 || std::abs(box.box.left() - rest.left()) > 0.5)
                faults.append(
                    QStringLiteral("frame %1 of %2 draws the thread's first message at (%3, %4), %5 opaque; it "
                                   "rests at (%6, %7)")
                        .arg(frame)
                        .arg(frames.size() - 1)
                        .arg(box.box.left())
                        .arg(box.box.top())
                        .arg(box.opacity, 0, 'f', 2)
                        .arg(rest.left())
                        .arg(rest.top()));
        }
        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "fault:" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.value(0)));
        QVERIFY2(fading >= 2,
            qPrintable(
                QStringLiteral("the panel is drawn whole in its first frame: %1 frames fade it in").arg(fading)));
    }

    void roomsThatChangeKeepWhatTheyHold_data()
    {
        QTest::addColumn<int>("index");
        for (qsizetype i = 0; i < roomCases().size(); ++i)
            QTest::newRow(roomCases().at(i).name) << int(i);
    }
    void roomsThatChangeKeepWhatTheyHold()
    {
        QFETCH(int, index);
        const RoomCase &room = roomCases().at(index);
        RealWindow w;
        QVERIFY(room.model ? w.loadWith(room.model, QSize(1400, 900)) : w.load(QSize(1400, 900)));
        QVERIFY(finishAnimations(w));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        QQuickItem *part = room.prepare(w);
        QVERIFY2(part, "the state before the changes is not reached");
        QVERIFY(finishAnimations(w));
        PartScene rest = sceneOf(part, room.blocks);
        QString stray = strayIn(rest, holdersIn(rest), holdersIn(rest));
        QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("at rest before the changes: ") + stray));

        for (const auto &[what, change] : room.changes) {
            QVERIFY2(change(w), qPrintable(what));
            QVERIFY2(animationStarted(), qPrintable(what + QStringLiteral(" starts no animation")));
            QList<QPair<int, PartScene>> moments;
            QVERIFY(w.waitForFrame());
            moments.append({ 0, sceneOf(part, room.blocks) });
            for (int at = 20; at < kDuration; at += 20) {
                m_driver->advanceBy(20);
                QVERIFY(w.waitForFrame());
                moments.append({ at, sceneOf(part, room.blocks) });
            }
            QVERIFY(finishAnimations(w));
            const PartScene after = sceneOf(part, room.blocks);
            moments.append({ kDuration, after });
            const Holders before = holdersIn(rest);
            const Holders then = holdersIn(after);
            for (const auto &[at, scene] : std::as_const(moments)) {
                stray = strayIn(scene, before, then);
                QVERIFY2(stray.isEmpty(), qPrintable(QStringLiteral("%1 ms into %2: %3").arg(at).arg(what, stray)));
            }
            rest = after;
        }

        if (!room.ringOn.isEmpty()) {
            QStringList ringless;
            QVERIFY(tabUntil(
                w, [&] { return isWithin(w.window()->activeFocusItem(), w.item(room.ringOn)); }, ringless));
            QVERIFY(w.waitForFrame());
            QVERIFY2(ringOnFocus(w), qPrintable(room.ringOn + QStringLiteral(" shows no focus ring")));
            const QString cut = cutRingIn(part);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
    }

    // What the design leaves unanimated lands at once, with motion on: a change of hover, error or text
    // without a change of focus, and a change of the screen shown.
    void changesTheyDoNotAnimateLandAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("hovering an unfocused field: its border") << 0;
        QTest::newRow("a change of selection: the screen is replaced") << 1;
    }
    void changesTheyDoNotAnimateLandAtOnce()
    {
        QFETCH(int, kind);
        RealWindow w;
        QVERIFY(w.load(QSize(1400, 900)));
        QVERIFY(finishAnimations(w));
        QVERIFY(w.input->moveTo(QPointF(w.window()->width() - 2, w.window()->height() - 2)));
        if (kind == 0) {
            QVERIFY(openChannelSheet(w));
            QQuickItem *topic = w.item(QStringLiteral("channelTopicField"));
            QVERIFY(topic);
            QVERIFY(finishAnimations(w));
            const QVariant before = borderOf(topic, "color");
            QVERIFY(hover(w, topic));
            runPendingTurns();
            const QVariant atOnce = borderOf(topic, "color");
            QVERIFY(finishAnimations(w));
            QVERIFY(distance(before, atOnce) > 1e-6);
            QCOMPARE(borderOf(topic, "color"), atOnce);
        } else {
            QVERIFY(isShown(w.item(QStringLiteral("dashboardScreen"))));
            QVERIFY(w.input->click(centreOf(w.item(QStringLiteral("tasksRow")))));
            runPendingTurns();
            QVERIFY(waitUntil([&] { return isShown(w.item(QStringLiteral("tasksScreen"))); }));
            // Whole, and the dashboard gone, before any animation time has passed.
            QCOMPARE(shownOpacity(w.item(QStringLiteral("tasksScreen"))), 1.0);
            QVERIFY(!w.item(QStringLiteral("dashboardScreen")));
        }
    }
};

KAVLO_WINDOW_TEST(WindowMotionTest)

} // namespace WindowMotionSuite
#include "WindowMotionTest.moc"
