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

} // namespace kavlo
