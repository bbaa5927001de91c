#pragma once
//! The preview store's demo data with the signed-in member's own workspace widened to a team that has
//! chatted and planned for a year: many conversations, members, tasks and notifications.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Mock/KavloMockStore.h"

namespace kavlo::bench {

// Built on `MockDemoData::contents`, in the store's own seed shape, so a store made from it holds
// and serves the widened workspace exactly as it serves the demo: the demo's rows stay as they are
// (the dashboard's recent threads and featured task among them) and Kavlo Studio gains the rows
// below, every time before `now`.
//
// Of the conversations added, every fifth is a direct message with a teammate of its own, every
// tenth a private channel of the signed-in member and two teammates, the rest public channels (which
// the store lists with every member); each holds `messagesPerConversation` short messages by its
// members, the newest seven minutes older than the one of the conversation added before it, and
// every seventh has unread messages. Tasks go round the projects (twenty more for every thousand
// tasks), the statuses, the priorities and the members, three in four with a due date within two
// months either side of `now`; notifications go round the kinds, every third unread, each leading to
// a conversation or a task added here.
class BroadPreviewSeed final {
public:
    BroadPreviewSeed() = delete;

    //! How broad Kavlo Studio is made; each count includes the demo's own rows.
    struct Breadth {
        int conversations = 3;
        //! At least the demo's three people and one teammate for each direct message added.
        int members = 3;
        int tasks = 4;
        int notifications = 2;
        int messagesPerConversation = 3;
    };

    //! The name of the channel that no other conversation, task or person's text contains: a
    //! search for it finds that one channel at every breadth.
    static constexpr QStringView uniqueChannelName = u"design-review";

    [[nodiscard]] static KavloMockStore::Contents contents(const Breadth &breadth, Timestamp now);
};

} // namespace kavlo::bench
