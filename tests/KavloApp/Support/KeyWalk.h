#pragma once
//! Walking the real window with the keys as a person does: where the keys are, whether the focus ring
//! shows on it, Tab until a stop is reached, and the key row of a list of messages.

#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloApp/Support/RealWindow.h"

#include <QAbstractItemModel>
#include <QQuickItem>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace kavlo::test {

inline Conversation firstChannel(KavloAppModel &model)
{
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind == ConversationKind::channel)
            return conversation;
    }
    return model.chat().conversations()->conversations().constFirst();
}

// The first task with subtasks and a due date, else the first task.
inline std::optional<Task> taskWithSubtasksAndADueDate(KavloAppModel &model)
{
    const QList<Task> tasks = model.tasksController()->tasks();
    for (const Task &task : tasks) {
        if (!task.subtasks.isEmpty() && task.dueDate)
            return task;
    }
    return tasks.isEmpty() ? std::nullopt : std::optional<Task>(tasks.constFirst());
}

inline bool onTasksWithASelectedTask(RealWindow &w)
{
    KavloAppModel &model = w.model();
    if (w.model().tasksController()->tasks().isEmpty())
        return false;
    if (!w.item(QStringLiteral("tasksScreen"))) {
        model.navigateToTasks();
        w.settle(std::chrono::seconds(1));
    }
    model.tasksController()->selectTask(model.tasksController()->tasks().constFirst().id());
    w.settle();
    return waitUntil([&] { return isShown(w.item(QStringLiteral("tasksScreen"))); }) && w.waitForFrame();
}

inline QString describe(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("nothing");
    QStringList names;
    for (const QQuickItem *it = item; it && names.size() < 3; it = it->parentItem()) {
        if (!it->objectName().isEmpty())
            names.append(it->objectName());
    }
    return QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(':') + names.join(QLatin1Char('<'));
}

// Every focus ring drawn in `root` (a ring is known by its `shown`, whatever its name).
inline QList<QQuickItem *> ringsShownIn(QQuickItem *root)
{
    QList<QQuickItem *> rings;
    QList<QQuickItem *> pending { root };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (!item->isVisible())
            continue;
        if (QByteArray(item->metaObject()->className()).startsWith("KavloFocusRing") && item->property("shown").toBool()
            && isShown(item))
            rings.append(item);
        pending.append(item->childItems());
    }
    return rings;
}

inline bool isWithin(const QQuickItem *item, const QQuickItem *ancestor)
{
    return item && ancestor && (item == ancestor || ancestor->isAncestorOf(item));
}

