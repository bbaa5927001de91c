// The overlays' long lists as a person sees them, over a table of inputs: the search panel's hits
// (each kind of result, empty and long texts, a few and many) and the notifications popover's rows
// (each type of notification, empty and long texts, a few and many, with and without the paused
// banner). For every row the fields the design lists are drawn in full where it sets no line limit
// (a hit's symbol, title and subtitle; a notification's title and body), the rows stand the design's
// gap apart, and a list longer than its frame shows its scroll bar beside the rows. The pictures go
// to screenshots/ for review.

#include "KavloCore/Domain/NotificationType.h"
#include "KavloCore/Domain/SearchResult.h"
#include "KavloCore/Foundation/SpokenText.h"
#include "KavloFeatures/Search/Model/SearchResultsModel.h"
#include "KavloFeatures/Search/View/SearchResultRowPresenter.h"
#include "tests/KavloFeatures/Notifications/Sheets/PopoverHost.h"
#include "tests/KavloFeatures/Support/SheetTestSupport.h"
#include "tests/support/KavloTest.h"
#include "tests/support/QmlWarnings.h"
#include "tests/support/TextExtent.h"

#include <QAccessible>
#include <QTest>

namespace OverlayListsGallerySuite {

using namespace kavlo;
using kavlo::test::laidOutTextHeight;
using namespace kavlo::sheettest;

namespace {

// The host declares both properties as required, so they must be passed when the scene is loaded.
// The count is handed over separately and does not follow the model by itself.
const QByteArray searchPanelQml = R"(
import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets
Item {
    id: host
    required property QtObject results
    required property int resultCount
    KavloSceneBackgroundView { anchors.fill: parent }
    KavloSearchPanel {
        objectName: "searchPanel"
        x: (host.width - width) / 2
        y: 66
        resultCount: host.resultCount
        SearchResultsList { results: host.results }
    }
}
)";

// Long enough to need several lines in a row, so a line limit or an elided title shows up in
// checkText.
const QString longTitle = QStringLiteral("Quarterly planning review for the launch system, the pilot feedback "
                                         "programme and the client release train, with every open question");
const QString longBody = QStringLiteral("Lenna asked whether the release notes cover the sidebar changes, the "
                                        "new keyboard paths through every sheet, the screen-reader texts of the "
                                        "rows and the scroll bars of the long lists, and whether anyone has tried "
                                        "them at the smallest window size in the dark theme yet. Can you check?");

struct Hit {
    SearchResultKind kind;
    QString title;
    QString subtitle;
};

// Only the title and the body reach the row that is drawn; the type serves to name the notice in
// failure messages.
struct Notice {
    NotificationType type;
    QString title;
    QString body;
};

// A typical notification of each type, as the backend writes them.
QList<Notice> oneOfEachType()
{
    // The "many" row of the notifications table picks from this list with i % 5, so the list must
    // keep at least five entries, and a sixth would not be picked there.
    return {
        { NotificationType::mention, QStringLiteral("Lenna mentioned you in #design-review"),
            QStringLiteral("Can you look at the new sidebar before the review?") },
        { NotificationType::directMessage, QStringLiteral("New message from Teodor"),
            QStringLiteral("Are we still on for the pilot call at three?") },
        { NotificationType::threadReply, QStringLiteral("Dalio replied in a thread"),
            QStringLiteral("The build passes on the test machines now.") },
        { NotificationType::taskAssigned, QStringLiteral("You were assigned Ship the beta"),
            QStringLiteral("Launch System, due Friday") },
        { NotificationType::dueSoon, QStringLiteral("Ship the beta is due tomorrow"), QStringLiteral("Launch System") },
    };
}

// Calls ListView.positionViewAtIndex(index, ListView.Contain) and lets the list lay out.
void scrollTo(SheetWindow &w, QQuickItem *list, int index)
{
    // The enum value is passed as a plain int because the method is called by name, and the
    // argument types have to match its signature.
    constexpr int contain = 4; // ListView.Contain
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, contain));
    // The list creates and places delegates only as it lays out, so pending work and a frame must
    // pass before rowAt can find the row.
    test::runPendingTurns();
    QVERIFY(test::waitForFrame(&w.window));
}

