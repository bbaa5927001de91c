#pragma once
//! Chat tables served over the loopback backend: the reads of the live conversation repository
//! answered from rows the test holds and changes between reads.
//!
//!     ChatTablesDouble tables(backend, me);
//!     tables.conversations.push_back(conversationRowJSON(...));
//!     tables.messages.push_back(messageRowJSON(...));
//!
//! Each read is filtered, ordered and limited the way the backend would do it for the query items
//! the client sends ("eq.", "in.(...)", "gte.", "lt.", "is.null", "order" (one item or several),
//! "limit"); every answer
//! carries whole rows, whatever columns were selected. The unread-count procedure answers
//! `unreadCounts` for the conversations asked for (0 for the others) and the chat version
//! procedure answers `chatVersion`. A call whose bearer token is in `expiredTokens` gets a 401.

#include "tests/support/LoopbackBackend.h"

#include <QUuid>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace kavlo::test {

class ChatTablesDouble final {
public:
    ChatTablesDouble(LoopbackBackend &backend, QUuid currentUserID);
    ChatTablesDouble(const ChatTablesDouble &) = delete;
    ChatTablesDouble &operator=(const ChatTablesDouble &) = delete;

    std::vector<nlohmann::json> conversations;
    std::vector<nlohmann::json> workspaceMemberships;
    std::vector<nlohmann::json> conversationMemberships;
    std::vector<nlohmann::json> conversationReads;
    std::vector<nlohmann::json> messages;
    std::vector<nlohmann::json> messageMentions;
    std::vector<nlohmann::json> messageAttachments;
    std::vector<nlohmann::json> notifications;
    //! Unread counts by lower-case conversation id.
    std::map<std::string, qint64> unreadCounts;
    qint64 chatVersion = 1;
    //! While set, the chat version procedure fails with a 500.
    bool failChatVersion = false;
    //! While set, every read of "messages" fails with a 503 (an outage of the data calls).
    bool failMessageReads = false;
    //! While set, every read of "conversations" fails with a 503.
    bool failConversationReads = false;
    //! While set, every read of "notifications" fails with a 503.
    bool failNotificationReads = false;
    //! While set, every read of "message_mentions" (of "message_attachments") fails with a 503.
    bool failMentionReads = false;
    bool failAttachmentReads = false;
    //! The next this many reads of "message_mentions" (of "message_attachments") fail with a 503.
    int mentionReadFailures = 0;
    int attachmentReadFailures = 0;
    //! Access tokens past their expiry: every call carrying one is refused with a 401.
    std::set<std::string> expiredTokens;
    //! Runs after each call is answered, with its request: a test that changes the tables here
    //! commits a row right after that read (and before any later one).
    std::function<void(const RecordedRequest &)> afterAnswer;

    //! The rows of `table` that match the query items, ordered and limited as they ask.
    [[nodiscard]] static std::vector<nlohmann::json> select(
        const std::vector<nlohmann::json> &table, const RecordedRequest &request);
};

} // namespace kavlo::test
