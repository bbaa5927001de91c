#include "KavloFeatures/Chat/Screen/ChatRowMenuPresenter.h"

namespace kavlo {

QList<ChatRowMenuEntry> chatRowMenuEntries(const ChatRowMenuFacts &facts)
{
    QList<ChatRowMenuEntry> entries;
    if (facts.canThreadReply) {
        entries.append({ ChatRowMenuActionKind::replyInThread,
            facts.isOpenThread ? QStringLiteral("Thread open") : QStringLiteral("Reply in thread"),
            !facts.isOpenThread });
    }
    entries.append({ ChatRowMenuActionKind::createTaskFromMessage, QStringLiteral("Create task from message"),
        facts.canCreateTaskFromMessage });
    return entries;
}

bool opensContextMenu(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    return (key == Qt::Key_Menu && held == Qt::NoModifier) || (key == Qt::Key_F10 && held == Qt::ShiftModifier);
}

} // namespace kavlo
