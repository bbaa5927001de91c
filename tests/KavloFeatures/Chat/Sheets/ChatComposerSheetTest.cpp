// The channel and direct-message sheets over the model's sheet state.

#include "KavloFeatures/Chat/Sheets/ChatComposerSheetModel.h"
#include "KavloFeatures/Chat/View/ChatScreenState.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"
#include "tests/KavloFeatures/Chat/View/ChatViewFixture.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"

#include <QTest>

#include <algorithm>

namespace ChatComposerSheetSuite {

using namespace kavlo;
using namespace kavlo::sheettest;

namespace {

// The sheet as the window's modal popup shows it: centred over the scene background.
const QByteArray hostQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets
Item {
    id: host
    required property var context
    required property var candidates
    property string kind: "newChannel"
    KavloSceneBackgroundView { anchors.fill: parent }
    Rectangle { anchors.fill: parent; color: KavloTheme.backdropScrim }
    ChatComposerSheetModel { id: composer; objectName: "composer"; context: host.context }
    Loader {
        objectName: "sheetLoader"
        anchors.centerIn: parent
        focus: true
        sourceComponent: host.kind === "newDirectMessage" ? dm : channel
        onLoaded: item.forceActiveFocus()
    }
    Component {
        id: channel
        ChannelSheetForm {
            sheet: composer
            candidates: host.candidates
            title: host.kind === "editChannel" ? "Edit channel" : "New channel"
            submitTitle: host.kind === "editChannel" ? "Save" : "Create"
            workspaceName: "Acme"
            maximumHeight: host.height - 40
        }
    }
    Component {
        id: dm
        NewDirectMessageSheet {
            sheet: composer
            candidates: host.candidates
            workspaceName: "Acme"
            maximumHeight: host.height - 40
        }
    }
}
)";

// Holds one sheet scene and the state behind it. Members are built in declaration order: sheets
// needs the screen, and the context takes the address of sheets. They are torn down in reverse, so
// the window and its QML objects go before the context those objects point at. Keep the order when
// adding members.
struct SheetsFixture : test::chat::ChatViewFixture {
    ChatScreenState screen { *engine, view, clock };
    ChatSheets sheets { *engine, view, screen };
    test::chat::RecordingChatContext context { ChatScreenParts { .engine = engine.get(), .sheets = &sheets } };
    SheetWindow window;
    // Null until open() has loaded the scene. The object is declared in hostQml and found by its
    // object name, so it lives and dies with the scene, and the fixture must not delete it.
    ChatComposerSheetModel *composer = nullptr;

    // Builds the rows as maps with the keys id, displayName and roleTitle, and records each id, so
    // that ids[i] belongs to row i. Names count from one: candidates(3) gives "Teammate 1" to
    // "Teammate 3". The ids are appended without clearing, so the match between index and row
    // holds for one call per fixture.
    QVariantList candidates(int count)
    {
        QVariantList list;
        for (int i = 0; i < count; ++i) {
            // Only the first candidate takes firstName and firstRole, and an empty value falls
            // back to the default. Both are read here, so a test has to set them before open().
            const UserProfile profile(QUuid::createUuid(),
                i == 0 && !firstName.isEmpty() ? firstName : QStringLiteral("Teammate %1").arg(i + 1),
                QStringLiteral("mate%1").arg(i + 1), QString(),
                i == 0 && !firstRole.isEmpty() ? firstRole : QStringLiteral("Designer"), QString(), QString(), true);
            ids.append(profile.id());
            // The id is passed as text without braces, the same form the tests hand to
            // chooseDirectMessageParticipant().
            list.append(QVariantMap { { QStringLiteral("id"), profile.id().toString(QUuid::WithoutBraces) },
                { QStringLiteral("displayName"), profile.displayName },
                { QStringLiteral("roleTitle"), profile.roleTitle } });
        }
        return list;
    }

    // Loads hostQml with its two required properties and the kind, then looks up the composer. Any
    // kind other than "newDirectMessage" gets the channel form, and "editChannel" only changes
    // that form's title and button text. The tests present a composer on sheets before calling
    // this. It returns false when the load fails or the composer is not found, so callers wrap it
    // in QVERIFY.
    bool open(const QString &kind, int candidateCount)
    {
        if (!window.load(hostQml,
                { { QStringLiteral("context"), QVariant::fromValue<QObject *>(&context) },
                    { QStringLiteral("candidates"), candidates(candidateCount) }, { QStringLiteral("kind"), kind } }))
            return false;
        composer = window.rootItem()->findChild<ChatComposerSheetModel *>(QStringLiteral("composer"));
        return composer != nullptr;
    }

