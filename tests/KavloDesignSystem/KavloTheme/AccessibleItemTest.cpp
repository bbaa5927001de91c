// What assistive technology reads of an item beyond Qt Quick's own reading: a password field named by
// its label and read as the bullets it draws, never the typed text; a command's key binding; a role that
// a control does not overwrite as a reader turns on; a scroll indicator left unread; a choice's selected
// state and each change of it in the form Qt's AT-SPI bridge passes on; a control that cannot act saying
// why; an open layer read as modal and what it covers out of reach. (An item that announces itself as it
// appears tells the platform's bridge, which only a real one has: the screen-reader walk checks the
// toast, WindowAccessibilityTest.)

#include "tests/KavloDesignSystem/Support/QuickFixture.h"
#include "tests/support/KavloTest.h"

#include <QAccessible>
#include <QTest>

namespace AccessibleItemSuite {

using kavlo::test::QuickFixture;

class AccessibleItemTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QAccessible::setActive(false); }

    // Any program on the accessibility bus may ask a field for its text: a password field gives the
    // bullets it draws, as many as were typed, whatever it is asked (all of it, a word, a character,
    // its value), and it is named by its label as any field is.
    void aPasswordFieldIsNamedAndGivesItsBulletsOnly()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 400; height: 120
    KavloTextField { objectName: "password"; width: 300; placeholder: "Password"; isSecure: true }
}
)");
        QVERIFY(fixture.exposed);
        // A screen reader turns accessibility on.
        QAccessible::setActive(true);
        auto *input = qobject_cast<QQuickItem *>(
            QuickFixture::findIn(fixture.find(QStringLiteral("password")), QStringLiteral("fieldInput")));
        QVERIFY(input);
        const QString typed = QStringLiteral("hunter2 secret");
        input->setProperty("text", typed);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(input);
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Password"));
        QVERIFY(element->state().passwordEdit);
        QAccessibleTextInterface *text = element->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), typed.size());
        const QString bullets = input->property("displayText").toString();
        QCOMPARE(bullets.size(), typed.size());
        QCOMPARE(text->text(0, text->characterCount()), bullets);
        QCOMPARE(element->text(QAccessible::Value), bullets);
        int start = 0;
        int end = 0;
        for (const QAccessible::TextBoundaryType boundary : { QAccessible::CharBoundary, QAccessible::WordBoundary,
                 QAccessible::LineBoundary, QAccessible::NoBoundary }) {
            for (const QString &part :
                { text->textAtOffset(8, boundary, &start, &end), text->textBeforeOffset(8, boundary, &start, &end),
                    text->textAfterOffset(1, boundary, &start, &end) }) {
                QVERIFY2(bullets.contains(part), qPrintable(part));
                QVERIFY2(!typed.contains(part) || part.isEmpty(), qPrintable(part));
            }
        }
    }

    // A shortcut drawn beside a command is read as the command's key binding.
    void aCommandReadsItsKeyBinding()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 200; height: 100
    Item {
        objectName: "command"
        width: 120; height: 30
        Accessible.role: Accessible.MenuItem
        Accessible.name: "Search"
        KavloAccessible.keyBinding: "Ctrl+K"
    }
}
)");
        QVERIFY(fixture.exposed);
        // A screen reader turns accessibility on.
        QAccessible::setActive(true);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(fixture.find(QStringLiteral("command")));
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Accelerator), QStringLiteral("Ctrl+K"));
        QVERIFY(element->actionInterface());
        QCOMPARE(element->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList { QStringLiteral("Ctrl+K") });
    }

    // A control sets its own role as a reader turns on; the role it is given is read all the same. A
    // scroll indicator only decorates: it is read as not shown.
    void aGivenRoleStandsAndAScrollIndicatorIsNotRead()
    {
        QuickFixture fixture(R"(
import QtQuick
import QtQuick.Controls
import Kavlo.DesignSystem
Item {
    width: 400; height: 300
    MonthGrid { objectName: "grid"; month: 0; year: 2024; Accessible.name: title; KavloAccessible.role: Accessible.Table }
    ListView {
        objectName: "list"
        y: 200; width: 100; height: 60
        model: 20
        delegate: Text { text: index }
        ScrollIndicator.vertical: ScrollIndicator { objectName: "indicator"; active: true }
    }
}
)");
        QVERIFY(fixture.exposed);
        // A screen reader turns accessibility on.
        QAccessible::setActive(true);
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(fixture.find(QStringLiteral("grid")));
        QVERIFY(grid);
        QCOMPARE(grid->role(), QAccessible::Table);
        QAccessibleInterface *indicator
            = QAccessible::queryAccessibleInterface(fixture.find(QStringLiteral("indicator")));
        QVERIFY(indicator);
        QVERIFY(indicator->state().invisible);
    }

    // A tab chosen among others is read as selectable, and as selected while it is the chosen one.
    // (Each change goes to the platform's bridge as a selection event, which only a real bridge takes:
    // WindowAccessibilityTest hears it over the bus after Space on a tab.)
    void aChoiceReadsItsSelection()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 300; height: 100
    property int chosen: 0
    Repeater {
        model: 2
        Item {
            required property int index
            objectName: "tab" + index
            x: index * 100; width: 90; height: 30
            Accessible.role: Accessible.PageTab
            Accessible.name: "Tab " + index
            KavloAccessible.selected: parent.chosen === index
        }
    }
}
)");
        QVERIFY(fixture.exposed);
        QAccessible::setActive(true);
        const auto state = [&](const char *name) {
            return QAccessible::queryAccessibleInterface(fixture.find(QString::fromLatin1(name)))->state();
        };
        QVERIFY(state("tab0").selectable && state("tab1").selectable);
        QVERIFY(state("tab0").selected);
        QVERIFY(!state("tab1").selected);
        fixture.root->setProperty("chosen", 1);
        QVERIFY(!state("tab0").selected);
        QVERIFY(state("tab1").selected);
    }

    // A control the keys still reach while it cannot act says why: the reason ends its description while
    // it reads unavailable, and leaves it once it can act.
    void anUnavailableControlSaysWhy()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 300; height: 100
    property bool ready: false
    Item {
        objectName: "file"
        width: 200; height: 30
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Attachment plan.pdf"
        Accessible.description: "Launch checklist"
        KavloAccessible.disabled: !parent.ready
        KavloAccessible.unavailableReason: "It opens once it has finished syncing."
    }
}
)");
        QVERIFY(fixture.exposed);
        QAccessible::setActive(true);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(fixture.find(QStringLiteral("file")));
        QVERIFY(element);
        QVERIFY(element->state().disabled);
        QCOMPARE(element->text(QAccessible::Description),
            QStringLiteral("Launch checklist. It opens once it has finished syncing."));
        fixture.root->setProperty("ready", true);
        QVERIFY(!element->state().disabled);
        QCOMPARE(element->text(QAccessible::Description), QStringLiteral("Launch checklist"));
    }

    // While a layer is open it is read as modal, and what it covers is read as not showing: the keys and
    // the pointer cannot reach it, nor is a reader to. What is drawn over the layer (a toast) stays in
    // reach, and so does everything once the layer closes.
    void anOpenLayerIsModalAndWhatItCoversIsOutOfReach()
    {
        QuickFixture fixture(R"(
import QtQuick
import Kavlo.DesignSystem
Item {
    width: 400; height: 300
    property bool layerShown: false
    Item {
        objectName: "page"
        anchors.fill: parent
        Item { objectName: "pageButton"; width: 80; height: 30; Accessible.role: Accessible.Button; Accessible.name: "Page" }
    }
    Item {
        objectName: "layer"
        anchors.fill: parent
        visible: parent.layerShown
        KavloModal.layer: visible
        Accessible.role: Accessible.Dialog
        Accessible.name: "Sheet"
        Item { objectName: "layerButton"; y: 100; width: 80; height: 30; Accessible.role: Accessible.Button; Accessible.name: "Done" }
    }
    Item {
        objectName: "toast"
        x: 200; y: 250; width: 150; height: 40
        Accessible.role: Accessible.Notification
        Accessible.name: "Saved"
    }
}
)");
        QVERIFY(fixture.exposed);
        QAccessible::setActive(true);
        const auto state = [&](const char *name) {
            return QAccessible::queryAccessibleInterface(fixture.find(QString::fromLatin1(name)))->state();
        };
        QVERIFY(!state("pageButton").offscreen);
        fixture.root->setProperty("layerShown", true);
        QVERIFY(state("pageButton").offscreen);
        QVERIFY(state("layer").modal);
        QVERIFY(!state("layerButton").offscreen);
        QVERIFY(!state("toast").offscreen);
        fixture.root->setProperty("layerShown", false);
        QVERIFY(!state("pageButton").offscreen);
    }
};

KAVLO_TEST(AccessibleItemTest)

} // namespace AccessibleItemSuite
#include "AccessibleItemTest.moc"
