// What assistive technology reads of an item beyond Qt Quick's own reading: a password field named by
// its label and read as the bullets it draws, never the typed text; a command's key binding; a role that
// a control does not overwrite as a reader turns on; and a scroll indicator left unread. (An item that
// announces itself as it appears tells the platform's bridge, which only a real one has: the
// screen-reader walk checks the toast, WindowAccessibilityTest.)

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
};

KAVLO_TEST(AccessibleItemTest)

} // namespace AccessibleItemSuite
#include "AccessibleItemTest.moc"