    // Types into a named field. The name belongs to the outer control, while the keys must go to
    // the "fieldInput" item inside it, which is why focus is forced there first. QVERIFY returns
    // from this helper only: a missing input marks the test as failed, but the caller runs on.
    void type(const QString &fieldName, const QString &text)
    {
        QQuickItem *input = findItem(window.item(fieldName), QStringLiteral("fieldInput"));
        QVERIFY(input);
        input->forceActiveFocus();
        typeText(&window.window, text);
        // Lets queued work finish, so callers can read the sheet state straight after typing.
        test::runPendingTurns();
    }

    // In row order, filled by candidates() through open(), so it is empty before open().
    QList<QUuid> ids;
    //! The first candidate's name and role, when a test sets them.
    QString firstName;
    QString firstRole;
};

} // namespace

// Each test builds its own fixture, presents a composer on sheets, seeds any state it needs, opens
// the window and then drives the form by keys and clicks. Results are read back from sheets or
// from properties of the QML items, found by object name. No state passes from one test to the
// next.
class ChatComposerSheetTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test and each data row, and a failOnWarning() pattern lasts
    // for one test only, so it has to be set here again. A matching QML warning then fails the
    // test that caused it.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    // Walks the form from an empty name to a sent request: the name enables the button, the switch
    // reveals the members, a click toggles a member, and Return submits.
    void theNewChannelSheetWritesTheModelAndSubmitsByItsRule()
    {
        SheetsFixture f;
        f.sheets.presentNewChannelComposer();
        QVERIFY(f.open(QStringLiteral("newChannel"), 3));
        QQuickItem *submit = f.window.item(QStringLiteral("submitButton"));
        // No name has been typed yet, so the rule is false.
        QVERIFY(!submit->property("isEnabled").toBool());
        // Return does nothing while the rule is false.
        f.window.key(Qt::Key_Return);
        QVERIFY(f.channels.requests.isEmpty());

        f.type(QStringLiteral("channelNameField"), QStringLiteral("design"));
        QCOMPARE(f.sheets.newChannelName, QStringLiteral("design"));
        QVERIFY(submit->property("isEnabled").toBool());

        // A public channel offers no member choice, so the section has to stay hidden until the
        // switch is turned on.
        QVERIFY(!isShown(f.window.item(QStringLiteral("channelMembers"))));
        f.window.click(QStringLiteral("privateChannelSwitch"));
        QVERIFY(f.sheets.newChannelIsPrivate);
        QVERIFY(isShown(f.window.item(QStringLiteral("channelMembers"))));
        const QList<QQuickItem *> rows = findItems(f.window.rootItem(), QStringLiteral("channelMemberRow"));
        QCOMPARE(rows.size(), 3);
        // Row 1 carries ids[1], so the selection must hold exactly that id. The second click on
        // the same row takes it out again and leaves the set empty.
        f.window.click(rows[1]);
        QCOMPARE(f.sheets.newChannelSelectedMemberIDs, QSet<QUuid> { f.ids[1] });
        QCOMPARE(findItem(rows[1], QStringLiteral("memberMark"))->property("symbol").toString(),
            QStringLiteral("checkmark.circle.fill"));
        f.window.click(rows[1]);
        QVERIFY(f.sheets.newChannelSelectedMemberIDs.isEmpty());

        // The empty text adds nothing to "design", so the rule still holds, while focus moves from
        // the clicked row back to the name field for the Return that follows.
        f.type(QStringLiteral("channelNameField"), QString()); // keep focus in the form
        f.window.key(Qt::Key_Return);
        // The busy state is checked before settle(), while the creation is still under way. Only
        // after settle() is the request counted, and there must be exactly one.
        QVERIFY(f.sheets.isCreatingChannel);
        QVERIFY(submit->property("isLoading").toBool());
        test::settle();
        QCOMPARE(f.channels.requests.size(), 1);
    }

    void escapeDismissesTheSheet()
    {
        SheetsFixture f;
        f.sheets.presentNewChannelComposer();
        QVERIFY(f.open(QStringLiteral("newChannel"), 1));
        // Checked before the key press as well, so the false value afterwards is known to come
        // from Escape.
        QVERIFY(f.sheets.presentedChatComposerSheet);
        f.window.key(Qt::Key_Escape);
        QVERIFY(!f.sheets.presentedChatComposerSheet);
    }

    void manyMembersScrollAndTheButtonsStayInTheWindow()
    {
        SheetsFixture f;
        f.sheets.presentNewChannelComposer();
        // Set before loading, so the form comes up with its member section already open and 120
        // rows in it.
        f.sheets.newChannelIsPrivate = true;
        QVERIFY(f.open(QStringLiteral("newChannel"), 120));
        QQuickItem *submit = f.window.item(QStringLiteral("submitButton"));
        QVERIFY(isShown(submit));
        // Maps the button's lower edge to scene coordinates, where it can be compared with the
        // window height. The form may be at most 40 less than the host's height and is centred: in
        // a host 600 high it is at most 560, leaving 20 above and below.
        const QPointF bottom = submit->mapToScene(QPointF(0, submit->height()));
        QVERIFY2(bottom.y() <= f.window.window.height(), qPrintable(QString::number(bottom.y())));
    }

    // A direct message has a single participant, so choosing another teammate replaces the first
    // instead of adding to a set as the channel form does.
    void theDirectMessageSheetMarksOneTeammate()
    {
        SheetsFixture f;
        f.sheets.presentNewDirectMessageComposer();
        QVERIFY(f.open(QStringLiteral("newDirectMessage"), 3));
        QQuickItem *open = f.window.item(QStringLiteral("openButton"));
        QVERIFY(!open->property("isEnabled").toBool());
        const QList<QQuickItem *> rows = findItems(f.window.rootItem(), QStringLiteral("teammateRow"));
        QCOMPARE(rows.size(), 3);
        // Row 0 is picked and then row 2. The participant must end up as ids[2], and the mark of
        // row 0 must fall back to the plain circle.
        f.window.click(rows[0]);
        f.window.click(rows[2]);
        QCOMPARE(f.sheets.newDirectMessageParticipantID, f.ids[2]);
        QCOMPARE(
            findItem(rows[0], QStringLiteral("teammateMark"))->property("symbol").toString(), QStringLiteral("circle"));
        QVERIFY(open->property("isEnabled").toBool());
    }

    // With no candidates the sheet shows its placeholder, and the open button stays disabled
    // because nobody can be chosen.
    void noTeammates()
    {
        SheetsFixture f;
        f.sheets.presentNewDirectMessageComposer();
        QVERIFY(f.open(QStringLiteral("newDirectMessage"), 0));
        QVERIFY(isShown(f.window.item(QStringLiteral("noTeammates"))));
        QVERIFY(!f.window.item(QStringLiteral("openButton"))->property("isEnabled").toBool());
    }

    // A list that runs past the sheet's height shows its scroll bar, and its rows keep clear of it;
    // a short list shows none.
    void longListsShowTheirScrollBar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("candidates");
        QTest::addColumn<bool>("scrolls");

        // 120 rows are far more than the sheet can hold and 3 fit without scrolling, so both
        // outcomes are covered for both sheets.
        QTest::newRow("channel members, many") << QStringLiteral("newChannel") << 120 << true;
        QTest::newRow("channel members, few") << QStringLiteral("newChannel") << 3 << false;
        QTest::newRow("teammates, many") << QStringLiteral("newDirectMessage") << 120 << true;
        QTest::newRow("teammates, few") << QStringLiteral("newDirectMessage") << 3 << false;
    }
    void longListsShowTheirScrollBar()
    {
        QFETCH(QString, kind);
        QFETCH(int, candidates);
        QFETCH(bool, scrolls);

        SheetsFixture f;
        const bool channel = kind == QStringLiteral("newChannel");
        if (channel) {
            f.sheets.presentNewChannelComposer();
            // The member list is shown only for a private channel, so without this neither the
            // list nor its bar could be measured.
            f.sheets.newChannelIsPrivate = true;
        } else {
            f.sheets.presentNewDirectMessageComposer();
        }
        QVERIFY(f.open(kind, candidates));
        QQuickItem *list
            = f.window.item(channel ? QStringLiteral("channelMemberList") : QStringLiteral("teammateList"));
        QQuickItem *bar
            = f.window.item(channel ? QStringLiteral("channelMemberScrollBar") : QStringLiteral("teammateScrollBar"));
        QVERIFY(list && bar);
        QCOMPARE(isShown(bar), scrolls);
        const QList<QQuickItem *> rows
            = findItems(list, channel ? QStringLiteral("channelMemberRow") : QStringLiteral("teammateRow"));
        QVERIFY(!rows.isEmpty());
        // Rows and bar may have different parents, so both are mapped to scene coordinates before
        // their x values are compared.
        const qreal barLeft = bar->mapToScene(QPointF(0, 0)).x();
        // The rows make room for the bar once the layout pass that showed it is over.
        const auto rowsClearOfTheBar = [&] {
            // Takes the right edge of every row, the point at its full width, and requires it to
            // lie at or left of the bar's left edge.
            return std::all_of(rows.begin(), rows.end(),
                [&](QQuickItem *row) { return row->mapToScene(QPointF(row->width(), 0)).x() <= barLeft; });
        };
        // Polls instead of checking once, since the rows may shrink a pass later than the bar
        // appears. A short list has no visible bar to keep clear of, so the check is skipped.
        if (scrolls)
            QTRY_VERIFY(rowsClearOfTheBar());
    }

    // A teammate with a long name (and role) is read whole in either sheet: the texts wrap inside
    // the row, which grows to hold them, instead of running past its edge or under the next row.
    void longNamesWrapInsideTheirRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("row");
        // Object names of the texts to measure inside the row. The channel row is checked for its
        // name only, the teammate row for name and role.
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("channel member") << QStringLiteral("newChannel") << QStringLiteral("channelMemberRow")
                                        << QStringList { QStringLiteral("memberName") };
        QTest::newRow("teammate") << QStringLiteral("newDirectMessage") << QStringLiteral("teammateRow")
                                  << QStringList { QStringLiteral("teammateName"), QStringLiteral("teammateRole") };
    }
    void longNamesWrapInsideTheirRows()
    {
        QFETCH(QString, kind);
        QFETCH(QString, row);
        QFETCH(QStringList, texts);

        SheetsFixture f;
        // Only the first of the three candidates gets the long texts. The second stays short and
        // serves as the neighbour that the grown first row must not cover.
        f.firstName = QStringLiteral("Maximiliana Alexandrovna Wolkenstein-Hohenberg von der Oberen Mühle");
        f.firstRole = QStringLiteral("Principal design systems engineer for accessibility and internationalisation");
        if (kind == QStringLiteral("newChannel")) {
            f.sheets.presentNewChannelComposer();
            f.sheets.newChannelIsPrivate = true;
        } else {
            f.sheets.presentNewDirectMessageComposer();
        }
        QVERIFY(f.open(kind, 3));
        // Sizes are final only after a layout pass, so a frame is awaited before any geometry is
        // read.
        QVERIFY(test::waitForFrame(&f.window.window));
        const QList<QQuickItem *> rows = findItems(f.window.rootItem(), row);
        QCOMPARE(rows.size(), 3);
        const QRectF first = rows[0]->mapRectToScene(QRectF(0, 0, rows[0]->width(), rows[0]->height()));
        const QRectF second = rows[1]->mapRectToScene(QRectF(0, 0, rows[1]->width(), rows[1]->height()));
        // Touching rows are fine: a first row ending at y 80 and a second starting at 80 pass.
        QVERIFY2(first.bottom() <= second.top(), "the first row runs under the next");
        for (const QString &name : texts) {
            QQuickItem *text = findItem(rows[0], name);
            QVERIFY2(text, qPrintable(name));
            const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            QVERIFY2(first.contains(area), qPrintable(name + QStringLiteral(" runs outside its row")));
            // Being inside the row is not enough, since a text cut short would be too. More than
            // one line shows that it wrapped, and a false "truncated" shows that nothing was left
            // out. The content may exceed the item by half a unit for rounding: 200.5 passes at
            // width 200.
            QVERIFY2(text->property("lineCount").toInt() > 1, qPrintable(name));
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(name));
            QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5, qPrintable(name));
        }
        // The data tag becomes part of the picture's name, with dashes for spaces: "channel
        // member" gives "sheet-long-names-channel-member".
        f.window.grab(
            QStringLiteral("sheet-long-names-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // Tab meets the sheet's buttons as the row draws them: Cancel on the left, then the primary button.
    void tabReachesCancelThenThePrimaryButtonAsDrawn_data()
    {
        QTest::addColumn<QString>("kind");
        // The control that holds focus before the first Tab, which must be the one directly ahead
        // of Cancel in the tab order.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("primary");

        QTest::newRow("direct message") << QStringLiteral("newDirectMessage") << QStringLiteral("teammateRow")
                                        << QStringLiteral("openButton");
        QTest::newRow("new channel") << QStringLiteral("newChannel") << QStringLiteral("privateChannelSwitch")
                                     << QStringLiteral("submitButton");
    }
    void tabReachesCancelThenThePrimaryButtonAsDrawn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, from);
        QFETCH(QString, primary);

        SheetsFixture f;
        if (kind == QStringLiteral("newChannel")) {
            f.sheets.presentNewChannelComposer();
            // A name makes the primary button enabled, which is verified before tabbing. The
            // channel stays public, so no member rows come between the switch and Cancel.
            f.sheets.newChannelName = QStringLiteral("design");
        } else {
            f.sheets.presentNewDirectMessageComposer();
        }
        QVERIFY(f.open(kind, 1));
        // Has to follow open(), which both finds the composer and fills ids. The choice enables
        // the primary button, as the name does for a channel.
        if (kind == QStringLiteral("newDirectMessage"))
            f.composer->chooseDirectMessageParticipant(f.ids[0].toString(QUuid::WithoutBraces));
        test::runPendingTurns();
        QQuickItem *cancel = f.window.item(QStringLiteral("cancelButton"));
        QQuickItem *submit = f.window.item(primary);
        QVERIFY(submit->property("isEnabled").toBool());
        // Shown in the usual order: Cancel on the left.
        QVERIFY(cancel->mapToScene(QPointF(0, 0)).x() < submit->mapToScene(QPointF(0, 0)).x());

        // Starts from a known control, so exactly one Tab must reach Cancel and one more the
        // primary button.
        f.window.item(from)->forceActiveFocus(Qt::TabFocusReason);
        f.window.key(Qt::Key_Tab);
        QCOMPARE(f.window.window.activeFocusItem(), cancel);
        f.window.key(Qt::Key_Tab);
        QCOMPARE(f.window.window.activeFocusItem(), submit);
    }

    // Each picture has its own block, so one fixture and its window are gone before the next is
    // built.
    void screenshots()
    {
        {
            SheetsFixture f;
            f.sheets.presentNewChannelComposer();
            f.sheets.newChannelName = QStringLiteral("launch-room");
            f.sheets.newChannelTopic = QStringLiteral("Everything about Friday's launch");
            f.sheets.newChannelIsPrivate = true;
            QVERIFY(f.open(QStringLiteral("newChannel"), 4));
            // The member can be toggled only after open(), because ids is empty until then. The
            // signal is then emitted by hand, ahead of the grab.
            f.sheets.toggleNewChannelMember(f.ids[0]);
            emit f.sheets.changed();
            f.window.grab(QStringLiteral("sheet-new-channel"));
        }
        {
            SheetsFixture f;
            // Edits the fixture's general channel. The error text is put in place before loading,
            // so the picture shows the form together with its message.
            f.sheets.presentEditChannelComposer(f.general.id());
            f.sheets.updateChannelErrorMessage = QStringLiteral("A channel with this name already exists.");
            QVERIFY(f.open(QStringLiteral("editChannel"), 2));
            f.window.grab(QStringLiteral("sheet-edit-channel"));
        }
        {
            SheetsFixture f;
            f.sheets.presentNewDirectMessageComposer();
            QVERIFY(f.open(QStringLiteral("newDirectMessage"), 3));
            f.composer->chooseDirectMessageParticipant(f.ids[1].toString(QUuid::WithoutBraces));
            f.window.grab(QStringLiteral("sheet-direct-message"));
        }
    }
};

KAVLO_TEST(ChatComposerSheetTest)

} // namespace ChatComposerSheetSuite
#include "ChatComposerSheetTest.moc"
