#pragma once
//! A chat engine on a fake host and a manual clock, with one workspace installed.

#include "KavloFeatures/Chat/Model/ChatEngine.h"
#include "tests/KavloFeatures/Chat/Model/ChatTestSupport.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <memory>

namespace kavlo::test::chat {

//! How the engine shows the row with that id; none when it shows no state for it.
inline std::optional<MessageDeliveryState> deliveryStateOf(const ChatEngine &engine, const QUuid &id)
{
    const auto state = engine.messageDeliveryStates().constFind(id);
    if (state == engine.messageDeliveryStates().cend())
        return std::nullopt;
    return *state;
}

struct ChatEngineFixture {
    ManualClock clock { epoch + std::chrono::seconds(1000) };
    FakeChatHost host;
    std::unique_ptr<ChatEngine> engine = std::make_unique<ChatEngine>(host, clock);
    QAbstractItemModelTester tester { engine->conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest };
    QUuid workspace = *host.workspaceID;
    //! Listed, first page loaded with one message at 5 s, last activity 10 s.
    Conversation general = conversation(workspace, QStringLiteral("general"), 10);
    //! Listed, nothing loaded.
    Conversation random = conversation(workspace, QStringLiteral("random"), 8);
    Message welcome = message(general.id(), 5);

    ChatEngineFixture()
    {
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = workspace;
        snapshot.conversations = { general, random };
        snapshot.messagesByConversation.insert(general.id(), { welcome });
        engine->installWorkspace(snapshot);
    }

    //! A chat test writes only through the fakes that record its writes.
    ~ChatEngineFixture() { QVERIFY2(host.unservedWrites().isEmpty(), qPrintable(host.unservedWrites().join(u", "))); }

    [[nodiscard]] const Conversation &listed(const QUuid &id) const { return *engine->conversations()->find(id); }
    void select(const Conversation &c) { host.selectedConversation = c.id(); }
    void apply(const QList<ConversationEvent> &events) { engine->applyConversationEvents(events); }
};

} // namespace kavlo::test::chat
