/*
 * Checks which toolbar items the presenter gives for an app phase, the support for search and
 * notifications, and the unread state. It calls the presenter directly, with no window or model.
 * The table test reduces each result to a string of symbols, so one comparison covers which items
 * appear and in what order; the other test looks at the action and hint behind each item.
 */
#include "KavloFeatures/Shell/View/ToolbarPresenter.h"

#include "tests/support/KavloTest.h"

#include <QStringList>
#include <QTest>

namespace ToolbarPresenterSuite {

using namespace kavlo;

namespace {

// An empty list gives an empty string, which is how the rows below expect a toolbar without items.
QString symbols(const QList<ToolbarItem> &items)
{
    QStringList names;
    for (const ToolbarItem &item : items)
        names.append(item.symbol);
    return names.join(u',');
}

} // namespace

class ToolbarPresenterTest final : public QObject {
    Q_OBJECT

private slots:
    void itemsByPhaseCapabilityAndUnread_data()
    {
        QTest::addColumn<KavloAppPhase>("phase");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<QString>("expected");

        // Every flag is on for these phases, so an empty toolbar can only be due to the phase.
        for (KavloAppPhase phase : { KavloAppPhase::bootstrapping, KavloAppPhase::authenticationRequired,
                 KavloAppPhase::profileCompletionRequired, KavloAppPhase::workspaceSetupRequired,
                 KavloAppPhase::failed }) {
            QTest::addRow("phase %d, everything supported and unread", int(phase))
                << phase << true << true << true << QString();
        }
        const auto ready = KavloAppPhase::ready;
        QTest::newRow("ready, both, unread")
            << ready << true << true << true << QStringLiteral("magnifyingglass,bell.badge");
        QTest::newRow("ready, both, all read")
            << ready << true << true << false << QStringLiteral("magnifyingglass,bell");
        // Unread is on here, yet no bell is expected: without notification support the unread
        // state adds nothing.
        QTest::newRow("ready, search only, unread")
            << ready << true << false << true << QStringLiteral("magnifyingglass");
        QTest::newRow("ready, notifications only") << ready << false << true << true << QStringLiteral("bell.badge");
        QTest::newRow("ready, neither") << ready << false << false << true << QString();
    }

    void itemsByPhaseCapabilityAndUnread()
    {
        QFETCH(KavloAppPhase, phase);
        QFETCH(bool, search);
        QFETCH(bool, notifications);
        QFETCH(bool, unread);
        QFETCH(QString, expected);

        QCOMPARE(symbols(ToolbarPresenter::items(phase, search, notifications, unread)), expected);
    }

    void eachButtonCallsItsOwnAction()
    {
        const QList<ToolbarItem> items = ToolbarPresenter::items(KavloAppPhase::ready, true, true, false);
        // A wrong count ends the test here, so the indexing below stays within the list.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].action, ToolbarAction::presentSearch);
        QCOMPARE(items[0].accessibilityHint, QStringLiteral("Search the current workspace."));
        QCOMPARE(items[1].action, ToolbarAction::toggleNotifications);
        QCOMPARE(items[1].accessibilityHint, QStringLiteral("Open unread notifications for the current workspace."));
    }
};

KAVLO_TEST(ToolbarPresenterTest)

} // namespace ToolbarPresenterSuite
#include "ToolbarPresenterTest.moc"
