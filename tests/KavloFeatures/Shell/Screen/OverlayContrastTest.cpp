// Every overlay's text stays readable over any screen: each overlay is drawn over a busy screen (the
// backdrop crossed by bars of black and white, the darkest and lightest things a screen draws), and
// the colour of every text of the overlay is measured against what is actually drawn behind it, pixel
// by pixel. A see-through surface lets the bars show under its text and fails at once.

#include "KavloDesignSystem/KavloTheme/KavloColor.h"
#include "KavloDesignSystem/KavloTheme/KavloThemeObject.h"
#include "KavloFeatures/Shell/Screen/KavloShellModule.h"
#include "tests/KavloFeatures/Support/ScreenFakes.h"
#include "tests/support/KavloTest.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

namespace OverlayContrastSuite {

using namespace kavlo;
using namespace kavlo::testing;
using namespace Qt::StringLiterals;

namespace {

// The busy screen, and the overlay of a row of the table standing over it; `overlayItem` is the item
// whose texts are measured (a pop-up's own item, which Qt Quick moves above the window's content).
QByteArray busyScreen(const QByteArray &overlay)
{
    return R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets
import Kavlo.Chat
import Kavlo.Tasks
Item {
    id: root
    required property var model
    property Item overlayItem
    KavloSceneBackgroundView { anchors.fill: parent }
    Column {
        anchors.fill: parent
        Repeater {
            model: Math.ceil(root.height / 3)
            Rectangle {
                required property int index
                width: root.width
                height: 3
                color: index % 2 ? "black" : "white"
            }
        }
    }
)" + overlay
        + R"(
}
)";
}

struct TextMeasure {
    QString text;
    double least = 21;
    double required = 0;
};

bool isSymbol(const QQuickItem *text)
{
    return text->property("font").value<QFont>().family().contains(u"Material"_s, Qt::CaseInsensitive);
}

// The visible texts under `item`; symbols (drawn as text of the icon font) are not text to read.
void collectTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("QQuickText") && !isSymbol(item) && !item->property("text").toString().trimmed().isEmpty())
        texts.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

} // namespace

class OverlayContrastTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        engine = std::make_unique<QQmlEngine>();
        initializeKavloShell(*engine);
    }
    void cleanup() { engine.reset(); }

    void overlayTextReadsOverABusyScreen_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QByteArray>("overlay");

        const QByteArray popover = R"(
    ListModel {
        id: unreadRows
        ListElement { notificationID: "1"; title: "Mara mentioned you in #launch"; body: "Can you look at the checklist before noon?" }
        ListElement { notificationID: "2"; title: "Task assigned: Ship the beta"; body: "Due Friday, high priority." }
        ListElement { notificationID: "3"; title: "Noa replied in a thread"; body: "The inspector title reads fine now." }
    }
    NotificationsPopover {
        id: popover
        x: 380; y: 40
        overlay: ({
            unreadNotificationRows: unreadRows,
            unreadNotificationCount: unreadRows.count,
            selectedWorkspaceName: "Kavlo Studio",
            hasNotificationPause: true,
            notificationPauseDetail: "The live notification stream is reconnecting."
        })
        Component.onCompleted: root.overlayItem = popover
    }
)";
        const QByteArray messageMenu = R"(
    ChatContextMenu {
        id: menu
        entries: [
            { label: "Reply in thread", isEnabled: true, action: function() {} },
            { label: "Create task from message", isEnabled: true, action: function() {} }
        ]
        onOpened: root.overlayItem = menu.contentItem.parent
    }
    // A pop-up opens once its parent stands in a window, as a right-click finds it.
    Timer {
        interval: 1
        running: root.Window.window !== null
        onTriggered: menu.openAt(root, 220, 140)
    }
)";
        const QByteArray sheet = R"(
    KavloGlassSheet {
        id: sheet
        x: 200; y: 60
        width: 420
        role: "overlay"
        title: "New Task"
        subtitle: "Kavlo Studio"
        Column {
            spacing: 8
            KavloText { text: "Title, project, assignee and due date."; color: KavloTheme.textSecondary }
            KavloText { text: "Due Friday at 17:00"; textStyle: "caption1"; color: KavloTheme.textTertiary }
            KavloButton { label: "Save"; variant: "secondary" }
        }
        Component.onCompleted: root.overlayItem = sheet
    }
)";
        // The task editor's picker, open on its current row (the row the keys start from).
        const QByteArray picker = R"(
    TaskPicker {
        x: 240; y: 60
        width: 220
        label: "Status"
        rows: [{ title: "To Do" }, { title: "In Progress" }, { title: "Review" }, { title: "Done" }]
        currentRow: 1
    }
)";
        for (const auto &theme : { u"light"_s, u"dark"_s }) {
            QTest::addRow("notifications popover, %s", qPrintable(theme)) << theme << popover;
            QTest::addRow("message row menu, %s", qPrintable(theme)) << theme << messageMenu;
            QTest::addRow("sheet, %s", qPrintable(theme)) << theme << sheet;
            QTest::addRow("picker menu, %s", qPrintable(theme)) << theme << picker;
        }
    }

    void overlayTextReadsOverABusyScreen()
    {
        QFETCH(QString, theme);
        QFETCH(QByteArray, overlay);
        QObject model;
        ScreenWindow screen(*engine, busyScreen(overlay), &model, { 900, 640 }, theme);
        QVERIFY(screen.exposed);
        // A picker is opened as a click would; its menu is the overlay.
        if (auto *picker = screen.find(u"pickerStatus"_s)) {
            auto *popup = picker->property("popup").value<QObject *>();
            QVERIFY(QMetaObject::invokeMethod(popup, "open"));
            QTRY_VERIFY(popup->property("opened").toBool());
            screen.root->setProperty(
                "overlayItem", QVariant::fromValue(popup->property("contentItem").value<QQuickItem *>()->parentItem()));
        }
        QTRY_VERIFY(screen.root->property("overlayItem").value<QQuickItem *>());
        auto *overlayItem = screen.root->property("overlayItem").value<QQuickItem *>();
        QList<QQuickItem *> texts;
        const auto textsShown = [&] {
            texts.clear();
            collectTexts(overlayItem, texts);
            return texts.size() >= 2;
        };
        QTRY_VERIFY(textsShown());

        // What is drawn behind the texts: the same window with the texts faded out.
        QList<QColor> colours;
        QList<double> opacities;
        for (QQuickItem *text : std::as_const(texts)) {
            colours.append(text->property("color").value<QColor>());
            opacities.append(text->opacity());
        }
        QList<double> effective;
        for (QQuickItem *text : std::as_const(texts))
            effective.append(effectiveOpacity(text));
        for (QQuickItem *text : std::as_const(texts))
            text->setOpacity(0);
        const QImage behind = screen.window.grabWindow().convertToFormat(QImage::Format_RGB32);
        for (qsizetype i = 0; i < texts.size(); ++i)
            texts[i]->setOpacity(opacities[i]);
        QVERIFY(!behind.isNull());
        const double scale = double(behind.width()) / screen.window.width();

        QStringList failures;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QQuickItem *text = texts[i];
            const double width = std::min(
                text->width(), text->property("contentWidth").toDouble() + text->property("leftPadding").toDouble());
            const QRectF area = text->mapRectToScene(QRectF(0, 0, width, text->height()));
            const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & behind.rect();
            QColor colour = colours[i];
            colour.setAlphaF(float(colour.alphaF() * effective[i]));
            // Every text, tertiary text too, needs 4.5:1.
            TextMeasure measure { text->property("text").toString(), 21, KavloColor::bodyTextContrast };
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    const QColor background = QColor::fromRgb(behind.pixel(x, y));
                    QColor shown = KavloColor::composited(colour, background);
                    shown.setAlphaF(1);
                    measure.least = std::min(measure.least, KavloColor::contrastRatio(shown, background));
                }
            }
            if (measure.least < measure.required)
                failures.append(u"\"%1\": %2:1 (needs %3:1)"_s.arg(measure.text)
                                    .arg(measure.least, 0, 'f', 2)
                                    .arg(measure.required, 0, 'f', 1));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u"; "_s)));
    }

private:
    std::unique_ptr<QQmlEngine> engine;
};

KAVLO_TEST(OverlayContrastTest)

} // namespace OverlayContrastSuite
#include "OverlayContrastTest.moc"
