// Assistive technology that turns on while the program runs: the texts made before it, on the page
// and inside a popup that has not opened yet, take their accessible role and name then.

#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QAccessible>
#include <QTest>

namespace AccessibilityActivationSuite {

using kavlo::test::QuickFixture;

namespace {

// Each property does its comparison inside QML and gives the test a plain bool, which follows
// later changes of the attached role and name through its binding.
const QByteArray page = R"(
import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
Item {
    width: 320; height: 200
    readonly property bool pageTextRead: pageText.Accessible.role === Accessible.StaticText
                                         && pageText.Accessible.name === "On the page"
    readonly property bool popupTextRead: popupText.Accessible.role === Accessible.StaticText
                                          && popupText.Accessible.name === "In a popup not opened yet"
    readonly property bool heldTextIgnored: heldText.Accessible.ignored
    KavloText { id: pageText; text: "On the page" }
    Popup {
        Column {
            KavloText { id: popupText; text: "In a popup not opened yet" }
            KavloText { id: heldText; text: "Read by its holder"; readByHolder: true }
        }
    }
}
)";

} // namespace

class AccessibilityActivationTest : public QObject {
    Q_OBJECT

private slots:
    // The active flag belongs to the whole process, and Qt Test runs this after a failed check
    // too, so the next test starts with it off.
    void cleanup() { QAccessible::setActive(false); }

    void textsMadeBeforeItAreExposedWhenItTurnsOn()
    {
        // Were accessibility already on, the texts would be made under it and the late switch
        // would go untested.
        QVERIFY(!QAccessible::isActive());
        QuickFixture fixture(page);
        QVERIFY(fixture.root);
        // Both must read false first, or the later true would not show that the switch caused it.
        QVERIFY(!fixture.root->property("pageTextRead").toBool());
        QVERIFY(!fixture.root->property("popupTextRead").toBool());

        // The checks below do not wait or spin the event loop, so the texts must update before
        // this call returns.
        QAccessible::setActive(true);
        QVERIFY(fixture.root->property("pageTextRead").toBool());
        QVERIFY(fixture.root->property("popupTextRead").toBool());
        QVERIFY(fixture.root->property("heldTextIgnored").toBool());
    }
};

KAVLO_TEST(AccessibilityActivationTest)

} // namespace AccessibilityActivationSuite
#include "AccessibilityActivationTest.moc"
