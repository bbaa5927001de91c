/*
 * Exercises the settings page, the profile gate and the onboarding preview, partly through
 * SettingsScreenModel alone and partly through QML shown in a window. SettingsFixture prepares the
 * app model and gives its settings context to a screen model; a ScreenWindow then loads one of the
 * three QML texts with that screen model, and items are found by object name. Input goes in
 * through actions, text properties, mouse clicks or keys. Results are read back from the app
 * model, from the maps of the screen model, or from the items' properties and positions.
 */
#include "KavloCore/Domain/WorkspaceSetupDraft.h"
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"
#include "KavloFeatures/Administration/Model/WorkspaceAdministration.h"
#include "KavloFeatures/Chat/Model/ConversationListModel.h"
#include "KavloFeatures/Settings/Screen/KavloSettingsScreen.h"
#include "KavloFeatures/Settings/Screen/SettingsScreenModel.h"
#include "KavloFeatures/Tasks/Model/TasksController.h"
#include "tests/KavloFeatures/Support/ModelHarness.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/KavloTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace SettingsScreenSuite {

using namespace kavlo;
using namespace kavlo::test;
using namespace kavlo::testing;
using namespace Qt::StringLiterals;

namespace {

// The three QML texts share this shape: a required property called model, handed on to the view.
// ScreenWindow can therefore load them alike, and the Tab test can take them as a data column.
// Being required, the property has to be given when the root is created.
const QByteArray settingsScreen = R"(
import QtQuick
import Kavlo.Settings
SettingsView {
    required property SettingsScreenModel model
    screenModel: model
}
)";

const QByteArray profileGateQml = R"(
import QtQuick
import Kavlo.Settings
ProfileCompletionGateView {
    required property SettingsScreenModel model
    screenModel: model
}
)";

const QByteArray onboarding = R"(
import QtQuick
import Kavlo.Settings
OnboardingPreviewView {
    required property SettingsScreenModel model
    screenModel: model
}
)";

// The names of the items that hold `item`, itself first.
QStringList namesAround(const QQuickItem *item)
{
    QStringList names;
    // Follows the visual parents upwards. The keys may be held by an unnamed item inside a
    // control, and the chain still yields the name of the control around it.
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            names.append(item->objectName());
    }
    return names;
}

