#pragma once
//! Which message of a chat list the keyboard is on, and where the arrow keys take it. The list is one
//! tab stop: the keys land on one message (the key row), the arrows move it, and its controls follow
//! it in the tab order.

#include <QList>

namespace kavlo {

// Rows are counted as the list holds them, newest first (0 is the newest message); a thread's root
// stands above its oldest reply, after the last row.
struct ChatKeyRowList {
    int rowCount = 0;
    //! The list ends in a thread's root, one place past its rows.
    bool hasRoot = false;

    [[nodiscard]] int placeCount() const { return rowCount + (hasRoot ? 1 : 0); }
};

enum class ChatKeyRowMove { older, newer, oldest, newest };

namespace ChatKeyRow {

//! Where the keys land when they come into the list: on the key row while it is in view, so Tab
//! back into the list finds the reader's message again; otherwise on the newest message in view
//! (`visible` holds the places in view), so the reader's place is kept; with nothing in view, the
//! key row still or, failing that, the newest message. -1 for an empty list.
[[nodiscard]] int entry(const ChatKeyRowList &list, int current, const QList<int> &visible);

//! Where a move takes the key row from `current`: one message older or newer, stopping at the ends,
//! or to the oldest or the newest at once. From no key row (or one that left the list), the newest.
//! -1 for an empty list.
[[nodiscard]] int moved(const ChatKeyRowList &list, int current, ChatKeyRowMove move);

} // namespace ChatKeyRow

} // namespace kavlo
