/*
 * Checks which workspace is opened at start, given the listed workspaces and the one selected
 * before. A row names workspaces by single letters; the test turns the letters into ids, builds
 * the list and compares the id chosen by resolvedSelectedWorkspaceID. The selection wins if it is
 * listed, otherwise the first one listed is taken, and an empty list gives none.
 */
#include "KavloFeatures/Workspace/Model/WorkspaceSelection.h"

#include "tests/support/KavloTest.h"

#include <QTest>

namespace WorkspaceSelectionSuite {

using namespace kavlo;

class WorkspaceSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void startUpOpensTheWorkspaceThatWasOpen_data()
    {
        // Workspaces by letter: "ab" lists a then b; the selection is a letter or "-" for none.
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("opened"); // "-": none
        QTest::newRow("nothing listed") << ""
                                        << "-"
                                        << "-";
        // A remembered selection is not enough: it must also be listed to be opened.
        QTest::newRow("nothing listed, one was open") << ""
                                                      << "a"
                                                      << "-";
        QTest::newRow("none open: the first") << "ab"
                                              << "-"
                                              << "a";
        QTest::newRow("the open one, listed second") << "ab"
                                                     << "b"
                                                     << "b";
        // c is not in the list, so the choice falls back to a.
        QTest::newRow("the open one left: the first") << "ab"
                                                      << "c"
                                                      << "a";
    }

    void startUpOpensTheWorkspaceThatWasOpen()
    {
        QFETCH(QString, listed);
        QFETCH(QString, selected);
        QFETCH(QString, opened);
        QHash<QChar, QUuid> ids;
        // Gives a letter the same id each time within a row, so "b" selected equals "b" listed,
        // while an unlisted letter gets an id that matches nothing.
        const auto id = [&](QChar letter) {
            if (!ids.contains(letter))
                ids.insert(letter, QUuid::createUuid());
            return ids.value(letter);
        };
        QList<Workspace> workspaces;
        for (const QChar letter : listed)
            workspaces.append(Workspace(id(letter), QString(letter), QString(letter), {}, {}));
        // The dash is tested first, so it never becomes an id.
        const std::optional<QUuid> selection = selected == u"-" ? std::nullopt : std::optional(id(selected[0]));
        const std::optional<QUuid> expected = opened == u"-" ? std::nullopt : std::optional(id(opened[0]));
        QCOMPARE(resolvedSelectedWorkspaceID(workspaces, selection), expected);
    }
};

KAVLO_TEST(WorkspaceSelectionTest)

} // namespace WorkspaceSelectionSuite
#include "WorkspaceSelectionTest.moc"
