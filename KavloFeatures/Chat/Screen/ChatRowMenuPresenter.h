#pragma once
//! The right-click menu of a message's row: which entries it offers, in order, and which of them act.

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

namespace kavlo {

enum class ChatRowMenuActionKind { replyInThread, createTaskFromMessage };

//! The word an entry's kind travels as between C++ and QML ("replyInThread",
//! "createTaskFromMessage"), and back. A word that names no kind reads as none: the caller reports
//! it rather than guessing an action.
[[nodiscard]] QString chatRowMenuActionName(ChatRowMenuActionKind kind);
[[nodiscard]] std::optional<ChatRowMenuActionKind> chatRowMenuActionKind(const QString &name);

struct ChatRowMenuEntry {
    ChatRowMenuActionKind kind = ChatRowMenuActionKind::createTaskFromMessage;
    QString label;
    //! A disabled entry stays in the menu and ignores the click.
    bool isEnabled = true;

    friend bool operator==(const ChatRowMenuEntry &, const ChatRowMenuEntry &) = default;
};

// What the menu depends on: the row's message and what the screen allows.
struct ChatRowMenuFacts {
    //! The message takes thread replies: a top-level message of the selected conversation, in a list
    //! that shows thread actions (the thread panel's own rows do not).
    bool canThreadReply = false;
    //! The message's thread is the one open in the thread panel.
    bool isOpenThread = false;
    //! Tasks can be made from messages here (the workspace is ready, allows task changes and has a
    //! project).
    bool canCreateTaskFromMessage = false;
};

//! The thread entry ("Reply in thread", or "Thread open" and disabled while that thread is open)
//! only where the message takes replies, then always "Create task from message".
[[nodiscard]] QList<ChatRowMenuEntry> chatRowMenuEntries(const ChatRowMenuFacts &facts);

//! The keys that open the focused message's (or file's) menu, as the desktop has them: the Menu key,
//! or Shift+F10. A keypad's flag does not count; any other modifier makes it another key.
[[nodiscard]] bool opensContextMenu(int key, Qt::KeyboardModifiers modifiers);

} // namespace kavlo
