// An item's scene-graph nodes are read through Qt's private item header. This source is kept out of
// the unity batches (tests/KavloApp/CMakeLists.txt): Xlib's macros, which the real input's source
// brings in, clash with names in it.
#include "tests/KavloApp/Support/DrawnFrames.h"

#include <QHash>
#include <QMatrix4x4>
#include <QSGNode>
#include <QtQmlModels/private/qqmlobjectmodel_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquickitemview_p_p.h>

#include <cmath>

namespace kavlo::test {

// Turns the scene graph's nodes into records of what a frame drew. `drawnBox` is the base of it:
// given an item, it combines the transforms and opacities on the path to the window's root.
// `framesThatMovedIt` checks such boxes against an earlier place, `drawnParts` walks a row's
// descendants with them, and `DrawnFrames::record` builds one `DrawnList` per synced frame out of
// them. The nodes are read without a lock of their own, so the scene must stand still meanwhile,
// as it does while `afterSynchronizing` is delivered.
std::optional<DrawnBox> drawnBox(QQuickItem *item)
{
    if (!item)
        return std::nullopt;
    QQuickItemPrivate *d = QQuickItemPrivate::get(item);
    QSGNode *node = d->itemNodeInstance;
    if (!node)
        return std::nullopt;
    QMatrix4x4 matrix;
    // The item's own opacity node hangs below its item node, so the upward walk never meets it and
    // it is taken first. An item at 0.5 in a parent at 0.5 comes out at 0.25.
    qreal opacity = d->opacityNode() ? d->opacityNode()->opacity() : 1;
    QSGNode *top = node;
    for (QSGNode *it = node; it; it = it->parent()) {
        // An ancestor's matrix goes on the left, since the item's own transform applies to its
        // points first.
        if (it->type() == QSGNode::TransformNodeType)
            matrix = static_cast<QSGTransformNode *>(it)->matrix() * matrix;
        else if (it->type() == QSGNode::OpacityNodeType)
            opacity *= static_cast<QSGOpacityNode *>(it)->opacity();
        top = it;
    }
    // A node outside the window's tree is drawn nowhere.
    if (top->type() != QSGNode::RootNodeType)
        return std::nullopt;
    // `mapRect` gives the upright bounding rectangle, so a rotated item's box is larger than the
    // item.
    return DrawnBox { matrix.mapRect(QRectF(0, 0, item->width(), item->height())), opacity };
}

QStringList framesThatMovedIt(
    DrawnBoxes &boxes, const QRectF &before, QPointF pointer, const QString &what, UndrawnFrame undrawn)
{
    QStringList faults;
    // Taking the boxes empties the record, so a second call judges only frames synced after this
    // one.
    const QList<std::optional<DrawnBox>> frames = boxes.take();
    if (frames.isEmpty() && undrawn == UndrawnFrame::fault)
        faults.append(what + QStringLiteral(": no frame drawn"));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const std::optional<DrawnBox> &frame = frames.at(i);
        // Centres are compared, not edges: a button going from x 10, width 40 to x 8, width 44
        // keeps its centre at 30 and passes, while a shift of one pixel fails. The pointer must
        // also lie within the box, even when the centre held.
        if (!frame || frame->opacity <= 0) {
            if (undrawn == UndrawnFrame::fault)
                faults.append(QStringLiteral("%1, frame %2: not drawn").arg(what).arg(i));
        } else if (const QPointF moved = frame->box.center() - before.center();
                   std::abs(moved.x()) > 0.5 || std::abs(moved.y()) > 0.5 || !frame->box.contains(pointer)) {
            faults.append(QStringLiteral("%1, frame %2: drawn at (%3, %4) %5x%6, was at (%7, %8) %9x%10, the "
                                         "pointer at (%11, %12)")
                              .arg(what)
                              .arg(i)
                              .arg(frame->box.x())
                              .arg(frame->box.y())
                              .arg(frame->box.width())
                              .arg(frame->box.height())
                              .arg(before.x())
                              .arg(before.y())
                              .arg(before.width())
                              .arg(before.height())
                              .arg(pointer.x())
                              .arg(pointer.y()));
        }
    }
    return faults;
}

