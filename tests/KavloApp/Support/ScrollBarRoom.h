#pragma once
//! Whether a scroll bar the window shows lies over what a scrolling list draws: each list that
//! carries one gives its rows room for the bar beside them, or the bar stands in a margin.

#include "tests/KavloApp/Support/KeyWalk.h"
#include "tests/support/TextExtent.h"

#include <QColor>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace kavlo::test {

namespace scrollBarRoom {

// An item's box in the window, cut by every item above it that clips; empty when nothing of it shows.
inline QRectF shownPart(const QQuickItem *item, const QRectF &box)
{
    QRectF shown = item->mapRectToScene(box);
    for (const QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() <= 0)
            return {};
        if (it->clip())
            shown &= it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    }
    return shown.isValid() ? shown : QRectF();
}

// Where an item draws something of its own, in its own coordinates: a text's laid-out lines, a
// rectangle with a fill or a border, an image. Empty for an item that draws nothing itself (a
// positioner, a mouse area, a transparent frame).
inline QRectF drawnArea(const QQuickItem *item)
{
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput")) {
        if (item->property("text").toString().isEmpty())
            return {};
        const qreal width = std::min<qreal>(item->property("contentWidth").toReal(), item->width());
        const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
        const qreal x = horizontal == Qt::AlignRight ? item->width() - width
            : horizontal == Qt::AlignHCenter         ? (item->width() - width) / 2
                                                     : 0;
        return QRectF(x, 0, width, std::max(laidOutTextHeight(item), item->height()));
    }
    if (item->inherits("QQuickRectangle")) {
        const QColor fill = item->property("color").value<QColor>();
        auto *pen = item->property("border").value<QObject *>();
        const bool bordered
            = pen && pen->property("width").toReal() > 0 && pen->property("color").value<QColor>().alphaF() > 0;
        const QJSValue gradient = item->property("gradient").value<QJSValue>();
        if (fill.alphaF() <= 0 && !bordered && (gradient.isUndefined() || gradient.isNull()))
            return {};
        return QRectF(0, 0, item->width(), item->height());
    }
    if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty())
        return QRectF(0, 0, item->width(), item->height());
    return {};
}

// The scroll bars a scrolling area carries (its attached ScrollBar's vertical and horizontal ones),
// wherever they stand.
inline QList<QQuickItem *> barsOf(QQuickItem *flickable)
{
    QList<QQuickItem *> bars;
    const QList<QObject *> attached = flickable->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    for (QObject *object : attached) {
        if (!object->inherits("QQuickScrollBarAttached"))
            continue;
        for (const char *orientation : { "vertical", "horizontal" }) {
            if (auto *bar = qobject_cast<QQuickItem *>(object->property(orientation).value<QObject *>()))
                bars.append(bar);
        }
    }
    return bars;
}

} // namespace scrollBarRoom

//! Every scroll bar `window` shows that lies over what its own scrolling area draws: a text's lines,
//! a filled or bordered rectangle, an image. The bar counts where its thumb runs: its thumb's breadth
//! along its whole length. Empty when every bar stands clear.
inline QStringList scrollBarsOverContent(QQuickWindow *window)
{
    using namespace scrollBarRoom;
    QStringList faults;
    QList<QQuickItem *> pending { window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *flickable = pending.takeFirst();
        if (!flickable->isVisible() || flickable->opacity() <= 0)
            continue;
        pending.append(flickable->childItems());
        if (!flickable->inherits("QQuickFlickable"))
            continue;
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        const QList<QQuickItem *> bars = barsOf(flickable);
        for (QQuickItem *bar : bars) {
            auto *thumb = bar->property("contentItem").value<QQuickItem *>();
            if (!content || !thumb || shownPart(thumb, QRectF(0, 0, thumb->width(), thumb->height())).isEmpty())
                continue;
            const QRectF thumbBox = thumb->mapRectToScene(QRectF(0, 0, thumb->width(), thumb->height()));
            const QRectF barBox = shownPart(bar, QRectF(0, 0, bar->width(), bar->height()));
            const QRectF track = bar->property("orientation").toInt() == Qt::Vertical
                ? QRectF(thumbBox.left(), barBox.top(), thumbBox.width(), barBox.height())
                : QRectF(barBox.left(), thumbBox.top(), barBox.width(), thumbBox.height());
            QList<QQuickItem *> drawn { content };
            while (!drawn.isEmpty()) {
                QQuickItem *item = drawn.takeFirst();
                if (!item->isVisible() || item->opacity() <= 0)
                    continue;
                drawn.append(item->childItems());
                const QRectF area = drawnArea(item);
                if (area.isEmpty())
                    continue;
                const QRectF over = shownPart(item, area) & track;
                if (over.width() > 0.5 && over.height() > 0.5) {
                    faults.append(QStringLiteral("the scroll bar of %1 lies over %2 (%3 by %4 px of it)")
                                      .arg(describe(flickable), describe(item))
                                      .arg(over.width(), 0, 'f', 1)
                                      .arg(over.height(), 0, 'f', 1));
                    break;
                }
            }
        }
    }
    return faults;
}

} // namespace kavlo::test
