#pragma once
//! The demo data every preview store starts with: four people, two workspaces, their
//! conversations, messages, projects, tasks and notifications.

#include "KavloCore/Foundation/Timestamp.h"
#include "KavloData/Mock/KavloMockStore.h"

#include <QUuid>

namespace kavlo {

// The data portrays a product group preparing the beta of a desktop client: Kavlo Studio is the
// group's own workspace, Orrin IT the advisory workspace of a launch partner, in which the signed-in
// demo member (Pelan Tovhal) is a plain member.
//
// `KavloMockStore::preview()` is built on `contents`; nothing else should need it.
class MockDemoData final {
public:
    MockDemoData() = delete;

    //! Identifiers that are the same in every store this process builds, so that links to the
    //! demo people, workspaces, conversations and projects survive a rebuild of the preview store.
    struct Seed {
        // Pelan Tovhal, the signed-in demo member.
        static constexpr QUuid tovhalID { 0xAAAAAAAA, 0xAAAA, 0xAAAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA };
        static constexpr QUuid lennaID { 0xBBBBBBBB, 0xBBBB, 0xBBBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB };
        static constexpr QUuid teodorID { 0xCCCCCCCC, 0xCCCC, 0xCCCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC };
        static constexpr QUuid dalioID { 0xDDDDDDDD, 0xDDDD, 0xDDDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD };
        // Kavlo Studio and Orrin IT.
        static constexpr QUuid kavloWorkspaceID { 0x11111111, 0x1111, 0x1111, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
            0x11 };
        static constexpr QUuid orrinWorkspaceID { 0x22222222, 0x2222, 0x2222, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22,
            0x22 };
        // Channels design-review and engineering, the direct message with Lenna Varsk (all Kavlo
        // Studio), and general of Orrin IT.
        static constexpr QUuid designConversationID { 0x33333333, 0x3333, 0x3333, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33,
            0x33, 0x33 };
        static constexpr QUuid engineeringConversationID { 0x44444444, 0x4444, 0x4444, 0x44, 0x44, 0x44, 0x44, 0x44,
            0x44, 0x44, 0x44 };
        static constexpr QUuid lennaDMID { 0x55555555, 0x5555, 0x5555, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55 };
        static constexpr QUuid orrinGeneralID { 0x66666666, 0x6666, 0x6666, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
            0x66 };
        // Projects Launch System and Mac Client (Kavlo Studio), Pilot Feedback (Orrin IT).
        static constexpr QUuid launchProjectID { 0x77777777, 0x7777, 0x7777, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
            0x77 };
        static constexpr QUuid betaProjectID { 0x88888888, 0x8888, 0x8888, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,
            0x88 };
        static constexpr QUuid orrinProjectID { 0x99999999, 0x9999, 0x9999, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99,
            0x99 };
    };

    //! The demo rows, each time `now` plus or minus whole hours, or whole calendar days of the local
    //! time zone (so a due date keeps the wall-clock time of `now` across a daylight-saving change).
    //! The `Seed` rows, the first task (12121212-…) and the message it was made from (ABABABAB-…)
    //! have fixed ids; every other id is new on each call.
    [[nodiscard]] static KavloMockStore::Contents contents(Timestamp now);
};

} // namespace kavlo