// The preview model, signed in as the demo member with Kavlo Studio open.
struct SettingsFixture {
    // The harness is made and bootstrapped first, because the context handed to the screen model
    // is asked from the harness's app model.
    SettingsFixture()
    {
        harness.make();
        harness.bootstrap();
        state = std::make_unique<SettingsScreenModel>();
        state->setContext(harness.model->settingsScreenContext());
    }
    // Declared before the screen model and so destroyed after it: the context the screen model was
    // given comes from this harness.
    ModelHarness harness;
    std::unique_ptr<SettingsScreenModel> state;
};

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new engine for each test keeps loaded components and QML state from carrying over. It
        // is prepared for the settings screen before a test loads QML with it.
        engine = std::make_unique<QQmlEngine>();
        initializeKavloSettingsScreen(*engine);
        FilePickerSeam::setFake({});
    }
    void cleanup()
    {
        engine.reset();
        // A fake may capture a test's locals by reference, as the photo test does. Left in place,
        // it would refer to variables that are gone.
        FilePickerSeam::setFake({});
    }

    void previewModeHidesAccountActionsAndThePushSwitch()
    {
        SettingsFixture fixture;
        QCOMPARE(fixture.harness.model->appPhase(), KavloAppPhase::ready);
        const QVariantMap profile = fixture.state->profile();
        QCOMPARE(profile[u"canSignOut"_s].toBool(), false);
        QCOMPARE(profile[u"canSwitchToPreviewFallback"_s].toBool(), false);
        QCOMPARE(profile[u"canSave"_s].toBool(), false); // the drafts equal the saved profile
        const QVariantMap push = fixture.state->notifications();
        QCOMPARE(push[u"helpText"_s].toString(),
            u"Preview Data cannot register this computer for production push notifications."_s);
        // The page shows the switch as off although the app model's setting is on, as the last
        // check shows: in preview the displayed value is not simply the stored one.
        QCOMPARE(push[u"isOn"_s].toBool(), false);
        fixture.state->setPushNotificationsEnabled(false); // ignored: the switch cannot be used
        QCOMPARE(fixture.harness.model->pushNotificationsEnabled(), true);
    }

    // Without a model the page has nothing to show and its controls do nothing; given one, each of
    // its values is announced on its own, so an edit of the profile wakes only what reads the profile.
    void theScreenModelFollowsItsModelAndAnnouncesEachValueOnItsOwn()
    {
        SettingsScreenModel unset;
        QVERIFY(!unset.isReady());
        QVERIFY(unset.profile().isEmpty());
        QVERIFY(unset.workspace().isEmpty());
        QCOMPARE(unset.presentedSheet(), QString());
        unset.setPresentedSheet(u"onboardingPreview"_s);
        QCOMPARE(unset.presentedSheet(), QString());
        // These two have no result to compare. They are called to show that they return quietly
        // while no context is set.
        unset.saveProfile();
        unset.appeared();

        SettingsFixture fixture;
        // The spies are set up before the context is given, so that they count the notices which
        // setContext itself sends.
        QSignalSpy ready(&unset, &SettingsScreenModel::contextChanged);
        QSignalSpy sheet(&unset, &SettingsScreenModel::presentedSheetChanged);
        fixture.state->setPresentedSheet(u"onboardingPreview"_s);
        unset.setContext(fixture.harness.model->settingsScreenContext());
        QVERIFY(unset.isReady());
        QCOMPARE(ready.size(), 1);
        // The choice is the model's: a screen model given the model later reads it, and says so.
        QCOMPARE(unset.presentedSheet(), u"onboardingPreview"_s);
        QCOMPARE(sheet.size(), 1);
        // Both screen models now read the same context, so whole maps can be compared rather than
        // single values.
        QCOMPARE(unset.profile(), fixture.state->profile());
        QCOMPARE(unset.onboarding(), fixture.state->onboarding());

        QSignalSpy profile(fixture.state.get(), &SettingsScreenModel::profileChanged);
        QSignalSpy workspace(fixture.state.get(), &SettingsScreenModel::workspaceChanged);
        QSignalSpy notifications(fixture.state.get(), &SettingsScreenModel::notificationsChanged);
        QSignalSpy onboarding(fixture.state.get(), &SettingsScreenModel::onboardingChanged);
        fixture.state->updateRoleTitle(u"Cartographer"_s);
        QCOMPARE(profile.size(), 1);
        QCOMPARE(fixture.state->profile()[u"roleTitle"_s].toString(), u"Cartographer"_s);
        QCOMPARE(workspace.size(), 0);
        QCOMPARE(notifications.size(), 0);
        QCOMPARE(onboarding.size(), 0);

        unset.setContext(nullptr);
        QVERIFY(!unset.isReady());
        QVERIFY(unset.profile().isEmpty());
        QCOMPARE(unset.presentedSheet(), QString());
        // The first notice came with the context, when the choice appeared, and the second with
        // its removal. The choice itself stays with the app model, so the fixture's screen model
        // still reads it.
        QCOMPARE(sheet.size(), 2);
        QCOMPARE(fixture.state->presentedSheet(), u"onboardingPreview"_s);
    }

    void leavingDropsUnsavedEdits()
    {
        SettingsFixture fixture;
        fixture.state->appeared();
        // Read from the app model's draft form rather than the screen model, because the draft is
        // what has to be restored when the page goes away.
        const QString saved = fixture.harness.model->profileDraftForm()->profileDisplayName();
        fixture.state->updateDisplayName(u"Someone Else"_s);
        // Proves that the edit reached the draft. Without this, the final comparison would also
        // pass if the edit had been ignored.
        QCOMPARE(fixture.state->profile()[u"canCancel"_s].toBool(), true);
        fixture.state->disappeared();
        QCOMPARE(fixture.harness.model->profileDraftForm()->profileDisplayName(), saved);
    }

    // The page follows its parts on their own notices, with no word from the model: a channel gone
    // from the list, a smaller member directory and no projects show at once.
    void thePageFollowsItsParts()
    {
        SettingsFixture fixture;
        const SettingsScreenParts &parts = fixture.harness.model->settingsScreenContext()->parts();
        const QVariantMap before = fixture.state->onboarding();
        // With no project, or with a single member to begin with, the checks further down would
        // hold without the page having followed anything.
        QVERIFY(before[u"hasProject"_s].toBool());
        QVERIFY(before[u"memberCount"_s].toInt() > 1);
        const auto channel
            = std::find_if(parts.conversations->conversations().cbegin(), parts.conversations->conversations().cend(),
                [](const Conversation &conversation) { return conversation.kind == ConversationKind::channel; });
        QVERIFY(channel != parts.conversations->conversations().cend());

        // The iterator points into the list that remove changes, so the id is read here and the
        // iterator is not used again afterwards.
        parts.conversations->remove(channel->id());
        parts.conversations->publish();
        QCOMPARE(fixture.state->onboarding()[u"channelCount"_s].toInt(), before[u"channelCount"_s].toInt() - 1);
        // Copied by value, because the next call replaces the directory it is taken from.
        const UserProfile first = parts.administration->members().first();
        parts.administration->setMemberDirectory({}, { first });
        QCOMPARE(fixture.state->onboarding()[u"memberCount"_s].toInt(), 1);
        QCOMPARE(fixture.state->onboarding()[u"firstMembers"_s].toList().size(), 1);
        parts.tasks->installProjects({});
        QVERIFY(!fixture.state->onboarding()[u"hasProject"_s].toBool());
    }

    void aNewNameAndAPhotoFromThePickerAreSaved_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }

    void aNewNameAndAPhotoFromThePickerAreSaved()
    {
        QFETCH(QString, theme);
        SettingsFixture fixture;
        QTemporaryDir folder;
        const QString picture = folder.filePath(u"portrait.png"_s);
        QImage image(300, 500, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QVERIFY(image.save(picture));
        // The fake has to be in place before the button's action runs. It captures the path by
        // reference, and both live until the end of this test.
        FilePickerSeam::setFake([&](const FilePickRequest &) {
            return FilePickAnswer { { QUrl::fromLocalFile(picture) }, std::nullopt };
        });

        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 1100 }, theme);
        QVERIFY(screen.exposed);
        // The action is invoked directly, so the result does not depend on where the button stands
        // or on whether it is scrolled into view.
        QMetaObject::invokeMethod(screen.find(u"choosePhoto"_s), "action");
        QVERIFY(FilePickerSeam::fakeRequests().first().imagesOnly);
        // The import has already finished when the action returns: the draft holds the picture
        // with no turn run in between.
        QVERIFY(fixture.harness.model->profileDraftForm()->profileAvatarImageData().has_value());
        QCOMPARE(screen.find(u"avatarCaption"_s)->property("text").toString(), u"Ready to save with your profile."_s);
        // Setting the property goes through the field's own binding to the draft, so the next
        // check covers the page's wiring and not just the form.
        screen.find(u"settingsFullName"_s)->setProperty("text", u"Ada Lovelace"_s);
        QCOMPARE(fixture.harness.model->profileDraftForm()->profileDisplayName(), u"Ada Lovelace"_s);
        QVERIFY(fixture.state->profile()[u"canSave"_s].toBool());
        // The theme is part of the name, which keeps the light and the dark picture apart.
        screen.grab(u"settings-%1"_s.arg(theme));

        // Saving is not complete when the action returns. Turns are run, the harness clock is
        // moved on by a second, and turns are run again before the result is read.
        QMetaObject::invokeMethod(screen.find(u"saveProfile"_s), "action");
        runPendingTurns();
        fixture.harness.clock->advance(std::chrono::seconds(1));
        runPendingTurns();
        // The current user is checked, not the draft, which held the new name and picture before
        // the save.
        QCOMPARE(fixture.harness.model->currentUser()->displayName, u"Ada Lovelace"_s);
        QVERIFY(fixture.harness.model->currentUser()->avatarImageData.has_value());
    }

    void aCancelledPhotoPickChangesNothing()
    {
        SettingsFixture fixture;
        FilePickerSeam::setFake([](const FilePickRequest &) { return FilePickAnswer::cancelled(); });
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 1100 }, u"light"_s);
        QVERIFY(screen.exposed);
        const auto before = fixture.harness.model->profileDraftForm()->profileAvatarImageData();
        QMetaObject::invokeMethod(screen.find(u"choosePhoto"_s), "action");
        QCOMPARE(fixture.harness.model->profileDraftForm()->profileAvatarImageData(), before);
        // A cancelled pick is no error, so besides the unchanged picture there must be no message
        // either.
        QVERIFY(!fixture.harness.model->profileDraftForm()->profileSaveErrorMessage());
    }

    // A trailing control keeps a spacer of at least 12 from its texts, with the row's spacing of 12
    // on either side of it: the switches beside their explanations, the photo buttons beside the
    // picture's caption.
    void trailingControlsStandClearOfTheirTexts()
    {
        SettingsFixture fixture;
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 1100 }, u"light"_s);
        QVERIFY(screen.exposed);
        // Scene coordinates are needed because the compared items can have different parents,
        // which makes their own x values incomparable.
        const auto rightOf = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
        const auto leftOf = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).x(); };
        for (const QString &name : { u"switchCompactsidebar"_s, u"switchPushnotifications"_s }) {
            auto *toggle = screen.find(name);
            QVERIFY2(toggle, qPrintable(name));
            // Both switch rows use the same object names for their texts, so the lookup has to
            // start from the row of the switch in question.
            QQuickItem *row = toggle->parentItem();
            for (const QString &text : { u"toggleRowTitle"_s, u"toggleRowSubtitle"_s }) {
                auto *label = qobject_cast<QQuickItem *>(ScreenWindow::findIn(row, text));
                QVERIFY2(label, qPrintable(text));
                // 36 is the row's spacing, the spacer and the spacing again, 12 each; the 0.5
                // allows for fractional positions. A text that ends at x 400 needs its switch at
                // 435.5 or further right.
                QVERIFY2(rightOf(label) + 36 <= leftOf(toggle) + 0.5, qPrintable(name + u", "_s + text));
            }
        }
        QVERIFY2(rightOf(screen.find(u"avatarCaption"_s)) + 36 <= leftOf(screen.find(u"choosePhoto"_s)) + 0.5,
            "the photo's caption runs up to its buttons");
    }

    // The switch shows the model's value after every flip, however many: the second flip used to
    // leave it showing the opposite of the sidebar.
    void theCompactSidebarSwitchFollowsEveryFlip()
    {
        SettingsFixture fixture;
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 1100 }, u"light"_s);
        QVERIFY(screen.exposed);
        auto *toggle = screen.find(u"switchCompactsidebar"_s);
        QVERIFY(toggle);
        const bool initial = fixture.harness.model->compactSidebarEnabled();
        QCOMPARE(toggle->property("checked").toBool(), initial);
        for (int flip = 1; flip <= 4; ++flip) {
            // A real click on the centre lets the control go through its own click handling, which
            // setting the property from here would bypass.
            QTest::mouseClick(&screen.window, Qt::LeftButton, {},
                toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
            // Odd flips give the opposite of the start and even ones the start itself: from off,
            // the four flips go on, off, on, off.
            const bool expected = flip % 2 ? !initial : initial;
            QCOMPARE(fixture.harness.model->compactSidebarEnabled(), expected);
            // The app model has changed by the time the click returns and is compared at once. The
            // switch is given time to catch up.
            QTRY_COMPARE(toggle->property("checked").toBool(), expected);
        }
        // A change made elsewhere (the menu command) shows too.
        fixture.harness.model->setCompactSidebarEnabled(!initial);
        // Four flips have brought the model back to its start, so this is a real change, and one
        // in which no click takes part.
        QTRY_COMPARE(toggle->property("checked").toBool(), !initial);
    }

    void theSheetsAreThePagesChoice()
    {
        SettingsFixture fixture;
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 1100 }, u"light"_s);
        QVERIFY(screen.exposed);
        QMetaObject::invokeMethod(screen.find(u"workspaceAdmin"_s), "action");
        QCOMPARE(fixture.state->presentedSheet(), u"inviteManagement"_s);
        // The window's overlay reads the same choice through a screen model of its own, and closes it.
        SettingsScreenModel overlay;
        overlay.setContext(fixture.harness.model->settingsScreenContext());
        QCOMPARE(overlay.presentedSheet(), u"inviteManagement"_s);
        overlay.dismissSheet();
        QCOMPARE(fixture.state->presentedSheet(), QString());

        fixture.state->setPresentedSheet(u"onboardingPreview"_s);
        // Setting the choice on the screen model is enough to open the sheet; no button of the
        // page is involved.
        auto *sheet = screen.root->findChild<QObject *>(u"onboardingSheet"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        // The button is looked for from the sheet's content item, the root of what the sheet
        // shows, rather than from the page.
        auto *content = sheet->property("contentItem").value<QQuickItem *>();
        QObject *close = ScreenWindow::findIn(content, u"closeOnboarding"_s);
        QVERIFY(close);
        QMetaObject::invokeMethod(close, "action");
        // The choice is cleared at once, while the sheet may take a while to go; that is why its
        // visibility is polled and the choice is not.
        QCOMPARE(fixture.state->presentedSheet(), QString());
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }

    void cardColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // One sample width for each column count. The exact widths at which the count changes are
        // not pinned down.
        QTest::newRow("three") << 1180 << 3;
        QTest::newRow("two") << 800 << 2;
        QTest::newRow("one") << 560 << 1;
    }

    void cardColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        SettingsFixture fixture;
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { width, 900 }, u"light"_s);
        QVERIFY(screen.exposed);
        QCOMPARE(screen.find(u"settingsCards"_s)->property("columns").toInt(), columns);
        // The minimum height has to hold for the three column counts alike, not just where the
        // cards share a row.
        QVERIFY(screen.find(u"workspaceCard"_s)->height() >= 260);
    }

    // Tab goes round every control of the page, the gate and the onboarding preview: each stop shows
    // one focus ring, the one of the control holding the keys, within the window; the read-only
    // e-mail is one of the stops.
    void tabReachesEveryControlWithItsRing_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("stops");
        // The lists name stops that have to be reached, in no particular order; further stops on
        // the way are allowed. The low window gives the check on the ring's position something to
        // find where the page has to scroll.
        QTest::newRow("settings low window")
            << settingsScreen << QSize(1180, 760)
            << QStringList { u"choosePhoto"_s, u"settingsFullName"_s, u"settingsHandle"_s, u"readOnlyValue"_s,
                   u"workspaceAdmin"_s, u"switchCompactsidebar"_s };
        QTest::newRow("profile gate") << profileGateQml << QSize(1180, 900)
                                      << QStringList { u"readOnlyValue"_s, u"gateFullName"_s, u"gateHandle"_s };
        QTest::newRow("onboarding preview")
            << onboarding << QSize(1180, 760)
            << QStringList { u"useCurrentWorkspace"_s, u"closeOnboarding"_s, u"onboardingWorkspaceName"_s,
                   u"onboardingWorkspaceSlug"_s, u"createWorkspacePreview"_s };
    }
    void tabReachesEveryControlWithItsRing()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(QStringList, stops);
        SettingsFixture fixture;
        ScreenWindow screen(*engine, qml, fixture.state.get(), size, u"light"_s);
        QVERIFY(screen.exposed);
        // Key focus belongs to an active window, so the test waits for activation before it sends
        // the first Tab.
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));

        QStringList reached;
        QQuickItem *first = nullptr;
        // The round normally ends when the focus is back at its first stop. The limit of 60 keeps
        // a focus chain that does not close from running on, and the stops reached by then are
        // still checked.
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(&screen.window, Qt::Key_Tab);
            QQuickItem *focused = screen.window.activeFocusItem();
            QVERIFY(focused);
            // On the first press there is no first stop yet and the focused item is not null, so
            // the comparison cannot end the round early.
            if (focused == first)
                break;
            if (!first)
                first = focused;
            const QStringList names = namesAround(focused);
            // No ring would hide where the keys go, and two would leave it unclear. The count is
            // polled, as the old ring may take a moment to disappear.
            QTRY_COMPARE(ScreenWindow::shownRings(screen.root.get()).size(), 1);
            QQuickItem *ring = ScreenWindow::shownRings(screen.root.get()).first();
            auto *target = ring->property("target").value<QQuickItem *>();
            // A ring is drawn around a control, while the keys may be held by an item inside it.
            // The focused item therefore has to lie within the ring's target rather than be equal
            // to it.
            QVERIFY2(ScreenWindow::isWithin(focused, target), qPrintable(names.join(u'/')));
            // Scrolled into the window where the page scrolls.
            QTRY_VERIFY2(QRectF(QPointF(0, 0), QSizeF(size))
                             .contains(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()))),
                qPrintable(names.join(u'/')));
            // The names of the whole parent chain are kept, so a listed stop also counts when the
            // focus sat on something inside it.
            reached.append(names);
        }
        for (const QString &stop : stops)
            QVERIFY2(reached.contains(stop), qPrintable(stop));
    }

    // The sign-in e-mail cannot be changed, yet the keys select and copy it.
    void theKeysSelectAndCopyTheSignInEmail()
    {
        SettingsFixture fixture;
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 900 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        QQuickItem *value = screen.find(u"readOnlyValue"_s);
        const QString email = value->property("text").toString();
        QVERIFY(!email.isEmpty());
        // Tabs to the field as a user would, for at most 20 presses. The check after the loop
        // tells whether it was reached or the presses ran out.
        for (int press = 0; press < 20 && !value->hasActiveFocus(); ++press)
            QTest::keyClick(&screen.window, Qt::Key_Tab);
        QVERIFY(value->hasActiveFocus());
        QTest::keyClick(&screen.window, Qt::Key_X);
        QTest::keyClick(&screen.window, Qt::Key_Backspace);
        QCOMPARE(value->property("text").toString(), email);
        QTest::keyClick(&screen.window, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(value->property("selectedText").toString(), email);
        // Emptied first, so that an address found afterwards has to come from this copy and not
        // from an earlier one.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&screen.window, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), email);
    }

    // Space flips the switch holding the keys once; Return neither flips it (a second Return of a slip
    // would flip it back) nor saves the page's unsaved edit.
    void theKeysFlipASwitchOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("flips");
        QTest::newRow("space") << int(Qt::Key_Space) << true;
        QTest::newRow("return") << int(Qt::Key_Return) << false;
    }
    void theKeysFlipASwitchOnce()
    {
        QFETCH(int, key);
        QFETCH(bool, flips);
        SettingsFixture fixture;
        ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 900 }, u"light"_s);
        QVERIFY(screen.exposed);
        screen.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        // An unsaved edit, which the page's Return would save.
        fixture.state->updateRoleTitle(u"Cartographer"_s);
        // There has to be something to save; otherwise the checks at the end would say nothing
        // about Return.
        QVERIFY(fixture.state->profile()[u"canSave"_s].toBool());
        QQuickItem *toggle = screen.find(u"switchCompactsidebar"_s);
        for (int press = 0; press < 30 && !toggle->hasActiveFocus(); ++press)
            QTest::keyClick(&screen.window, Qt::Key_Tab);
        QVERIFY(toggle->hasActiveFocus());
        const bool initial = fixture.harness.model->compactSidebarEnabled();
        QTest::keyClick(&screen.window, Qt::Key(key));
        QCOMPARE(fixture.harness.model->compactSidebarEnabled(), flips ? !initial : initial);
        // The switch is checked along with the model, since a control that toggled by itself on
        // Return would show a value the model does not have.
        QTRY_COMPARE(toggle->property("checked").toBool(), flips ? !initial : initial);
        runPendingTurns();
        // A save set off by the key would show here, either as still running or, once done, by
        // canSave being false because the drafts would equal the saved profile.
        QVERIFY(!fixture.state->profile()[u"isSaving"_s].toBool());
        QVERIFY(fixture.state->profile()[u"canSave"_s].toBool());
    }

    // The onboarding step cards stand in one row where four fit, otherwise in one column.
    void onboardingStepCardsStandInARowOrAColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inARow");
        QTest::newRow("wide") << 1180 << true;
        QTest::newRow("narrow") << 760 << false;
    }
    void onboardingStepCardsStandInARowOrAColumn()
    {
        QFETCH(int, width);
        QFETCH(bool, inARow);
        SettingsFixture fixture;
        ScreenWindow screen(*engine, onboarding, fixture.state.get(), { width, 900 }, u"light"_s);
        QVERIFY(screen.exposed);
        QList<QQuickItem *> cards;
        // The four cards share one object name, so the tree is walked to gather them. They are
        // listed in the order of their parents' children, and the comparison of neighbours below
        // relies on that order being the one on screen.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == u"onboardingStepCard"_s)
                cards.append(item);
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(screen.root.get());
        QCOMPARE(cards.size(), 4);
        for (qsizetype index = 1; index < cards.size(); ++index) {
            // A height of 1 is enough, since tops and the left and right edges are what is
            // compared.
            const QRectF before = cards.at(index - 1)->mapRectToScene(QRectF(0, 0, cards.at(index - 1)->width(), 1));
            const QRectF card = cards.at(index)->mapRectToScene(QRectF(0, 0, cards.at(index)->width(), 1));
            if (inARow) {
                QCOMPARE(card.top(), before.top());
                // In a row the cards share their top edge and stand at least 16 apart. In a column
                // they share the left edge instead, and each lies lower than the one before.
                QVERIFY(card.left() >= before.right() + 16);
            } else {
                QCOMPARE(card.left(), before.left());
                QVERIFY(card.top() > before.top());
            }
            QVERIFY(cards.at(index)->height() >= 220);
        }
    }

    // Where no line limit is set, a long workspace name wraps rather than being cut: in the
    // workspace card, and in the onboarding preview's counter and first summary row.
    void longNamesWrapRatherThanBeingCut()
    {
        const QString name = u"Northwind Cartography and Expedition Planning Collective"_s;
        SettingsFixture fixture;
        // Created in the store and not through the app model, which is why the list has to be
        // loaded again before the switch to the new workspace.
        const Workspace created = fixture.harness.store->createWorkspace(WorkspaceSetupDraft(name, u"northwind"_s));
        // Loaded with the workspace list again, then opened.
        fixture.harness.bootstrap();
        fixture.harness.model->workspaceAdministration()->switchWorkspace(created.id());
        runPendingTurns();
        // Confirms the switch before a window is built; with the demo workspace still open, its
        // shorter name would be tested instead.
        QCOMPARE(fixture.state->onboarding()[u"workspaceName"_s].toString(), name);

        // Holds when the text is not cut, takes more than one line and lies inside the surface.
        // The line count matters: a name that fits on one line would meet the other two conditions
        // without having wrapped.
        const auto wrapsWithin = [](QQuickItem *text, QQuickItem *surface) {
            const QRectF drawn = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
            return !text->property("truncated").toBool() && text->property("lineCount").toInt() > 1
                && surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height())).contains(drawn);
        };
        {
            // The block ends this window before the onboarding one is opened on the same screen
            // model.
            ScreenWindow screen(*engine, settingsScreen, fixture.state.get(), { 1180, 1100 }, u"light"_s);
            QVERIFY(screen.exposed);
            QQuickItem *card = screen.find(u"workspaceCard"_s);
            QQuickItem *value = nullptr;
            const std::function<void(QQuickItem *)> find = [&](QQuickItem *item) {
                // The object name describes the kind of text and not which value it is, so the
                // text is compared too.
                if (item->objectName() == u"workspaceInfoValue"_s && item->property("text").toString() == name)
                    value = item;
                for (QQuickItem *child : item->childItems())
                    find(child);
            };
            find(card);
            QVERIFY(value);
            QTRY_VERIFY(wrapsWithin(value, card));
            screen.grab(u"settings-long-workspace-name"_s);
        }
        {
            ScreenWindow screen(*engine, onboarding, fixture.state.get(), { 1180, 900 }, u"light"_s);
            QVERIFY(screen.exposed);
            auto *title = screen.find(u"summaryRowTitle"_s);
            QVERIFY(title);
            // Makes sure that the row found is the one with the workspace name, on which the rest
            // of the block depends.
            QCOMPARE(title->property("text").toString(), name);
            // Longer still, as typed into the preview's own field.
            const QString typed = name + u" of the Northern Coast Survey Office"_s;
            screen.find(u"onboardingWorkspaceName"_s)->setProperty("text", typed);
            // The title follows the preview's own field, while the name of the open workspace
            // stays as it was.
            QCOMPARE(title->property("text").toString(), typed);
            // The detail cards stand side by side here, so the row is narrower than the name.
            QTRY_VERIFY(wrapsWithin(title, title->parentItem()->parentItem()));
            // It keeps a spacer of at least 16, with the row's spacing of 16 on either side of it,
            // before the trailing pill (its text stands 8 inside the pill).
            auto *trailing = qobject_cast<QQuickItem *>(
                ScreenWindow::findIn(title->parentItem()->parentItem(), u"summaryRowTrailing"_s));
            QVERIFY(trailing);
            // 48 is the row's spacing, the spacer and the spacing again, 16 each. The pill begins
            // 8 to the left of its text, hence the 8 taken off. A title that ends at x 500 needs
            // the trailing text at 555.5 or further right.
            QVERIFY(title->mapToScene(QPointF(title->width(), 0)).x() + 48
                <= trailing->mapToScene(QPointF(0, 0)).x() - 8 + 0.5);
            QQuickItem *pill = screen.find(u"onboardingWorkspacePill"_s);
            auto *pillValue = qobject_cast<QQuickItem *>(ScreenWindow::findIn(pill, u"onboardingPillValue"_s));
            QCOMPARE(pillValue->property("text").toString(), typed);
            // Unlike wrapsWithin, this asks for no second line: the counter passes as long as its
            // text is whole and lies inside the pill.
            QVERIFY(!pillValue->property("truncated").toBool());
            QVERIFY(pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()))
                        .contains(pillValue->mapRectToScene(QRectF(0, 0, pillValue->width(), pillValue->height()))));
            screen.grab(u"onboarding-long-workspace-name"_s);
        }
    }

    void profileGate_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }

    void profileGate()
    {
        QFETCH(QString, theme);
        SettingsFixture fixture;
        ScreenWindow screen(*engine, profileGateQml, fixture.state.get(), { 1180, 900 }, theme);
        QVERIFY(screen.exposed);
        // The card has to stop at 620 although the window offers 1180.
        QVERIFY(screen.find(u"profileGateCard"_s)->width() <= 620);
        // Preview mode: Continue alone.
        QVERIFY(!screen.find(u"gateSignOut"_s)->isVisible());
        QVERIFY(!screen.find(u"gatePreviewData"_s)->isVisible());
        // Emptied and then filled again, so that canSubmit is seen to follow the field both ways.
        // The handle is left as the demo member has it.
        screen.find(u"gateFullName"_s)->setProperty("text", QString());
        QCOMPARE(fixture.state->profile()[u"canSubmit"_s].toBool(), false);
        screen.find(u"gateFullName"_s)->setProperty("text", u"Mara Lind"_s);
        QVERIFY(fixture.state->profile()[u"canSubmit"_s].toBool());
        screen.grab(u"profile-gate-%1"_s.arg(theme));
    }

    void onboardingPreview_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }

    void onboardingPreview()
    {
        QFETCH(QString, theme);
        SettingsFixture fixture;
        ScreenWindow screen(*engine, onboarding, fixture.state.get(), { 1180, 900 }, theme);
        QVERIFY(screen.exposed);
        screen.find(u"onboardingWorkspaceSlug"_s)->setProperty("text", u"My Space"_s);
        QMetaObject::invokeMethod(screen.find(u"createWorkspacePreview"_s), "action");
        // The slug appears in the status just as it was entered, with its capitals and its space;
        // the preview does not turn it into another form.
        QVERIFY(screen.find(u"onboardingStatus"_s)->property("text").toString().endsWith(u" at /My Space."_s));
        screen.grab(u"onboarding-preview-%1"_s.arg(theme));
    }

private:
    // Held by pointer so that init can build it anew and cleanup can end it. The windows that use
    // it are locals of the tests and are gone before cleanup runs.
    std::unique_ptr<QQmlEngine> engine;
};

KAVLO_TEST(SettingsScreenTest)

} // namespace SettingsScreenSuite
#include "SettingsScreenTest.moc"
