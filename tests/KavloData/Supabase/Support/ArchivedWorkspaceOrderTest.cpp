// The archived workspaces an owner may restore come back in one order whichever backend lists them:
// by name in the locale's collation, letter case ignored; exact duplicates (canonically equivalent
// spellings included) by id; spellings that differ only in letter case where they were stored.

#include "KavloData/LiveScaffold/ScaffoldWorkspaceRepository.h"
#include "KavloData/Mock/MockWorkspaceRepository.h"
#include "KavloData/Supabase/Workspaces/SupabaseWorkspaceRepository.h"
#include "tests/KavloData/LiveScaffold/ScaffoldFixture.h"
#include "tests/KavloData/Mock/MockStoreFixture.h"
#include "tests/support/ChatDataCallFixture.h"
#include "tests/support/KavloTest.h"
#include "tests/support/PinnedLocale.h"
#include "tests/support/SyncWait.h"
#include "tests/support/WorkspaceDataCallRows.h"

#include <QTest>

namespace ArchivedWorkspaceOrderSuite {

using namespace kavlo;
using namespace kavlo::test;

namespace {

//! Archived workspaces as stored (or answered), oldest first: `testID(number)` and a name.
using StoredWorkspaces = QList<std::pair<int, QString>>;

// Each name heads a block of rows in sameOrderOnEveryBackend. That test branches on "preview" and
// "scaffold" and sends any other name to liveListing, so a name added here also needs a branch
// there.
const QStringList backends { QStringLiteral("preview"), QStringLiteral("scaffold"), QStringLiteral("live") };

//! "name/number" for each workspace, in the order listed.
QStringList labels(const QList<Workspace> &workspaces, const StoredWorkspaces &stored)
{
    QStringList result;
    for (const Workspace &workspace : workspaces) {
        // Finds the stored number by rebuilding testID for each entry. A listed workspace that was
        // never stored gets "?" instead of a number, so the comparison fails with a readable label
        // and the end iterator is not dereferenced.
        const auto number = std::find_if(stored.cbegin(), stored.cend(),
            [&](const std::pair<int, QString> &entry) { return testID(entry.first) == workspace.id(); });
        result.append(workspace.name + u'/' + (number == stored.cend() ? u"?"_qs : QString::number(number->first)));
    }
    return result;
}

// Builds a mock world whose current user owns each stored workspace, adding them in stored order.
// Each one needs the owner membership, because the listing covers only what the current user may
// manage.
QList<Workspace> previewListing(const StoredWorkspaces &stored)
{
    const QUuid me = testID(90);
    WorldBuilder world(me);
    for (const auto &[number, name] : stored) {
        world.addWorkspace(testID(number), name, u"ws-"_qs + QString::number(number), world.clock->now());
        world.addMembership(testID(number), me, WorkspaceRole::owner);
    }
    // The temporary repository lives until the end of this full expression, so it outlasts the
    // wait on its task.
    return syncWait(MockWorkspaceRepository(world.build()).archivedWorkspacesManageableByCurrentUser());
}

// Same setup against the scaffold's in-memory store. The owner here is the fixture's me(), not an
// id chosen by this function, since the services answer for that user.
QList<Workspace> scaffoldListing(const StoredWorkspaces &stored)
{
    ScaffoldServices services;
    for (const auto &[number, name] : stored) {
        ScaffoldAccess::addWorkspace(*services.store,
            Workspace(testID(number), name, u"ws-"_qs + QString::number(number), QStringLiteral("Tagline"),
                QStringLiteral("Hero"), services.clock->now()));
        ScaffoldAccess::addMembership(*services.store, testID(number), me(), WorkspaceRole::owner);
    }
    return syncWait(services.workspaces->archivedWorkspacesManageableByCurrentUser());
}

// The backend is a canned reply that returns the rows in stored order, so any reordering in the
// result comes from the repository. All rows carry the same timestamp, which therefore cannot
// settle a tie.
QList<Workspace> liveListing(const StoredWorkspaces &stored)
{
    ChatDataCallFixture fixture;
    nlohmann::json rows = nlohmann::json::array();
    for (const auto &[number, name] : stored)
        rows.push_back(workspaceRowJSON(number, name.toStdString().c_str(), "2024-01-02T03:04:05Z"));
    fixture.backend.on("POST", "/rest/v1/rpc/workspace_archived_manageable_by_current_user")
        .reply(200, jsonBytes(rows));
    return syncWait(SupabaseWorkspaceRepository(fixture.workspaces).archivedWorkspacesManageableByCurrentUser());
}

} // namespace

// Qt Test runs sameOrderOnEveryBackend once for each row its _data function adds. The pinned
// locale is a member, so it is in force before the first row and until the object is destroyed.
class ArchivedWorkspaceOrderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameOrderOnEveryBackend_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<StoredWorkspaces>("stored");
        QTest::addColumn<QStringList>("expected");