// The delegate of `list` that shows row `index` (and stands inside the list's visible part).
QQuickItem *rowAt(QQuickItem *list, const QString &name, int index)
{
    // The list may keep delegates outside its visible part, so a matching index is not enough: the
    // row's place is compared as well.
    for (QQuickItem *row : findItems(list, name)) {
        if (row->property("index").toInt() != index)
            continue;
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF at = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        // A row taller than the list can never lie wholly inside it, so for such a row touching
        // the visible part is enough. In a list 360 high, a row of 400 passes when any part of it
        // shows, while a row of 60 must be fully inside.
        if (shown.contains(at) || (at.height() > shown.height() && at.intersects(shown)))
            return row;
    }
    return nullptr;
}

// A text field of a row: the text as given, drawn with room for it all (wrapped, never elided or cut),
// inside the row.
void checkText(QQuickItem *row, const QString &name, const QString &expected, const QByteArray &where)
{
    QQuickItem *text = findItem(row, name);
    QVERIFY2(text, where + ": no " + name.toUtf8());
    QCOMPARE(text->property("text").toString(), expected);
    // An empty text must still exist as an item and hold the empty string, but it may be hidden,
    // so nothing about its size or place is checked.
    if (expected.isEmpty())
        return;
    QVERIFY2(isShown(text), where + ": " + name.toUtf8() + " is not shown");
    QVERIFY2(!text->property("truncated").toBool(), where + ": " + name.toUtf8() + " is cut");
    // Half a point of slack absorbs rounding: a height of 60 passes for a text that lays out to
    // 60.4, but not for one that needs 61. This catches text that is clipped without being marked
    // as truncated.
    QVERIFY2(text->height() + 0.5 >= laidOutTextHeight(text), where + ": " + name.toUtf8());
    // Mapped into the row first, since the text may sit inside nested layouts and its own x and y
    // would then not be relative to the row.
    const QRectF inRow = text->mapRectToItem(row, QRectF(0, 0, text->width(), text->height()));
    QVERIFY2(QRectF(0, 0, row->width(), row->height()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(inRow),
        where + ": " + name.toUtf8() + " runs out of its row");
}

// Where `item` stands in `row`.
QRectF areaIn(QQuickItem *row, QQuickItem *item)
{
    // The result is in the row's coordinates, so areas of items with different parents can be
    // united and compared.
    return item->mapRectToItem(row, QRectF(0, 0, item->width(), item->height()));
}

// The list's scroll bar: shown, beside the rows (not over them), exactly while they do not all fit.
void checkScrollBar(QQuickItem *list, const QString &barName, bool overflows)
{
    // Searched from the window's content and not from the list, so the bar is found wherever it is
    // parented.
    QQuickItem *bar = findItem(list->window()->contentItem(), barName);
    QVERIFY(bar);
    // The bar must exist even when all rows fit; it is then merely hidden, and its place no longer
    // matters.
    QCOMPARE(isShown(bar), overflows);
    if (!overflows)
        return;
    const QRectF rows = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const QRectF beside = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    QVERIFY2(beside.left() >= rows.right(), "the scroll bar lies over the rows");
    // The bar may not reach past the top or bottom of the list, with half a point for rounding.
    // The check above has no such slack, since even a small overlap would cover the rows.
    QVERIFY(beside.top() >= rows.top() - 0.5 && beside.bottom() <= rows.bottom() + 0.5);
}

QString rowName(const char *prefix)
{
    // Builds the picture's name from the running data row, so each row gets its own. Only spaces
    // are replaced: "each type, live updates paused" with the prefix "gallery-notifications-"
    // becomes "gallery-notifications-each-type,-live-updates-paused".
    return QString::fromLatin1(QTest::currentDataTag())
        .replace(QLatin1Char(' '), QLatin1Char('-'))
        .prepend(QString::fromLatin1(prefix));
}

} // namespace

} // namespace OverlayListsGallerySuite

