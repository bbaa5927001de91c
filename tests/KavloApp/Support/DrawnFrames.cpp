// An item's scene-graph nodes are read through Qt's private item header. This source is kept out of
// the unity batches (tests/KavloApp/CMakeLists.txt): Xlib's macros, which the real input's source
// brings in, clash with names in it.
#include "tests/KavloApp/Support/DrawnFrames.h"

#include <QMatrix4x4>
#include <QSGNode>
#include <QtQuick/private/qquickitem_p.h>

namespace kavlo::test {

std::optional<DrawnBox> drawnBox(QQuickItem *item)
{
    if (!item)
        return std::nullopt;
    QQuickItemPrivate *d = QQuickItemPrivate::get(item);
    QSGNode *node = d->itemNodeInstance;
    if (!node)
        return std::nullopt;
    QMatrix4x4 matrix;
    qreal opacity = d->opacityNode() ? d->opacityNode()->opacity() : 1;
    QSGNode *top = node;
    for (QSGNode *it = node; it; it = it->parent()) {
        if (it->type() == QSGNode::TransformNodeType)
            matrix = static_cast<QSGTransformNode *>(it)->matrix() * matrix;
        else if (it->type() == QSGNode::OpacityNodeType)
            opacity *= static_cast<QSGOpacityNode *>(it)->opacity();
        top = it;
    }
    // A node outside the window's tree is drawn nowhere.
    if (top->type() != QSGNode::RootNodeType)
        return std::nullopt;
    return DrawnBox { matrix.mapRect(QRectF(0, 0, item->width(), item->height())), opacity };
}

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
        if (box && box->opacity > 0 && box->box.height() > 0
            && (box->box.top() < frame.clip.top() - 0.5 || box->box.bottom() > frame.clip.bottom() + 0.5))
            frame.overflows = true;
    }
    const int role = model->roleNames().key(QByteArrayLiteral("messageID"), -1);
    for (int index = 0; index < model->rowCount(); ++index) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(
            list, "itemAtIndex", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        const std::optional<DrawnBox> box = drawnBox(item);
        if (!box || box->opacity <= 0 || !box->box.intersects(frame.clip))
            continue;
        frame.rows.append({ model->data(model->index(index, 0), role).toUuid(), box->box.top(), box->box.right() });
    }
    if (QQuickItem *bar = m_bar.data()) {
        auto *thumb = bar->property("contentItem").value<QQuickItem *>();
        const std::optional<DrawnBox> drawn = drawnBox(thumb);
        if (drawn && drawn->opacity > 0 && !drawn->box.isEmpty())
            frame.bar = drawn->box;
    }
    m_frames.append(frame);
}

} // namespace kavlo::test
