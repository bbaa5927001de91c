// The channel and direct-message sheets: rules, prefill, submissions and late answers.

#include "KavloFeatures/Chat/View/ChatSheets.h"

#include "KavloFeatures/Chat/View/ChatScreenState.h"
#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatSheetsSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::test::chat;

namespace {

// Drives ChatSheets through its new-channel, edit-channel and direct-message forms and checks what
// each submission leaves behind. A test fills the public fields of the sheets, submits, and calls
// settle() so that the request reaches the fixture's channel service. It then answers with
// answers.open or answers.fail and settles again before looking at the engine, the selection, the
// shown sheet and the error line. Between the two settles the request is still open, which is
// where tests switch the workspace or dismiss the sheet.
struct SheetsFixture : ChatViewFixture {
    // Members are initialised in the order they are declared, after the base class. The engine and
    // view therefore exist before the screen state, and the screen state has to stay above the
    // sheets, which take a reference to it.
    ChatScreenState screen { *engine, view, clock };
    ChatSheets sheets { *engine, view, screen };

    // Makes a channel of the fixture's workspace without listing it: a test either upserts it into
    // the engine or hands it out as the service's answer. The id is new at each call, so two
    // channels with the same name remain distinct.
    Conversation channel(const QString &name, bool isPrivate, QList<QUuid> participants = {})
    {
        return Conversation(QUuid::createUuid(), workspace, name, u"topic"_qs, ConversationKind::channel, isPrivate,
            participants, 0, at(50));
    }
};

} // namespace

class ChatSheetsTest final : public QObject {
    Q_OBJECT

private slots:
    // The rows walk down an order of preference: the first listed conversation, then the
    // new-channel sheet for a manager, then the direct-message sheet if there is someone to write
    // to, and otherwise nothing.
    void openingAChatFromTheDashboard_data()
    {
        QTest::addColumn<bool>("listed"); // the workspace has conversations
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("someoneElse"); // a member besides the signed-in user
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("opens"); // "first", "channel", "direct" or "" for nothing
        QTest::addColumn<bool>("can");
        QTest::newRow("listed") << true << false << false << true << u"first"_qs << true;
        QTest::newRow("none, a manager") << false << true << false << true << u"channel"_qs << true;
        QTest::newRow("none, a member with others") << false << false << true << true << u"direct"_qs << true;
        QTest::newRow("none, a member alone") << false << false << false << true << QString() << false;
        // The two questions part here. canOpenChat still says yes, as there is something to open,
        // while openChat does nothing until the app's phase is ready.
        QTest::newRow("not ready") << true << true << true << false << QString() << true;
    }

    void openingAChatFromTheDashboard()
    {
        QFETCH(bool, listed);
        QFETCH(bool, manager);
        QFETCH(bool, someoneElse);
        QFETCH(bool, ready);
        QFETCH(QString, opens);
        QFETCH(bool, can);
        SheetsFixture f;
        // The fixture starts with conversations, so an empty snapshot of the same workspace is
        // installed to take them away.
        if (!listed)
            f.engine->installWorkspace(ChatWorkspaceSnapshot { f.workspace, {}, {}, {}, {} });
        f.view.manager = manager;
        // The signed-in user is a member too, so a list of one means there is nobody to write to.
        f.view.memberList = { profile(u"Me"_qs, u"@me"_qs, *f.host.userID) };
        if (someoneElse)
            f.view.memberList.append(profile(u"Ada"_qs, u"@ada"_qs));
        f.host.phase = ready ? KavloAppPhase::ready : KavloAppPhase::bootstrapping;
        QCOMPARE(f.sheets.canOpenChat(), can);
        f.sheets.openChat();
        const QUuid first = listed ? f.engine->conversations()->conversations().first().id() : QUuid();
        QList<std::pair<QUuid, bool>> selected;
        if (opens == u"first")
            selected.append({ first, true });
        // Comparing the whole list also shows that opening a sheet, or nothing, selects no
        // conversation.
        QCOMPARE(f.view.selections, selected);
        const std::optional<ChatComposerSheet> shown = f.sheets.presentedChatComposerSheet;
        QCOMPARE(shown.has_value(), opens == u"channel" || opens == u"direct");
        if (shown)
            QCOMPARE(shown->kind(),
                opens == u"channel" ? ChatComposerSheet::Kind::newChannel : ChatComposerSheet::Kind::newDirectMessage);
    }