// The suite's namespace is closed above and opened again below because this macro must stand at
// global scope. It also has to come before the first data column that uses the types; lists of
// them are then covered too.
Q_DECLARE_METATYPE(OverlayListsGallerySuite::Hit)
Q_DECLARE_METATYPE(OverlayListsGallerySuite::Notice)

namespace OverlayListsGallerySuite {

// Both tests take the same course: load the scene, check the frame around the list, take the
// picture, then scroll to each row in turn and check it. The scrolling is needed because a list
// holds delegates only for the rows near its visible part.
class OverlayListsGalleryTest : public QObject {
    Q_OBJECT

private slots:
    // The setting lasts for a single run of a test function, so it is made anew before every data
    // row. A QML warning, such as a failed binding, then fails the row even if all its checks
    // pass.
    void init() { QTest::failOnWarning(kavlo::test::qmlWarnings()); }

    void searchResults_data()
    {
        QTest::addColumn<QList<Hit>>("hits");
        QTest::newRow("each kind") << QList<Hit> {
            { SearchResultKind::conversation, QStringLiteral("#design-review"),
                QStringLiteral("Kavlo Studio channel") },
            { SearchResultKind::task, QStringLiteral("Ship the beta"), QStringLiteral("Launch System, due Friday") },
            { SearchResultKind::person, QStringLiteral("Lenna Varsk"), QStringLiteral("Product designer") },
            { SearchResultKind::workspace, QStringLiteral("Orrin IT"), QStringLiteral("Workspace") },
        };
        // The title stands alone here, which takes the short way through checkText and tests that
        // a single line is centred in its row.
        QTest::newRow("empty subtitle") << QList<Hit> { { SearchResultKind::task, QStringLiteral("Untitled"),
            QString() } };
        QTest::newRow("long texts") << QList<Hit> {
            { SearchResultKind::conversation, longTitle, longBody },
            { SearchResultKind::person, QStringLiteral("Teodor"), longBody },
        };
        QList<Hit> many;
        // The kinds take turns through i % 4 and the subtitles through odd and even. For i = 5
        // this gives the kind of value 1, "Result 6 of the search" and "Matched in the workspace's
        // tasks".
        for (int i = 0; i < 40; ++i) {
            many.append({ SearchResultKind(i % 4), QStringLiteral("Result %1 of the search").arg(i + 1),
                QStringLiteral("Matched in the workspace's %1")
                    .arg(i % 2 ? QStringLiteral("tasks") : QStringLiteral("channels")) });
        }
        QTest::newRow("many") << many;
    }
    void searchResults()
    {
        QFETCH(QList<Hit>, hits);
        // Declared before the window, so it is destroyed after it: the scene holds only a pointer
        // to this model.
        SearchResultsModel results;
        QList<SearchResult> list;
        for (const Hit &hit : hits)
            list.append(SearchResult(std::nullopt, QUuid::createUuid(), hit.kind, hit.title, hit.subtitle,
                SearchResultDestination::dashboard()));
        results.replace(list);
        SheetWindow w;
        QVERIFY(w.load(searchPanelQml,
            { { QStringLiteral("results"), QVariant::fromValue<QObject *>(&results) },
                { QStringLiteral("resultCount"), int(hits.size()) } }));
        QQuickItem *view = w.item(QStringLiteral("searchResultsList"));
        QVERIFY(view);
        QVERIFY(test::waitForFrame(&w.window));
        // Read once, before any scrolling, because a ListView may estimate its content height from
        // the delegates it has created and correct it as more appear.
        const qreal contentHeight = view->property("contentHeight").toReal();
        // At most 360 points high; beyond, it scrolls.
        QCOMPARE(view->height(), std::min<qreal>(contentHeight, 360));
        checkScrollBar(view, QStringLiteral("searchResultsScrollBar"), contentHeight > 360);
        // Taken before the loop below scrolls, so the picture shows the top of the list.
        w.grab(rowName("gallery-search-"));

        // Null in the first turn, so gaps are measured from the second row on. A row's y is its
        // place in the list's content and not on the screen, so scrolling between two turns does
        // not change the gap.
        QQuickItem *previous = nullptr;
        for (int i = 0; i < hits.size(); ++i) {
            const Hit &hit = hits.at(i);
            const QByteArray where = QByteArray("result ") + QByteArray::number(i);
            scrollTo(w, view, i);
            QQuickItem *row = rowAt(view, QStringLiteral("searchResultRow"), i);
            QVERIFY2(row, where);
            QQuickItem *symbol = findItem(row, QStringLiteral("searchResultSymbol"));
            QVERIFY2(isShown(symbol), where);
            // The expected symbol comes from the presenter, as do the spoken name and hint further
            // down. This proves that the row uses the presenter for its kind, not which symbol or
            // wording the presenter picks.
            QCOMPARE(symbol->property("symbol").toString(), SearchResultRowPresenter::symbol(hit.kind));
            checkText(row, QStringLiteral("searchResultTitle"), hit.title, where);
            checkText(row, QStringLiteral("searchResultSubtitle"), hit.subtitle, where);
            // What the row says stands on its middle, a title alone as much as a title over its
            // subtitle, and the symbol on the same middle beside it.
            QRectF said = areaIn(row, findItem(row, QStringLiteral("searchResultTitle")));
            // An empty subtitle is left out because its item may still have a height, which would
            // pull the middle down. With a title from 8 to 28 and a subtitle from 32 to 48, the
            // texts span 8 to 48 and their middle is 28, right for a row 56 high.
            if (!hit.subtitle.isEmpty())
                said |= areaIn(row, findItem(row, QStringLiteral("searchResultSubtitle")));
            const QString middles = QStringLiteral("texts' middle %1, row's %2, symbol's %3")
                                        .arg(said.center().y())
                                        .arg(row->height() / 2)
                                        .arg(areaIn(row, symbol).center().y());
            QVERIFY2(qAbs(said.center().y() - row->height() / 2) <= 0.5, where + ": " + middles.toUtf8());
            // The symbol is measured against the texts and not against the row, so what a reader
            // sees side by side lines up within half a point. Its distance from the row's own
            // middle can thus reach one point.
            QVERIFY2(
                qAbs(areaIn(row, symbol).center().y() - said.center().y()) <= 0.5, where + ": " + middles.toUtf8());
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
            QVERIFY2(accessible, where);
            QCOMPARE(accessible->text(QAccessible::Name),
                SearchResultRowPresenter::accessibilityLabel(hit.title, hit.subtitle));
            QCOMPARE(accessible->text(QAccessible::Description), SearchResultRowPresenter::accessibilityHint(hit.kind));
            // 4 points between rows.
            if (previous && previous->property("index").toInt() == i - 1)
                QCOMPARE(row->y() - (previous->y() + previous->height()), 4.0);
            previous = row;
        }
    }