        struct Case {
            const char *name;
            StoredWorkspaces stored;
            QStringList expected;
        };
        // Take "duplicates and a variant together": "a" sorts first, and the other three tie when
        // case is ignored. The spelling "alpha" appears first, with alpha/2, so both its
        // workspaces come before Alpha/4, and by id alpha/1 goes ahead of alpha/2 although it was
        // stored last.
        const QList<Case> cases {
            { "names in text order", { { 3, u"beta"_qs }, { 1, u"Alpha"_qs }, { 2, u"gamma"_qs } },
                { u"Alpha/1"_qs, u"beta/3"_qs, u"gamma/2"_qs } },
            { "exact duplicates by id", { { 9, u"ops"_qs }, { 3, u"ops"_qs }, { 1, u"ask"_qs } },
                { u"ask/1"_qs, u"ops/3"_qs, u"ops/9"_qs } },
            { "letter-case variants as stored, lower case first", { { 9, u"atlas"_qs }, { 3, u"Atlas"_qs } },
                { u"atlas/9"_qs, u"Atlas/3"_qs } },
            { "letter-case variants as stored, upper case first", { { 3, u"Atlas"_qs }, { 9, u"atlas"_qs } },
                { u"Atlas/3"_qs, u"atlas/9"_qs } },
            { "canonically equivalent spellings are exact duplicates",
                { { 9, u"Caf\u00e9"_qs }, { 3, u"Cafe\u0301"_qs } }, { u"Cafe\u0301/3"_qs, u"Caf\u00e9/9"_qs } },
            // Each exact spelling keeps the place of its first appearance, its workspaces by id.
            { "duplicates and a variant together",
                { { 2, u"alpha"_qs }, { 4, u"Alpha"_qs }, { 1, u"alpha"_qs }, { 5, u"a"_qs } },
                { u"a/5"_qs, u"alpha/1"_qs, u"alpha/2"_qs, u"Alpha/4"_qs } },
            { "a variant between duplicates",
                { { 5, u"a"_qs }, { 4, u"Alpha"_qs }, { 2, u"alpha"_qs }, { 1, u"alpha"_qs } },
                { u"a/5"_qs, u"Alpha/4"_qs, u"alpha/1"_qs, u"alpha/2"_qs } },
            { "none", {}, {} },
        };
        // Crosses the 3 backends with the 8 cases into 24 rows, named for example "live: none", so
        // a failure shows both the backend and the case.
        for (const QString &backend : backends) {
            for (const Case &row : cases)
                QTest::addRow("%s: %s", qPrintable(backend), row.name) << backend << row.stored << row.expected;
        }
    }
    void sameOrderOnEveryBackend()
    {
        QFETCH(QString, backend);
        // The alias is needed here: written out, the comma inside the pair type would split the
        // macro's arguments.
        QFETCH(StoredWorkspaces, stored);
        QFETCH(QStringList, expected);
        const QList<Workspace> listed = backend == u"preview"_qs ? previewListing(stored)
            : backend == u"scaffold"_qs                          ? scaffoldListing(stored)
                                                                 : liveListing(stored);
        // Labels keep the spelling exactly as returned, so the two forms of Café stay
        // distinguishable even though they sort as duplicates.
        QCOMPARE(labels(listed, stored), expected);
    }

private:
    // Collation differs between locales (the C locale compares code points); fix one.
    const PinnedLocale m_locale;
};

KAVLO_TEST(ArchivedWorkspaceOrderTest)

} // namespace ArchivedWorkspaceOrderSuite
#include "ArchivedWorkspaceOrderTest.moc"