// The part of `item` that is drawn: what lies inside the window and inside every area that clips it.
inline QRectF drawnPart(const QQuickItem *item)
{
    QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    drawn = drawn.intersected(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
    for (const QQuickItem *area = item->parentItem(); area && !drawn.isEmpty(); area = area->parentItem()) {
        if (area->clip())
            drawn = drawn.intersected(area->mapRectToScene(QRectF(0, 0, area->width(), area->height())));
    }
    return drawn;
}

// Whether the whole of `item` is drawn, a pixel's grace aside for the rounding of a scroll offset.
inline bool drawnWhole(const QQuickItem *item)
{
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return drawnPart(item).adjusted(-1, -1, 1, 1).contains(rect);
}

// What is wrong with the ring on what holds the keys: "" when a focus ring whose control holds them,
// lies within what does (a list's key row) or holds them for its list (or a sheet row's focus mark, or a
// menu's mark on its entry) shows, drawn whole: inside the window and every area that clips it, and inside the window
// the whole of the popup the keys are in (a calendar, a picker's list, a menu), so each thing in it is seen as the keys
// reach it. Else what holds the keys, and how its ring falls short when one shows.
inline QString ringFault(RealWindow &w)
{
    QQuickItem *focused = w.window()->activeFocusItem();
    if (!focused)
        return QStringLiteral("nothing");
    for (QQuickItem *it = focused; it; it = it->parentItem()) {
        if (!it->inherits("QQuickPopupItem"))
            continue;
        // The popup, what it holds and the control in it with the keys (a month's grid): a popup Qt
        // Quick fits to the window may leave its content running past its edge.
        QList<QQuickItem *> parts = it->childItems();
        parts.removeIf([](const QQuickItem *part) { return !part->isVisible() || part->opacity() <= 0; });
        parts << it << focused;
        if (!std::all_of(parts.cbegin(), parts.cend(), [](const QQuickItem *part) { return drawnWhole(part); }))
            return describe(focused) + QStringLiteral(" (its popup runs out of the window)");
    }
    bool cut = false;
    for (QQuickItem *ring : ringsShownIn(w.window()->contentItem())) {
        const auto *target = ring->property("target").value<QQuickItem *>();
        if (!target || !(isWithin(focused, target) || isWithin(target, focused)))
            continue;
        if (drawnWhole(ring))
            return {};
        cut = true;
    }
    if (QQuickItem *mark = findItem(focused, QStringLiteral("rowFocusMark")); mark && drawnWhole(mark))
        return {};
    // A menu's entry the keys are on, which the menu marks itself.
    if (focused->inherits("QQuickMenuItem") && focused->property("highlighted").toBool() && drawnWhole(focused))
        return {};
    return describe(focused) + (cut ? QStringLiteral(" (its ring cut off or out of view)") : QString());
}

// Whether a ring shows on what holds the keys, drawn whole (see `ringFault`).
inline bool ringOnFocus(RealWindow &w)
{
    return ringFault(w).isEmpty();
}

// The name of the item that holds the keys ("" for none).
inline QString focusedName(RealWindow &w)
{
    QQuickItem *focused = w.window()->activeFocusItem();
    return focused ? focused->objectName() : QString();
}

// Presses Tab (or Shift+Tab) until `reached` holds, at most `presses` times; every stop on the way
// that shows no ring on what holds the keys is added to `ringless`.
inline bool tabUntil(
    RealWindow &w, const std::function<bool()> &reached, QStringList &ringless, bool forward = true, int presses = 60)
{
    for (int press = 0; press < presses && !reached(); ++press) {
        if (!w.key(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier))
            return false;
        if (const QString fault = ringFault(w); !fault.isEmpty())
            ringless.append(fault);
    }
    return reached();
}

// The timeline's key row: its message id as text ("" for none).
inline QString keyMessageID(RealWindow &w, const QString &keysName = QStringLiteral("timelineKeys"))
{
    // The list's tab stop draws nothing of its own: it has no size.
    const QList<QQuickItem *> all = findAllItems(w.window()->contentItem(), keysName);
    QQuickItem *keys = all.isEmpty() ? nullptr : all.constFirst();
    QObject *scroller = keys ? keys->property("scroller").value<QObject *>() : nullptr;
    return scroller ? scroller->property("keyMessageID").toString() : QString();
}

// The row of `rows` whose message is `messageID` (as the key row names it), or -1.
inline int rowOfMessage(QAbstractItemModel *rows, const QString &messageID)
{
    const QUuid id = QUuid::fromString(messageID);
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (rows->data(rows->index(row, 0), rows->roleNames().key("messageID")).toUuid() == id)
            return row;
    }
    return -1;
}

// With the timeline holding the keys, moves its key row (from the newest message up) to the first
// message for which `wanted` holds of its row in `rows`. False when none does.
inline bool keyRowTo(RealWindow &w, QAbstractItemModel *rows, const std::function<bool(int)> &wanted)
{
    if (!w.key(Qt::Key_End))
        return false;
    for (int press = 0; press <= rows->rowCount(); ++press) {
        const int row = rowOfMessage(rows, keyMessageID(w));
        if (row >= 0 && wanted(row))
            return true;
        if (!w.key(Qt::Key_Up))
            return false;
    }
    return false;
}

// Opens the first channel whose messages carry a file, and waits until its timeline shows them.
inline bool openAChannelWithAFile(RealWindow &w)
{
    KavloAppModel &model = w.model();
    for (const Conversation &conversation : model.chat().conversations()->conversations()) {
        if (conversation.kind != ConversationKind::channel)
            continue;
        model.selectConversation(conversation.id());
        w.settle(std::chrono::seconds(1));
        QAbstractItemModel *rows = model.timelineRows();
        if (!waitUntil([&] { return isShown(w.item(QStringLiteral("chatView"))) && rows && rows->rowCount() > 0; }))
            return false;
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (!rows->data(rows->index(row, 0), rows->roleNames().key("attachments")).toList().isEmpty())
                return waitUntil([&] { return isShown(w.item(QStringLiteral("attachmentButton"))); })
                    && w.waitForFrame();
        }
    }
    return false;
}

// The message row that holds `item`, or null.
inline QQuickItem *messageRowOf(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (QByteArray(it->metaObject()->className()).startsWith("ChatMessageRow"))
            return it;
    }
    return nullptr;
}

} // namespace kavlo::test
