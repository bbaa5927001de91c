// The preview backend's errors and the workspace-rule error: every case's exact message, and
// equality and hashing by case alone.

#include "KavloData/LiveScaffold/WorkspaceSetupRepositoryError.h"
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Mock/MockAuthServiceError.h"
#include "KavloData/Mock/MockConversationRepositoryError.h"
#include "KavloData/Mock/MockTaskRepositoryError.h"
#include "KavloData/Mock/MockUploadServiceError.h"
#include "tests/support/KavloTest.h"

#include <QSet>
#include <QTest>

namespace MockErrorsSuite {

using namespace kavlo;

namespace {

// Builds one text per case in the order of allKinds, so a row in messages_data must list its
// expected texts in that same order. Error has to be constructible from a kind and offer
// description().
template <typename Error> QStringList descriptions()
{
    QStringList texts;
    for (const auto kind : Error::allKinds)
        texts.append(Error(kind).description());
    return texts;
}

// Returns a plain bool because the QVERIFY macros return from the function they stand in, which
// suits a void test slot but not a helper with a result. The caller wraps the call in QVERIFY
// instead.
template <typename Error> bool equalAndHashedByCase()
{
    // QSet needs both operator== and qHash for Error, so filling it exercises the two together.
    QSet<Error> set;
    for (const auto kind : Error::allKinds) {
        set.insert(Error(kind));
        set.insert(Error(kind)); // a second value of the same case is the same element
        if (!(Error(kind) == Error(kind)))
            return false;
    }
    // An error with a single case has no second element to compare with, so the size test must
    // come first or allKinds[1] would read past the end. MockUploadServiceError, with its one
    // message, takes this way out.
    if (Error::allKinds.size() > 1 && Error(Error::allKinds[0]) == Error(Error::allKinds[1]))
        return false;
    // Eight cases mean sixteen inserts and must leave eight elements. More would mean that equal
    // values hash differently; fewer would mean that two cases count as one element. The cast
    // keeps the comparison in QSet's signed size type.
    return set.size() == qsizetype(Error::allKinds.size());
}

} // namespace

// Q_OBJECT in a source file needs the matching .moc include after the class, so that include has
// to stay at the end of the file.
class MockErrorsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before messages() and then calls messages() once per row. Whole lists are
    // compared, so a case added to allKinds without its text here fails on the length alone.
    void messages_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("WorkspaceSetupRepositoryError")
            << descriptions<WorkspaceSetupRepositoryError>()
            << QStringList { QStringLiteral("That workspace URL is already taken."),
                   QStringLiteral("We couldn't find a workspace for that invite token."),
                   QStringLiteral("Only workspace owners and admins can manage invite access."),
                   QStringLiteral("This workspace member could not be found."),
                   QStringLiteral("You don't have permission to apply that role change."),
                   QStringLiteral("At least one workspace owner must remain."),
                   QStringLiteral("Only workspace owners can archive or restore this workspace."),
                   QStringLiteral("Archive actions are blocked for this channel.") };
        QTest::newRow("MockConversationRepositoryError")
            << descriptions<MockConversationRepositoryError>()
            << QStringList { QStringLiteral("Enter a channel name to continue."),
                   QStringLiteral("A channel with that name already exists."),
                   QStringLiteral("Select a channel to continue."),
                   QStringLiteral("Only workspace owners and admins can create channels."),
                   QStringLiteral("Only workspace owners and admins can edit channels."),
                   QStringLiteral("Direct messages in this phase are limited to 1:1 conversations."),
                   QStringLiteral("Select a workspace member to open a direct message.") };
        // The third text is word for word the first one of MockAccessError. The message therefore
        // does not tell the two types apart, and a test that cares about the type must check it
        // separately.
        QTest::newRow("MockTaskRepositoryError")
            << descriptions<MockTaskRepositoryError>()
            << QStringList { QStringLiteral("Select a task to continue."),
                   QStringLiteral("Only the task creator or workspace owners/admins can delete tasks."),
                   QStringLiteral("This workspace is not available to the preview user."),
                   QStringLiteral("Select a project to continue."),
                   QStringLiteral("Only workspace owners and admins can manage projects."),
                   QStringLiteral("Enter a project name to continue."),
                   QStringLiteral("A project with that name already exists."),
                   QStringLiteral("Keep at least one project in this workspace."),
                   QStringLiteral("Move or delete tasks in this project before deleting it.") };
        QTest::newRow("MockAccessError")
            << descriptions<MockAccessError>()
            << QStringList { QStringLiteral("This workspace is not available to the preview user."),
                   QStringLiteral("This conversation is not available to the preview user."),
                   QStringLiteral("Preview actions must use the signed-in preview user.") };
        QTest::newRow("MockUploadServiceError")
            << descriptions<MockUploadServiceError>()
            << QStringList { QStringLiteral("The preview attachment URL is invalid.") };
        QTest::newRow("MockAuthServiceError")
            << descriptions<MockAuthServiceError>()
            << QStringList { QStringLiteral("Enter a valid email address to continue."),
                   QStringLiteral("Enter a valid password to continue."),
                   QStringLiteral("The email or password is incorrect."),
                   QStringLiteral("Paste the full confirmation link from the email to complete sign-in."),
                   QStringLiteral("The confirmation link is missing required authentication details.") };
    }
    void messages()
    {
        // The names and types fetched here must match the columns added in messages_data, because
        // Qt Test looks them up at run time.
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    // One QVERIFY per type makes a failure name the type in its output. A new error type needs a
    // line here as well as a row in messages_data.
    void equalityAndHashFollowTheCase()
    {
        QVERIFY(equalAndHashedByCase<WorkspaceSetupRepositoryError>());
        QVERIFY(equalAndHashedByCase<MockConversationRepositoryError>());
        QVERIFY(equalAndHashedByCase<MockTaskRepositoryError>());
        QVERIFY(equalAndHashedByCase<MockAccessError>());
        QVERIFY(equalAndHashedByCase<MockUploadServiceError>());
        QVERIFY(equalAndHashedByCase<MockAuthServiceError>());
    }
};

KAVLO_TEST(MockErrorsTest)

} // namespace MockErrorsSuite
#include "MockErrorsTest.moc"
