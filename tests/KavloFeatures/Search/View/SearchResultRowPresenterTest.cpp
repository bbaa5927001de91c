/*
 * Checks what the presenter gives for a search result row: a symbol name and an accessibility hint
 * chosen by kind, and one label joined from title and subtitle. Both tests are data driven, so a
 * new case is a new row in the _data function beside the test. The presenter's functions are
 * called on the class with plain values, so no fixture is needed.
 */
#include "KavloFeatures/Search/View/SearchResultRowPresenter.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace SearchResultRowPresenterSuite {

using namespace kavlo;

class SearchResultRowPresenterTest final : public QObject {
    Q_OBJECT

private slots:
    void symbolAndHintByKind_data()
    {
        QTest::addColumn<SearchResultKind>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("hint");

        // A kind added to SearchResultKind is not picked up here by itself; it needs a row with
        // its symbol and hint written out.
        QTest::newRow("conversation") << SearchResultKind::conversation
                                      << QStringLiteral("bubble.left.and.bubble.right")
                                      << QStringLiteral("Open this conversation.");
        QTest::newRow("task") << SearchResultKind::task << QStringLiteral("checklist")
                              << QStringLiteral("Open this task.");
        QTest::newRow("person") << SearchResultKind::person << QStringLiteral("person.crop.circle")
                                << QStringLiteral("Open this teammate result.");
        QTest::newRow("workspace") << SearchResultKind::workspace << QStringLiteral("rectangle.3.group")
                                   << QStringLiteral("Open this workspace result.");
    }

    void symbolAndHintByKind()
    {
        QFETCH(SearchResultKind, kind);
        QFETCH(QString, symbol);
        QFETCH(QString, hint);

        QCOMPARE(SearchResultRowPresenter::symbol(kind), symbol);
        QCOMPARE(SearchResultRowPresenter::accessibilityHint(kind), hint);
    }

    void labelJoinsTitleAndSubtitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("label");

        QTest::newRow("both") << QStringLiteral("#design") << QStringLiteral("Channel")
                              << QStringLiteral("#design, Channel");
        // A name that ends in a separator ends in a pause a reader speaks.
        QTest::newRow("no subtitle, no separator")
            << QStringLiteral("Ship it") << QString() << QStringLiteral("Ship it");
        // Two spaces are not an empty string, so a check for emptiness alone would join them and
        // give a label ending in a comma and blanks. The subtitle has to count as missing when it
        // holds nothing but spaces.
        QTest::newRow("a blank subtitle, no separator")
            << QStringLiteral("Ship it") << QStringLiteral("  ") << QStringLiteral("Ship it");
    }

    void labelJoinsTitleAndSubtitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, label);

        QCOMPARE(SearchResultRowPresenter::accessibilityLabel(title, subtitle), label);
    }
};

KAVLO_TEST(SearchResultRowPresenterTest)

} // namespace SearchResultRowPresenterSuite
#include "SearchResultRowPresenterTest.moc"
