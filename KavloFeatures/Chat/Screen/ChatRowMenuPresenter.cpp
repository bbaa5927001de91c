/*
 * Builds a message row's menu from plain facts and turns entry kinds into the words QML uses and
 * back, keeping no state between calls.
 */
#include "KavloFeatures/Chat/Screen/ChatRowMenuPresenter.h"

namespace kavlo {

QString chatRowMenuActionName(ChatRowMenuActionKind kind)
{
    switch (kind) {
    case ChatRowMenuActionKind::replyInThread:
        return QStringLiteral("replyInThread");
    case ChatRowMenuActionKind::createTaskFromMessage:
        return QStringLiteral("createTaskFromMessage");
    }
    return {};
}

std::optional<ChatRowMenuActionKind> chatRowMenuActionKind(const QString &name)
{
    // The reverse lookup compares against chatRowMenuActionName, so each word is spelled in one
    // place; a new kind must join this list or its word reads as none.
    for (const ChatRowMenuActionKind kind :
        { ChatRowMenuActionKind::replyInThread, ChatRowMenuActionKind::createTaskFromMessage }) {
        if (name == chatRowMenuActionName(kind))
            return kind;
    }
    return std::nullopt;
}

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
    // Dropping the keypad flag first lets Shift+F10 match even when the event carries it, while
    // Ctrl+Shift+F10 still fails the exact comparison.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    return (key == Qt::Key_Menu && held == Qt::NoModifier) || (key == Qt::Key_F10 && held == Qt::ShiftModifier);
}

} // namespace kavlo