    void notifications_data()
    {
        QTest::addColumn<QList<Notice>>("notices");
        QTest::addColumn<bool>("paused");
        QTest::newRow("each type") << oneOfEachType() << false;
        QTest::newRow("each type, live updates paused") << oneOfEachType() << true;
        QTest::newRow("empty body") << QList<Notice> {
            { NotificationType::dueSoon, QStringLiteral("Ship the beta is due tomorrow"), QString() }
        } << false;
        QTest::newRow("long texts") << QList<Notice> {
            { NotificationType::mention, longTitle, longBody },
            { NotificationType::threadReply, QStringLiteral("Dalio replied in a thread"), longBody },
        } << false;
        QList<Notice> many;
        // For i = 7 the pick is entry 2, so the title reads "Dalio replied in a thread (8)". The
        // number keeps the titles apart, and a row shown in the wrong place fails the text check.
        for (int i = 0; i < 30; ++i) {
            const Notice typical = oneOfEachType().at(i % 5);
            many.append({ typical.type, typical.title + QStringLiteral(" (%1)").arg(i + 1), typical.body });
        }
        // Paused as well, so the banner and an overflowing list have to share the height of the
        // popover.
        QTest::newRow("many") << many << true;
    }
    void notifications()
    {
        QFETCH(QList<Notice>, notices);
        QFETCH(bool, paused);
        QVariantList rows;
        for (int i = 0; i < notices.size(); ++i) {
            // Each row gets an id of its own, n0, n1 and so on, even where two notices have the
            // same text.
            rows.append(
                popovertest::notificationRow(QStringLiteral("n%1").arg(i), notices.at(i).title, notices.at(i).body));
        }
        SheetWindow w;
        QVERIFY(w.load(
            popovertest::popoverQml, { { QStringLiteral("rows"), rows }, { QStringLiteral("paused"), paused } }));
        QQuickItem *view = w.item(QStringLiteral("notificationRows"));
        QVERIFY(view);
        QVERIFY(test::waitForFrame(&w.window));
        const qreal contentHeight = view->property("contentHeight").toReal();
        // No fixed height is expected here, unlike for the search results: the list is measured
        // against the height it was given. The half point keeps a rounding difference from
        // counting as overflow.
        checkScrollBar(view, QStringLiteral("notificationScrollBar"), contentHeight > view->height() + 0.5);
        // The banner first, then the rows, then "Mark all read", all inside the window.
        QQuickItem *markAll = w.item(QStringLiteral("markAllReadButton"));
        QVERIFY(isShown(markAll));
        QVERIFY(markAll->mapToScene(QPointF(0, markAll->height())).y() <= w.window.height());
        // The button's top edge must lie at or below the list's bottom edge. Both points are
        // mapped to the scene because the two items may have different parents.
        QVERIFY(markAll->mapToScene(QPointF(0, 0)).y() >= view->mapToScene(QPointF(0, view->height())).y());
        QQuickItem *banner = w.item(QStringLiteral("liveUpdatesPausedBanner"));
        // The banner's item is looked up in both cases; without the pause it must be hidden, and
        // its place is then not checked.
        QCOMPARE(isShown(banner), paused);
        if (paused)
            QVERIFY(banner->mapToScene(QPointF(0, banner->height())).y() <= view->mapToScene(QPointF(0, 0)).y());
        w.grab(rowName("gallery-notifications-"));

        QQuickItem *previous = nullptr;
        for (int i = 0; i < notices.size(); ++i) {
            // Names the row by number and type, so a failure inside the shared helpers still tells
            // which notice it was.
            const QByteArray where
                = QByteArray("notification ") + QByteArray::number(i) + ' ' + toRawValue(notices.at(i).type).toUtf8();
            scrollTo(w, view, i);
            QQuickItem *row = rowAt(view, QStringLiteral("notificationRow"), i);
            QVERIFY2(row, where);
            checkText(row, QStringLiteral("notificationTitle"), notices.at(i).title, where);
            checkText(row, QStringLiteral("notificationBody"), notices.at(i).body, where);
            // The body under the title, 4 points below it.
            QQuickItem *title = findItem(row, QStringLiteral("notificationTitle"));
            QQuickItem *body = findItem(row, QStringLiteral("notificationBody"));
            // The two y values are compared without mapping, which holds only while title and body
            // share a parent. Without a body there is no gap to measure.
            if (!notices.at(i).body.isEmpty())
                QCOMPARE(body->y() - (title->y() + title->height()), 4.0);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
            QVERIFY2(accessible, where);
            // The name is the title alone; the body is spoken with the description, whereas a
            // search result's name is made from its title and subtitle.
            QCOMPARE(accessible->text(QAccessible::Name), notices.at(i).title);
            // What the row shows under its title, then what opening it does.
            QCOMPARE(accessible->text(QAccessible::Description),
                spokenSentences({ notices.at(i).body, QStringLiteral("Open this notification destination.") }));
            // 8 points between rows.
            if (previous && previous->property("index").toInt() == i - 1)
                QCOMPARE(row->y() - (previous->y() + previous->height()), 8.0);
            previous = row;
        }
    }
};

KAVLO_TEST(OverlayListsGalleryTest)

} // namespace OverlayListsGallerySuite
#include "OverlayListsGalleryTest.moc"
