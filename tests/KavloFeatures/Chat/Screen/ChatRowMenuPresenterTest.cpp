/*
 * Checks the context menu of a message row at three points: which entries it offers, how an
 * entry's kind is turned into a word and back, and which key presses open it. Entries are
 * flattened to one line of text each, so the list from chatRowMenuEntries and the QVariantList
 * from ChatScreenRules can be held against the same expected strings. Order, label and enabled
 * state therefore all count in a comparison. The key presses are put to ChatScreenRules directly,
 * with no window or event involved.
 */
#include "KavloFeatures/Chat/Screen/ChatRowMenuPresenter.h"

#include "KavloFeatures/Chat/Screen/ChatScreenRules.h"
#include "tests/support/KavloTest.h"

#include <QTest>

namespace ChatRowMenuPresenterSuite {

using namespace Qt::StringLiterals;

using namespace kavlo;

namespace {

// Spells the words out independently of chatRowMenuActionName, so the expected strings do not
// depend on the function that kindWords() tests. Everything but replyInThread takes the second
// word, so a further kind needs its own branch here.
QString kindWord(ChatRowMenuActionKind kind)
{
    return kind == ChatRowMenuActionKind::replyInThread ? u"replyInThread"_s : u"createTaskFromMessage"_s;
}

// "kind:label:on|off" per entry, in order.
QStringList describe(const QList<ChatRowMenuEntry> &entries)
{
    QStringList result;
    for (const ChatRowMenuEntry &entry : entries)
        result.append(kindWord(entry.kind) + u':' + entry.label + (entry.isEnabled ? u":on"_s : u":off"_s));
    return result;
}

// Overload for the form QML receives. A key absent from the map reads as an empty string or false,
// so a renamed "kind" or "label" leaves a blank in the text and the comparison fails.
QStringList describe(const QVariantList &entries)
{
    QStringList result;
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        result.append(entry.value(u"kind"_s).toString() + u':' + entry.value(u"label"_s).toString()
            + (entry.value(u"isEnabled"_s).toBool() ? u":on"_s : u":off"_s));
    }
    return result;
}

} // namespace

// Which entries a message row's right-click menu offers, for every combination of what it depends on,
// as the C++ rules give them and as QML receives them.
class ChatRowMenuPresenterTest : public QObject {
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<bool>("canThreadReply");
        QTest::addColumn<bool>("isOpenThread");
        QTest::addColumn<bool>("canCreateTask");
        QTest::addColumn<QStringList>("expected");

        // Replying and an already open thread share one kind and differ in label and enabled
        // state. The task entry keeps its label and only switches between on and off.
        const QString reply = u"replyInThread:Reply in thread:on"_s;
        const QString open = u"replyInThread:Thread open:off"_s;
        const QString task = u"createTaskFromMessage:Create task from message:on"_s;
        const QString noTask = u"createTaskFromMessage:Create task from message:off"_s;
        QTest::newRow("top-level message, tasks allowed") << true << false << true << QStringList { reply, task };
        QTest::newRow("top-level message, no tasks") << true << false << false << QStringList { reply, noTask };
        QTest::newRow("its thread is open, tasks allowed") << true << true << true << QStringList { open, task };
        // Both entries are off here yet still listed: a disabled entry stays in the menu.
        QTest::newRow("its thread is open, no tasks") << true << true << false << QStringList { open, noTask };
        // A reply, a row of the thread panel or of another conversation: no thread entry, even while
        // the thread panel shows the message.
        QTest::newRow("no replies here, tasks allowed") << false << false << true << QStringList { task };
        QTest::newRow("no replies here, no tasks") << false << false << false << QStringList { noTask };
        // isOpenThread has no effect once canThreadReply is false; the result equals the row with
        // both flags false and tasks allowed.
        QTest::newRow("no replies here, shown in the open thread") << false << true << true << QStringList { task };
        QTest::newRow("no replies here, open thread, no tasks") << false << true << false << QStringList { noTask };
    }

    void entries()
    {
        QFETCH(bool, canThreadReply);
        QFETCH(bool, isOpenThread);
        QFETCH(bool, canCreateTask);
        QFETCH(QStringList, expected);

        ChatRowMenuFacts facts;
        facts.canThreadReply = canThreadReply;
        facts.isOpenThread = isOpenThread;
        facts.canCreateTaskFromMessage = canCreateTask;
        QCOMPARE(describe(chatRowMenuEntries(facts)), expected);

        const ChatScreenRules rules;
        // The same three facts go in as separate arguments, and the outcome must match the C++
        // list above entry for entry.
        QCOMPARE(describe(rules.rowMenuEntries(canThreadReply, isOpenThread, canCreateTask)), expected);
    }

    // An entry's kind travels to QML and back as a word; only the words of known kinds read back.
    void kindWords_data()
    {
        // The kind column holds the enum value as an int, with -1 for a word that must not be
        // read.
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("kind");
        QTest::newRow("reply in thread") << u"replyInThread"_s << int(ChatRowMenuActionKind::replyInThread);
        QTest::newRow("create task") << u"createTaskFromMessage"_s << int(ChatRowMenuActionKind::createTaskFromMessage);
        QTest::newRow("empty") << QString() << -1;
        // Matching is case sensitive: one capital letter makes the word unknown.
        QTest::newRow("another case") << u"ReplyInThread"_s << -1;
        QTest::newRow("a kind this screen lacks") << u"pinMessage"_s << -1;
    }
    void kindWords()
    {
        QFETCH(QString, word);
        QFETCH(int, kind);
        const std::optional<ChatRowMenuActionKind> read = chatRowMenuActionKind(word);
        QCOMPARE(read ? int(*read) : -1, kind);
        // For a known word the way back is checked too, so reading and naming must stay inverse; a
        // rejected word has no kind to name.
        if (read)
            QCOMPARE(chatRowMenuActionName(*read), word);
    }

    void contextMenuKeys_data()
    {
        // Key and modifiers are stored as ints, the form in which opensContextMenu is called
        // below.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");

        QTest::newRow("the Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
        // The keypad flag says where a key sits and is not a held modifier, so Shift+F10 must
        // still match with it set.
        QTest::newRow("Shift+F10 on a keypad's flag")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier | Qt::KeypadModifier) << true;
        QTest::newRow("F10 alone: the menu bar's key") << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
        // Shift being among the modifiers is not enough: an added Ctrl makes it a different
        // shortcut.
        QTest::newRow("Ctrl+Shift+F10") << int(Qt::Key_F10) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        // The Menu key likewise stops opening the menu when Ctrl is held.
        QTest::newRow("Ctrl+Menu") << int(Qt::Key_Menu) << int(Qt::ControlModifier) << false;
        QTest::newRow("Shift+F9") << int(Qt::Key_F9) << int(Qt::ShiftModifier) << false;
    }
    void contextMenuKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        QCOMPARE(ChatScreenRules().opensContextMenu(key, modifiers), opens);
    }
};

KAVLO_TEST(ChatRowMenuPresenterTest)

} // namespace ChatRowMenuPresenterSuite
#include "ChatRowMenuPresenterTest.moc"
