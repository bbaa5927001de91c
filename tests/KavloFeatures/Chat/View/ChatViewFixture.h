/*
 * Builds the surroundings a chat view test runs in. ChatViewFixture ties a ChatEngine and a
 * ChatTimelineRenderer to fakes that share one FakeChatHost, so a selection written to `host` is
 * the one the renderer reads through `view`. Its constructor installs a snapshot of two
 * conversations; a test then feeds events in through apply() and reads rows from `renderer`.
 * RecordingChatContext is separate: it stands in for the screen's context and logs the commands it
 * gets.
 */
#pragma once
//! A chat engine with one workspace, the fake rest of the model, and the renderer in UTC.

#include "KavloCore/Foundation/Uuid.h"
#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Chat/View/ChatTimelineRenderer.h"
#include "tests/KavloFeatures/Chat/View/ChatViewTestSupport.h"

#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>

namespace kavlo::test::chat {

// Members are initialized in the order they are declared, and later ones use earlier ones: the
// engine needs host and clock, the renderer needs engine and view, the conversations need the
// workspace ID. Reordering them would use objects before they exist.
struct ChatViewFixture {
    ManualClock clock { epoch + std::chrono::seconds(1000) };
    FakeChatHost host;
    std::unique_ptr<ChatEngine> engine = std::make_unique<ChatEngine>(host, clock);
    FakeChatViewHost view { host };
    ChannelRepository channels { clock };
    ChatTimelineRenderer renderer { *engine, view };
    QUuid workspace = *host.workspaceID;
    Conversation general = conversation(workspace, QStringLiteral("general"), 10);
    Conversation random = conversation(workspace, QStringLiteral("random"), 8);

    //! Installs `general` with the given first page (older pages available) and `random` empty.
    explicit ChatViewFixture(const QList<Message> &generalPage = {})
    {
        // From here on the view's repository calls go to `channels` and not to the engine host's
        // repository.
        view.repository = &channels;
        renderer.setTimeZone(QTimeZone::utc());
        renderer.setLocale(QLocale::c());
        ChatWorkspaceSnapshot snapshot;
        snapshot.workspaceID = workspace;
        snapshot.conversations = { general, random };
        snapshot.messagesByConversation.insert(general.id(), generalPage);
        snapshot.messagesByConversation.insert(random.id(), {});
        ConversationPaginationState paging;
        paging.hasOlderMessages = true;
        // The first message is taken as the oldest, so a page has to be passed in ascending time.
        // An empty page has no such time, yet still claims that older pages exist.
        paging.oldestLoadedAt = generalPage.isEmpty() ? std::nullopt : std::optional(generalPage.first().createdAt);
        snapshot.paginationByConversation.insert(general.id(), paging);
        engine->installWorkspace(snapshot);
        // The field is written directly, not through selectConversation(), so view.selections
        // starts out empty.
        host.selectedConversation = general.id();
    }

    //! A chat test writes only through the fakes that record its writes.
    ~ChatViewFixture()
    {
        // This runs as the fixture leaves scope, also when a failed check has ended the test
        // early, so a stray write is reported on top of any other failure.
        const QStringList unserved = host.unservedWrites() + channels.writes;
        QVERIFY2(unserved.isEmpty(), qPrintable(unserved.join(u", ")));
    }

    void apply(const QList<ConversationEvent> &events) { engine->applyConversationEvents(events); }
};

// The chat screen's context over given parts: what it reads are plain fields, and each command is
// recorded.
class RecordingChatContext final : public ChatScreenContext {
public:
    using ChatScreenContext::ChatScreenContext;

    bool manager = true;
    bool search = true;
    bool createTask = false;
    QStringList calls;
    QList<QUrl> opened;
    QList<ToastState> toasts;

    bool isWorkspaceManager() const override { return manager; }
    QString displayName(const Conversation &conversation) const override
    {
        // The prefix differs from the "#" that FakeChatViewHost puts before a name, so a test can
        // tell which of the two supplied a title.
        return QStringLiteral("DM ") + conversation.name;
    }
    void showToast(const ToastState &toast) override { toasts.append(toast); }
    bool supportsWorkspaceSearch() const override { return search; }
    bool canCreateTaskFromMessage() const override { return createTask; }
    void presentSearch() override { calls.append(QStringLiteral("presentSearch")); }
    // IDs are logged through uppercaseUUIDString. Expected strings must be built the same way,
    // since QUuid::toString() gives lower case and, by default, braces.
    void selectTask(const QUuid &id) override { calls.append(QStringLiteral("selectTask ") + uppercaseUUIDString(id)); }
    void presentTaskEditorFromMessage(const QUuid &id) override
    {
        calls.append(QStringLiteral("taskFromMessage ") + uppercaseUUIDString(id));
    }
    void openURL(const QUrl &url) override { opened.append(url); }
};

} // namespace kavlo::test::chat
