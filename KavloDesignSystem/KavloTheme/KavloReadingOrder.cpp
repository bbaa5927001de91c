#include "KavloDesignSystem/KavloTheme/KavloReadingOrder.h"

#include "KavloDesignSystem/KavloTheme/KavloAccessibility.h"

#include <algorithm>

namespace kavlo {

KavloReadingOrder::KavloReadingOrder(QObject *parent)
    : QObject(parent)
{
    connect(KavloAccessibility::instance(), &KavloAccessibility::isActiveChanged, this, [this] {
        watchChildren();
        schedule();
    });
}

void KavloReadingOrder::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    if (m_target)
        connect(m_target, &QQuickItem::childrenChanged, this, [this] {
            watchChildren();
            schedule();
        });
    watchChildren();
    schedule();
    emit targetChanged();
}

void KavloReadingOrder::watchChildren()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    // Nothing to keep in order while nothing reads it: no connection per row then.
    if (!m_target || !KavloAccessibility::instance()->isActive())
        return;
    for (QQuickItem *child : m_target->childItems()) {
        m_watches.append(connect(child, &QQuickItem::yChanged, this, &KavloReadingOrder::schedule));
        m_watches.append(connect(child, &QQuickItem::xChanged, this, &KavloReadingOrder::schedule));
    }
}

void KavloReadingOrder::schedule()
{
    if (m_scheduled || !m_target || !KavloAccessibility::instance()->isActive())
        return;
    m_scheduled = true;
    // Once per turn, after the view has placed all of its rows.
    QMetaObject::invokeMethod(this, &KavloReadingOrder::apply, Qt::QueuedConnection);
}

void KavloReadingOrder::apply()
{
    m_scheduled = false;
    if (m_target && KavloAccessibility::instance()->isActive())
        restack(m_target);
}

QList<QQuickItem *> KavloReadingOrder::readingOrder(const QQuickItem *target)
{
    QList<QQuickItem *> children = target->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) {
        if (a->y() != b->y())
            return a->y() < b->y();
        return a->x() < b->x();
    });
    return children;
}

bool KavloReadingOrder::restack(QQuickItem *target)
{
    const QList<QQuickItem *> wanted = readingOrder(target);
    // (Fewer than two have no order to keep; an empty list's items may be null, which comparing it
    // would pass to memcmp.)
    if (wanted.size() < 2 || wanted == target->childItems())
        return false;
    for (qsizetype i = 1; i < wanted.size(); ++i)
        wanted[i]->stackAfter(wanted[i - 1]);
    return true;
}

} // namespace kavlo