namespace {

//! An item's type as its QML component names it ("KavloText", not the generated class's name),
//! with its object name when it has one.
QString partName(const QQuickItem *item)
{
    QString type = QString::fromLatin1(item->metaObject()->className());
    // "KavloText_QMLTYPE_12" becomes "KavloText". A match at index 0 is left alone, as cutting
    // there would leave no name.
    if (const qsizetype generated = type.indexOf(QLatin1String("_QML")); generated > 0)
        type.truncate(generated);
    return item->objectName().isEmpty() ? type : type + QLatin1Char(':') + item->objectName();
}

// Depth first, each parent ahead of its children. `origin` stays the row's corner at every level,
// so nested boxes are relative to the row and not to their parent.
void collectParts(QQuickItem *item, const QString &path, const QPointF &origin, QList<DrawnPart> &parts)
{
    QHash<QString, int> alike;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        const QString name = partName(child);
        // The count goes up before the child is known to be drawn, so a hidden sibling keeps its
        // number: with the first of two `KavloText` hidden, the second is still "/KavloText#1",
        // and paths can be matched between frames.
        const QString childPath = path + QLatin1Char('/') + name + QLatin1Char('#') + QString::number(alike[name]++);
        const std::optional<DrawnBox> box = drawnBox(child);
        if (!box || box->opacity <= 0)
            continue;
        parts.append({ childPath, box->box.translated(-origin), box->opacity });
        collectParts(child, childPath, origin, parts);
    }
}

} // namespace

QMetaObject::Connection onRowReused(QQuickItem *view, QObject *context, std::function<void(int row)> reused)
{
    auto *items = qobject_cast<QQuickItemView *>(view);
    QQmlInstanceModel *model = items ? QQuickItemViewPrivate::get(items)->model.data() : nullptr;
    if (!model)
        return {};
    // `context` as receiver ends the connection when it is destroyed.
    return QObject::connect(model, &QQmlInstanceModel::itemReused, context,
        [reused = std::move(reused)](int index, QObject *) { reused(index); });
}

QList<DrawnPart> drawnParts(QQuickItem *row)
{
    QList<DrawnPart> parts;
    const std::optional<DrawnBox> shown = drawnBox(row);
    if (shown)
        collectParts(row, QString(), shown->box.topLeft(), parts);
    return parts;
}

// Runs on the render thread under the mutex that guards `watch` and `frames`. A list that is gone,
// undrawn or without content or model adds no entry, so `count` can lag behind the frames synced.
void DrawnFrames::record()
{
    QMutexLocker lock(&m_mutex);
    QQuickItem *list = m_list.data();
    if (!list)
        return;
    DrawnList frame;
    const std::optional<DrawnBox> shown = drawnBox(list);
    if (!shown || shown->opacity <= 0)
        return;
    frame.clip = shown->box;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    auto *model = qvariant_cast<QAbstractItemModel *>(list->property("model"));
    if (!content || !model)
        return;
    // Everything the list holds (rows, header, footer), shown or scrolled out of its clip.
    const QList<QQuickItem *> children = content->childItems();
    for (QQuickItem *child : children) {
        const std::optional<DrawnBox> box = drawnBox(child);
        // Only the vertical extent counts, with half a pixel of tolerance for rounding: with a
        // clip ending at 400, a bottom at 400.4 fits and one at 401 overflows.
        if (box && box->opacity > 0 && box->box.height() > 0
            && (box->box.top() < frame.clip.top() - 0.5 || box->box.bottom() > frame.clip.bottom() + 0.5))
            frame.overflows = true;
    }
    const int role = model->roleNames().key(m_keyRole, -1);
    for (int index = 0; index < model->rowCount(); ++index) {
        QQuickItem *item = nullptr;
        // The direct connection runs the call on this thread and fills `item` before returning.
        // Rows without a delegate leave it null, which `drawnBox` answers with no box.
        QMetaObject::invokeMethod(
            list, "itemAtIndex", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        const std::optional<DrawnBox> box = drawnBox(item);
        // Delegates kept outside the clip are skipped, so `rows` holds just those in view, in
        // model order.
        if (!box || box->opacity <= 0 || !box->box.intersects(frame.clip))
            continue;
        const QVariant key = model->data(model->index(index, 0), role);
        // A key that does not convert to a UUID leaves `message` null, and the row is then known
        // by `key` alone.
        frame.rows.append({ key.toUuid(), box->box.top(), box->box.right(), key, item,
            m_withParts ? drawnParts(item) : QList<DrawnPart>() });
    }
    // The bar is optional: without a visible thumb `frame.bar` stays empty and the frame is still
    // recorded.
    if (QQuickItem *bar = m_bar.data()) {
        auto *thumb = bar->property("contentItem").value<QQuickItem *>();
        const std::optional<DrawnBox> drawn = drawnBox(thumb);
        if (drawn && drawn->opacity > 0 && !drawn->box.isEmpty())
            frame.bar = drawn->box;
    }
    m_frames.append(frame);
}

} // namespace kavlo::test