    // Each row breaks one condition and keeps the other two: a name that is more than white space,
    // the right to manage channels, and no creation already running.
    void newChannelRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("busy");
        QTest::newRow("blank name") << u" \n "_qs << true << false;
        QTest::newRow("member") << u"design"_qs << false << false;
        QTest::newRow("already creating") << u"design"_qs << true << true;
    }

    void newChannelRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, manager);
        QFETCH(bool, busy);
        SheetsFixture f;
        f.view.manager = manager;
        f.sheets.newChannelName = name;
        // Raising the flag by hand stands in for a request in flight, without one having to be
        // sent.
        f.sheets.isCreatingChannel = busy;
        QVERIFY(!f.sheets.canSubmitNewChannel());
        f.sheets.createChannel();
        // The sheet has one line for its own refusals, so the three rows end with the same text.
        QCOMPARE(f.sheets.createChannelErrorMessage, u"Enter a channel name to continue."_qs);
        QVERIFY(f.channels.requests.isEmpty());
    }

    // Follows a creation from the form to the selected channel, with the request checked before it
    // is answered.
    void createdChannelIsListedLoadedAndSelected()
    {
        SheetsFixture f;
        f.sheets.presentNewChannelComposer();
        // The spaces around the name must not reach the service, and the topic, which is only a
        // space, must arrive as an empty string.
        f.sheets.newChannelName = u"  design "_qs;
        f.sheets.newChannelTopic = u" "_qs;
        const QUuid member = QUuid::createUuid();
        f.sheets.toggleNewChannelMember(member);
        f.sheets.createChannel();
        // The flag is up as soon as createChannel returns, before the request is handed over, so a
        // second press in between is refused.
        QVERIFY(f.sheets.isCreatingChannel);
        settle();
        QCOMPARE(f.channels.requests.size(), 1);
        QCOMPARE(f.channels.requests[0].draft->name, u"design"_qs);
        QCOMPARE(f.channels.requests[0].draft->topic, QString());
        QCOMPARE(f.channels.requests[0].draft->memberIDs, QList<QUuid> { member });
        // The answer carries an id chosen by the service, not one from the draft, and the checks
        // below follow that id.
        const Conversation created = f.channel(u"design"_qs, false);
        f.channels.answers.open(created);
        settle();
        QVERIFY(f.engine->conversations()->find(created.id()));
        // The channel's first page counts as loaded once the creation is done.
        QVERIFY(f.engine->isFirstPageLoaded(created.id()));
        QCOMPARE(f.host.selectedConversation, created.id());
        QCOMPARE(f.sheets.presentedChatComposerSheet, std::nullopt);
        QVERIFY(!f.sheets.isCreatingChannel);
    }

    void anAnswerForAnotherWorkspaceIsDropped()
    {
        SheetsFixture f;
        f.sheets.presentNewChannelComposer();
        f.sheets.newChannelName = u"design"_qs;
        f.sheets.createChannel();
        settle();
        // The host moves to another workspace while the request is open. The answer below still
        // belongs to the fixture's workspace, so listing it would put a foreign channel on screen.
        f.host.workspaceID = QUuid::createUuid();
        const Conversation created = f.channel(u"design"_qs, false);
        f.channels.answers.open(created);
        settle();
        QVERIFY(!f.engine->conversations()->find(created.id()));
        // The flag must fall even for a dropped answer, or the form would refuse any later
        // creation. The sheet stays, because this answer did not complete it.
        QVERIFY(!f.sheets.isCreatingChannel);
        QVERIFY(f.sheets.presentedChatComposerSheet.has_value());
    }

    void aFailureKeepsTheSheetWithTheError()
    {
        SheetsFixture f;
        f.sheets.presentNewChannelComposer();
        f.sheets.newChannelName = u"general"_qs;
        f.sheets.createChannel();
        settle();
        f.channels.answers.fail(backendError(u"A channel with that name already exists."_qs));
        settle();
        // The service's own text is shown as it came. The typed name is kept and the flag lowered,
        // so the user can correct the name and send again.
        QCOMPARE(f.sheets.createChannelErrorMessage, u"A channel with that name already exists."_qs);
        QVERIFY(!f.sheets.isCreatingChannel);
        QCOMPARE(f.sheets.newChannelName, u"general"_qs);
        QVERIFY(f.sheets.presentedChatComposerSheet.has_value());
    }

    // A refusal puts the name field in error only when it refuses the name sent: one the workspace's
    // channels hold already (in any letter case; a channel's own name when it is the one edited does not
    // count), or none; a refusal of anything else leaves the field at rest, and no refusal never marks it.
    // The field stays so for as long as the error line stands; an edit of the name clears both, as the
    // line spoke of the name as it was.
    void aRefusalMarksTheNameFieldOnlyWhenItRefusesTheName_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // the service's, or "" for a submission the sheet refuses itself
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<bool>("refusesTheName");
        const QString exists = u"A channel with that name already exists."_qs;
        const QString denied = u"Only owners and admins can create channels."_qs;
        // The typed "General" meets the listed "general", which shows the comparison ignoring
        // case.
        QTest::newRow("new: taken") << false << u"General"_qs << exists << true << true;
        QTest::newRow("new: free, refused for another reason") << false << u"launch"_qs << denied << true << false;
        QTest::newRow("new: none typed") << false << u"  "_qs << QString() << true << true;
        // A taken name alone does not mark the field: with no submission there is no error line
        // for the mark to belong to.
        QTest::newRow("new: taken, not submitted") << false << u"general"_qs << QString() << false << false;
        QTest::newRow("edit: another channel's name") << true << u"GENERAL"_qs << exists << true << true;
        // The name matches only the channel being edited, so the refusal must be about something
        // else and the field stays at rest.
        QTest::newRow("edit: its own name") << true << u"design"_qs << denied << true << false;
        QTest::newRow("edit: none typed") << true << u"\n"_qs << QString() << true << true;
    }
    void aRefusalMarksTheNameFieldOnlyWhenItRefusesTheName()
    {
        QFETCH(bool, editing);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(bool, submitted);
        QFETCH(bool, refusesTheName);
        SheetsFixture f;
        const Conversation general = f.channel(u"general"_qs, false);
        const Conversation design = f.channel(u"design"_qs, false);
        f.engine->upsertConversationLocally(general, true);
        f.engine->upsertConversationLocally(design, true);
        if (editing)
            f.sheets.presentEditChannelComposer(design.id());
        else
            f.sheets.presentNewChannelComposer();
        // This has to be a reference to the sheet's own field: editInput below changes the field
        // through it, and a copy would leave the sheet as it was.
        QString &name = editing ? f.sheets.editingChannelName : f.sheets.newChannelName;
        // These are lambdas so that each call reads the sheet again, before the submission's
        // outcome and after the edit.
        const auto refuses
            = [&] { return editing ? f.sheets.refusesEditedChannelName() : f.sheets.refusesNewChannelName(); };
        const auto error
            = [&] { return editing ? f.sheets.updateChannelErrorMessage : f.sheets.createChannelErrorMessage; };
        const auto submit = [&] {
            if (editing)
                f.sheets.updateChannel();
            else
                f.sheets.createChannel();
        };
        name = typed;
        if (submitted) {
            submit();
            settle();
            // A blank name is refused by the sheet itself and no request is waiting, so there is
            // nothing to answer in those rows.
            if (!refusal.isEmpty())
                f.channels.answers.fail(backendError(refusal));
            settle();
            // Makes sure an error line stands, so that a field at rest below is a judgement on the
            // name and not merely the lack of an error.
            QVERIFY(error().has_value());
        }
        QCOMPARE(refuses(), refusesTheName);
        // The name edited to a free one: the line goes, and the field's error with it.
        QVERIFY(f.sheets.editInput(name, u"launch-room"_qs));
        QVERIFY(!error().has_value());
        QVERIFY(!refuses());
    }

    // An error line speaks of the sheet's inputs as they were when it was set: any edit of one of them
    // (a channel's name, topic, privacy or members; a direct message's teammate) takes it away, on the
    // sheet shown, and a write that changes nothing leaves it.
    void anEditOfAnInputTakesTheErrorLineWithIt_data()
    {
        QTest::addColumn<QString>("sheet"); // "new", "edit" or "direct"
        QTest::addColumn<QString>("input");
        // Two channel sheets with four inputs each, and one direct-message row after them, make
        // nine rows. The inputs are plain char strings because addRow formats the row name in the
        // manner of printf.
        for (const QString &sheet : { u"new"_qs, u"edit"_qs }) {
            for (const char *input : { "name", "topic", "private", "member" })
                QTest::addRow("%s channel: %s", qPrintable(sheet), input) << sheet << QString::fromLatin1(input);
        }
        QTest::newRow("direct message: teammate") << u"direct"_qs << u"teammate"_qs;
    }
    void anEditOfAnInputTakesTheErrorLineWithIt()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, input);
        SheetsFixture f;
        const Conversation general = f.channel(u"general"_qs, false);
        f.engine->upsertConversationLocally(general, true);
        const bool editing = sheet == u"edit";
        // A reference to the chosen sheet's error line, so later checks see it change without
        // asking the sheet again.
        std::optional<QString> &error = sheet == u"direct" ? f.sheets.directMessageErrorMessage
            : editing                                      ? f.sheets.updateChannelErrorMessage
                                                           : f.sheets.createChannelErrorMessage;
        // Each sheet refused as it is shown: a channel's name left empty, a direct message with nobody.
        if (sheet == u"direct") {
            f.sheets.presentNewDirectMessageComposer();
            f.sheets.openDirectMessage();
        } else if (editing) {
            f.sheets.presentEditChannelComposer(general.id());
            // The edit sheet opens with the name "general" filled in, so it is emptied to provoke
            // the refusal. The new-channel sheet starts empty and needs no such step.
            f.sheets.editingChannelName.clear();
            f.sheets.updateChannel();
        } else {
            f.sheets.presentNewChannelComposer();
            f.sheets.createChannel();
        }
        // The sheet refuses by itself, so the line is there at once, without settle() and without
        // an answer from the service.
        QVERIFY(error.has_value());
        const QUuid teammate = QUuid::createUuid();
        // Makes one edit of the input under test and tells whether the value changed.
        const auto edit = [&]() -> bool {
            // The name is already empty in both channel sheets, so this writes the value it has
            // and must report no change.
            if (input == u"name")
                return f.sheets.editInput(editing ? f.sheets.editingChannelName : f.sheets.newChannelName, QString());
            if (input == u"topic")
                return f.sheets.editInput(
                    editing ? f.sheets.editingChannelTopic : f.sheets.newChannelTopic, u"Launch plans"_qs);
            // Passing the opposite of the present value makes this a real change whatever the
            // sheet started with.
            if (input == u"private")
                return f.sheets.editInput(editing ? f.sheets.editingChannelIsPrivate : f.sheets.newChannelIsPrivate,
                    !(editing ? f.sheets.editingChannelIsPrivate : f.sheets.newChannelIsPrivate));
            if (input == u"teammate")
                return f.sheets.editInput(f.sheets.newDirectMessageParticipantID, teammate);
            // Only the member input gets this far. The teammate's id is new, so the toggle adds
            // it, and as the toggles report nothing the lambda answers true for them.
            if (editing)
                f.sheets.toggleEditingChannelMember(teammate);
            else
                f.sheets.toggleNewChannelMember(teammate);
            return true;
        };
        // The same value again (the name left empty) is no edit: the line stands.
        if (input == u"name") {
            QVERIFY(!edit());
            QVERIFY(error.has_value());
            // A real change of the same field, from empty to "x", which has to take the line away.
            QVERIFY(f.sheets.editInput(editing ? f.sheets.editingChannelName : f.sheets.newChannelName, u"x"_qs));
        } else {
            QVERIFY(edit());
        }
        QCOMPARE(error, std::nullopt);
    }

    // Both rows use a channel with three participants, the signed-in user among them. The private
    // one starts with the other two picked, while the public one starts with none, its
    // participants notwithstanding.
    void editSheetPrefills_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<int>("picked");
        QTest::newRow("public channel starts with nobody picked") << false << 0;
        QTest::newRow("private channel starts with everyone but me") << true << 2;
    }

    void editSheetPrefills()
    {
        QFETCH(bool, isPrivate);
        QFETCH(int, picked);
        SheetsFixture f;
        const Conversation c
            = f.channel(u"ops"_qs, isPrivate, { *f.host.userID, QUuid::createUuid(), QUuid::createUuid() });
        f.engine->upsertConversationLocally(c, true);
        // The sheet is opened below without an id, so it takes the channel from this selection.
        f.host.selectedConversation = c.id();
        QVERIFY(f.sheets.canEditSelectedChannel());
        f.sheets.presentEditChannelComposer();
        // A sheet's id depends on its channel, so this proves which channel is being edited and
        // not only the kind of sheet.
        QCOMPARE(f.sheets.presentedChatComposerSheet->id(), ChatComposerSheet::editChannel(c.id()).id());
        QCOMPARE(f.sheets.editingChannelName, u"ops"_qs);
        QCOMPARE(f.sheets.editingChannelSelectedMemberIDs.size(), picked);
        QVERIFY(!f.sheets.editingChannelSelectedMemberIDs.contains(*f.host.userID));

        // As with a new channel, the name is trimmed on the way out, and the request names the
        // channel to change.
        f.sheets.editingChannelName = u" ops-2 "_qs;
        f.sheets.updateChannel();
        settle();
        QCOMPARE(f.channels.requests.last().channelID, c.id());
        QCOMPARE(f.channels.requests.last().draft->name, u"ops-2"_qs);
    }

    // A direct message is turned away both as the selection and when its id is passed directly, so
    // the rule does not rest on the caller asking first.
    void directMessagesAreNeverEdited()
    {
        SheetsFixture f;
        const Conversation dm(QUuid::createUuid(), f.workspace, u"dm"_qs, QString(), ConversationKind::directMessage,
            true, {}, 0, at(50));
        f.engine->upsertConversationLocally(dm, true);
        f.host.selectedConversation = dm.id();
        QVERIFY(!f.sheets.canEditSelectedChannel());
        f.sheets.presentEditChannelComposer(dm.id());
        QCOMPARE(f.sheets.presentedChatComposerSheet, std::nullopt);
        f.host.selectedConversation.reset();
        QVERIFY(!f.sheets.canEditSelectedChannel());
    }

    // For someone who may not manage channels the shortcut does nothing at all. For a manager it
    // opens the form and wipes a half-typed name left from before.
    void membersCannotUseTheShortcutAndAdminsGetAFreshForm()
    {
        SheetsFixture f;
        f.view.manager = false;
        f.sheets.triggerNewChannelShortcut();
        QCOMPARE(f.sheets.presentedChatComposerSheet, std::nullopt);
        f.view.manager = true;
        f.sheets.newChannelName = u"half"_qs;
        f.sheets.triggerNewChannelShortcut();
        QCOMPARE(f.sheets.presentedChatComposerSheet->kind(), ChatComposerSheet::Kind::newChannel);
        QCOMPARE(f.sheets.newChannelName, QString());
    }

    void directMessageSendsOneTeammate()
    {
        SheetsFixture f;
        f.sheets.presentNewDirectMessageComposer();
        // With no teammate picked the sheet refuses and sets its line; the same call goes through
        // once one is set.
        f.sheets.openDirectMessage();
        QCOMPARE(f.sheets.directMessageErrorMessage, u"Select a teammate to continue."_qs);
        const QUuid teammate = QUuid::createUuid();
        f.sheets.newDirectMessageParticipantID = teammate;
        f.sheets.openDirectMessage();
        settle();
        // Only the teammate is sent: the signed-in user is not among the participants of the
        // request.
        QCOMPARE(f.channels.requests.last().participantIDs, QList<QUuid> { teammate });
        // Dismissed while the request runs: the late success still lists and selects it.
        f.sheets.dismissChatComposer();
        // Dismissing lowers the flag at once, without waiting for the answer, so a sheet opened
        // again is not held up by the old request.
        QVERIFY(!f.sheets.isOpeningDirectMessage);
        const Conversation dm(QUuid::createUuid(), f.workspace, u"dm"_qs, QString(), ConversationKind::directMessage,
            true, { teammate }, 0, at(50));
        // Unlike an answer for another workspace, this one is still welcome: closing the sheet
        // does not withdraw the request.
        f.channels.answers.open(dm);
        settle();
        QCOMPARE(f.host.selectedConversation, dm.id());
        QVERIFY(f.engine->conversations()->find(dm.id()));
    }
};

KAVLO_TEST(ChatSheetsTest)

} // namespace ChatSheetsSuite
#include "ChatSheetsTest.moc"
