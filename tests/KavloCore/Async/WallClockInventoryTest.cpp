#include "tests/support/KavloTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace WallClockInventorySuite {

namespace {

// Why a place may read the wall clock. What times, schedules or bounds anything (a window, a
// deadline, a backoff, how long something took) reads the steady clock (`Clock::steadyNow`, and the
// durations given to `Clock::sleep`), which a time service, the user or a resumed machine cannot
// step: a wall clock set back an hour holds such a wait for an hour, and set forward ends it at once.
enum class Use {
    //! The system clock's own reading, which `Clock::now` hands out.
    clock,
    //! The date something happened, stored or sent as such: a creation, update, archive, read or
    //! upload time, a log line's or a report's stamp, the demo data's times.
    record,
    //! Today's date as the user sees it: the tasks due soon, a new due date, the calendar's month.
    today,
    //! Compared on purpose with a typing expiry the backend holds and hands to every client.
    backendExpiry,
    //! A typing record the backend gave no expiry lives a local 6 s from now, by this clock as the
    //! checks that end it are.
    localTypingLifetime,
    //! Kept across runs with its expiry: the sign-in link's challenge.
    keptAcrossRuns,
    //! A store's or a context's own `now()`, whose callers are listed under its name.
    forwarded,
};

struct Read {
    const char *file;
    //! The line as it reads with its comments left out and its spaces run together.
    const char *line;
    Use use;
};

// Every place in the program's sources that reads the wall clock. A new one is classed here, or it
// reads the steady clock instead.
const Read inventory[] = {
    { "KavloCore/Async/SystemClock.cpp",
        "duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());", Use::clock },

    { "KavloData/Supabase/Storage/SupabaseUploadService.cpp",
        "draft.data.size(), bucket, path, nonEmpty(draft.mimeType), authorID, clock->now());", Use::record },
    { "KavloData/Supabase/Storage/SupabaseUploadService.cpp",
        "draft.caption.trimmed(), draft.data.size(), bucket, path, nonEmpty(draft.mimeType), authorID, clock->now());",
        Use::record },
    { "KavloData/Supabase/Diagnostics/KavloRuntimeLog.cpp",
        "= u'[' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QStringLiteral(\"] \") + line + u'\\n';",
        Use::record },
    { "KavloData/Supabase/Workspaces/SupabaseWorkspaceClient.cpp",
        "call.body = encodeWireBody(ProfileUpdateRequest::make(draft, self->clock()->now()));", Use::record },
    { "KavloData/Telemetry/LocalCrashReportingClient.cpp", "const QDateTime now = QDateTime::currentDateTimeUtc();",
        Use::record },
    { "KavloData/Supabase/Chat/SupabaseChatClientReadState.cpp", "const Timestamp now = self->clock()->now();",
        Use::backendExpiry },
    { "KavloData/Supabase/Chat/SupabaseConversationRepositorySync.cpp", "const Timestamp now = clock.now();",
        Use::backendExpiry },
    { "KavloData/Supabase/Client/SupabaseLiveClient.cpp",
        "m_sessionStore->saveAuthCallbackChallenge({ state, m_clock->now() + authCallbackChallengeLifetime });",
        Use::keptAcrossRuns },
    { "KavloData/Supabase/Client/SupabaseLiveClient.cpp",
        "if (challenge && !(challenge->expiresAt < m_clock->now()) && trimmed == challenge->state) {",
        Use::keptAcrossRuns },
    { "KavloData/Supabase/Client/SupabaseLiveClient.cpp", "if (challenge && !(challenge->expiresAt < m_clock->now()))",
        Use::keptAcrossRuns },

    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.h",
        "[[nodiscard]] Timestamp now() const { return m_clock->now(); }", Use::forwarded },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.cpp", "const Timestamp seedTime = now() - 3h;", Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.cpp", "Timestamp time = now();", Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.cpp",
        "detail::starterChannelTopic, ConversationKind::channel, false, memberIDs(workspaceID), 0, now()));",
        Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStore.cpp", "workspace->archivedAt = now();", Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreConversations.cpp", "archived.archivedAt = now();",
        Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreConversations.cpp",
        "draft.isPrivate, detail::channelParticipants(memberIDs(workspaceID), draft, user.id()), 0, now());",
        Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreConversations.cpp",
        "ConversationKind::directMessage, true, detail::sortedByIDText(participants), 0, now());", Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreMessages.cpp",
        "const Timestamp readTime = stored.empty() ? now() : stored.back().createdAt;", Use::record },
    { "KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreMessages.cpp", "expiresAt = now() + typingIndicationLifetime;",
        Use::backendExpiry },

    { "KavloData/Mock/KavloMockStore.h", "[[nodiscard]] Timestamp now() const { return m_clock->now(); }",
        Use::forwarded },
    { "KavloData/Mock/KavloMockStoreConversations.cpp",
        "draft.isPrivate, detail::channelParticipants(memberIDs(workspaceID), draft, m_currentUserID), 0, now());",
        Use::record },
    { "KavloData/Mock/KavloMockStoreConversations.cpp", "archived.archivedAt = now();", Use::record },
    { "KavloData/Mock/KavloMockStoreConversations.cpp", "true, detail::sortedByIDText(participants), 0, now());",
        Use::record },
    { "KavloData/Mock/KavloMockStoreMessages.cpp",
        "const Message message(QUuid::createUuid(), conversationID, authorID, draft.body, now(), 0, false, "
        "draft.attachments,",
        Use::record },
    { "KavloData/Mock/KavloMockStoreMessages.cpp",
        "emitConversationEvent(ConversationEvent::readStateUpdated(conversationID, 0, now()), "
        "conversation->workspaceID());",
        Use::record },
    { "KavloData/Mock/KavloMockStoreMessages.cpp", "expiresAt = now() + typingIndicationLifetime;",
        Use::backendExpiry },
    { "KavloData/Mock/KavloMockStoreTasks.cpp", "const Timestamp createdAt = now();", Use::record },
    { "KavloData/Mock/KavloMockStoreTasks.cpp", "result.updatedAt = now();", Use::record },
    { "KavloData/Mock/KavloMockStoreTasks.cpp", "const Timestamp at = now();", Use::record },
    { "KavloData/Mock/KavloMockStoreWorkspaces.cpp", "ConversationKind::channel, false, participants, 0, now()));",
        Use::record },
    { "KavloData/Mock/KavloMockStoreWorkspaces.cpp",
        "const Message welcome(QUuid::createUuid(), channelID, authorID, detail::starterWelcomeText, now(), 0, false, "
        "{},",
        Use::record },
    { "KavloData/Mock/KavloMockStoreWorkspaces.cpp", "workspace.archivedAt = now();", Use::record },
    { "KavloData/Mock/MockDemoData.cpp", "const Timestamp now = clock->now();", Use::record },
    { "KavloData/Mock/MockUploadService.cpp",
        "draft.data.size(), messageAttachmentsBucket, path, std::move(file.mimeType), authorID, m_clock->now());",
        Use::record },
    { "KavloData/Mock/MockUploadService.cpp", "m_clock->now());", Use::record },

    { "KavloFeatures/AppModel/KavloAppModelTasksScreenContext.cpp",
        "Timestamp now() const override { return m_clock.now(); }", Use::forwarded },
    { "KavloFeatures/Chat/Model/ChatEngineEvents.cpp",
        "typers.insert(userID, expiresAt ? *expiresAt : m_clock.now() + m_durations.typingIndicatorTTL);",
        Use::localTypingLifetime },
    { "KavloFeatures/Chat/Model/ChatEngineEvents.cpp",
        "const std::int64_t nowMicros = m_clock.now().microsecondsSinceEpoch();", Use::backendExpiry },
    { "KavloFeatures/Chat/Model/ChatEngineEvents.cpp", "const Timestamp now = self->m_clock.now();",
        Use::backendExpiry },
    { "KavloFeatures/Chat/Model/ChatEngineBackendTime.cpp", "Timestamp time = m_clock.now();", Use::record },
    { "KavloFeatures/Chat/View/ChatScreenState.cpp", "const Timestamp now = m_clock.now();", Use::backendExpiry },
    { "KavloFeatures/Tasks/Model/TasksController.cpp",
        "return TaskRules::dueSoonTaskCount(m_tasks.values(), m_clock.now(), m_timeZone);", Use::today },
    { "KavloFeatures/Tasks/Screen/TasksScreenModel.cpp",
        "draft.dueDate = TaskDateText::startOfToday(m_context->now(), m_zone);", Use::today },
    { "KavloFeatures/Tasks/Screen/TasksScreenModel.cpp",
        "draft.dueDate = TaskDateText::replacingDay(draft.dueDate.value_or(m_context->now()), date, m_zone);",
        Use::today },
    { "KavloFeatures/Tasks/Screen/TaskDueDateField.qml", "const today = new Date();", Use::today },
};

// The source with its comments blanked out, line breaks kept, so a read named in a comment is not
// taken for one. String, character and raw string literals are kept and stepped over whole, so
// the `//` of a URL or a quote in a character starts nothing. JavaScript's template literals are
// stepped over the same way.
QString withoutComments(const QString &source)
{
    QString code = source;
    static const QRegularExpression rawStringHead(QStringLiteral("R\"([^()\\\\\\s]{0,16})\\("));
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (code.at(i) != QLatin1Char('\n'))
                code[i] = QLatin1Char(' ');
        }
    };
    qsizetype i = 0;
    while (i < code.size()) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < code.size() ? code.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? code.size() : end;
            blank(i, end);
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? code.size() : end + 2;
            blank(i, end);
            i = end;
            continue;
        }
        const bool afterIdentifier = i > 0 && (code.at(i - 1).isLetterOrNumber() || code.at(i - 1) == QLatin1Char('_'));
        if (c == QLatin1Char('R') && !afterIdentifier) {
            const QRegularExpressionMatch head = rawStringHead.match(
                code, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (head.hasMatch()) {
                const QString terminator = QLatin1Char(')') + head.captured(1) + QLatin1Char('"');
                const qsizetype end = code.indexOf(terminator, head.capturedEnd());
                i = end < 0 ? code.size() : end + terminator.size();
                continue;
            }
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            qsizetype end = i + 1;
            while (end < code.size() && code.at(end) != c)
                end += code.at(end) == QLatin1Char('\\') ? 2 : 1;
            i = end + 1;
            continue;
        }
        ++i;
    }
    return code;
}

struct FoundRead {
    int lineNumber = 0;
    QString line;
};

// The lines of `source` that read the wall clock: a clock's `now()` (also a store's or context's
// own, which forwards one), the system clock, Qt's current date and time, C's time, and in QML and
// JavaScript `Date.now()` and a `new Date()` given nothing. A declaration or definition of a
// `now()` that returns a Timestamp is no read; its body is.
QList<FoundRead> wallClockReads(const QString &source)
{
    static const QRegularExpression reads(QStringLiteral(
        "(?<!steady_clock::)\\bnow\\(\\)|\\bcurrentDateTime(?:Utc)?\\b|\\bcurrentM?SecsSinceEpoch\\b"
        "|\\bQDate::currentDate\\b|\\bQTime::currentTime\\b|\\bsystem_clock\\b|\\bgettimeofday\\b"
        "|\\bCLOCK_REALTIME\\b|\\btime\\(\\s*(?:nullptr|NULL|0)\\s*\\)|\\bDate\\.now\\b|\\bnew\\s+Date\\s*\\(\\s*\\)"));
    static const QRegularExpression declaration(QStringLiteral("\\bTimestamp\\s+(?:\\w+::)?now\\(\\)"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QList<FoundRead> found;
    const QStringList lines = withoutComments(source).split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines.at(index);
        if (!line.remove(declaration).contains(reads))
            continue;
        found.append({ int(index + 1), lines.at(index).simplified() });
    }
    return found;
}

} // namespace

class WallClockInventoryTest final : public QObject {
    Q_OBJECT

private slots:
    void theScanFindsEachFormOfRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("readLines");
        QTest::newRow("a clock's now") << QStringLiteral("const Timestamp due = m_clock.now() + delay;")
                                       << QList<int> { 1 };
        QTest::newRow("through a pointer")
            << QStringLiteral("a();\nwait(deadline - clock->now());") << QList<int> { 2 };
        QTest::newRow("the steady clock")
            << QStringLiteral("const auto due = m_clock.steadyNow() + delay;") << QList<int> {};
        QTest::newRow("the standard steady clock")
            << QStringLiteral("return std::chrono::steady_clock::now();") << QList<int> {};
        QTest::newRow("the system clock")
            << QStringLiteral("auto t = std::chrono::system_clock::now();") << QList<int> { 1 };
        QTest::newRow("a declaration") << QStringLiteral("[[nodiscard]] virtual Timestamp now() const = 0;")
                                       << QList<int> {};
        QTest::newRow("a definition") << QStringLiteral("Timestamp ManualClock::now() const\n{\n    return t;\n}")
                                      << QList<int> {};
        QTest::newRow("a forwarding body")
            << QStringLiteral("Timestamp now() const { return m_clock->now(); }") << QList<int> { 1 };
        QTest::newRow("a store's own now") << QStringLiteral("archived.archivedAt = now();") << QList<int> { 1 };
        QTest::newRow("a line comment") << QStringLiteral("x(); // not m_clock.now(), which steps") << QList<int> {};
        QTest::newRow("a block comment") << QStringLiteral("/* once\n   m_clock.now()\n*/ m_clock.now();")
                                         << QList<int> { 3 };
        QTest::newRow("a URL in a string") << QStringLiteral("get(\"https://x/y\", clock.now());") << QList<int> { 1 };
        QTest::newRow("a quote in a character")
            << QStringLiteral("if (c == '\"') t = clock.now(); // \"") << QList<int> { 1 };
        QTest::newRow("a raw string") << QStringLiteral("auto s = R\"x(a \" // )x\"; t = clock.now();")
                                      << QList<int> { 1 };
        QTest::newRow("Qt's date and time")
            << QStringLiteral("QDateTime::currentDateTimeUtc();\nQDateTime::currentMSecsSinceEpoch();\n"
                              "QDate::currentDate();\nQTime::currentTime();\nQDateTime::currentSecsSinceEpoch();")
            << QList<int> { 1, 2, 3, 4, 5 };
        QTest::newRow("C's time") << QStringLiteral("std::time(nullptr);\nclock_gettime(CLOCK_REALTIME, &t);")
                                  << QList<int> { 1, 2 };
        QTest::newRow("JavaScript's now")
            << QStringLiteral("const started = Date.now();\nconst today = new Date();") << QList<int> { 1, 2 };
        QTest::newRow("a date JavaScript is given")
            << QStringLiteral("const d = new Date(2000, 0, 1, 12);\nconst e = new Date(calendar.focusedDay);")
            << QList<int> {};
        QTest::newRow("a template literal")
            << QStringLiteral("const s = `// ${x}`; const t = Date.now();") << QList<int> { 1 };
    }

    void theScanFindsEachFormOfRead()
    {
        QFETCH(QString, source);
        QFETCH(QList<int>, readLines);
        QList<int> found;
        for (const FoundRead &read : wallClockReads(source))
            found.append(read.lineNumber);
        QCOMPARE(found, readLines);
    }

    // Each read of the wall clock in the program's sources is in the inventory, and each entry of
    // the inventory is still read: a wall-clock read added anywhere must say why it may read the
    // date, or time itself on the steady clock.
    void everyWallClockReadIsAccountedFor()
    {
        QMultiHash<QString, QString> listed;
        for (const Read &read : inventory)
            listed.insert(QString::fromUtf8(read.file), QString::fromUtf8(read.line));
        const QDir root(QStringLiteral(KAVLO_SOURCE_DIR));
        QStringList unlisted;
        int filesRead = 0;
        for (const QString &folder : { QStringLiteral("KavloCore"), QStringLiteral("KavloData"),
                 QStringLiteral("KavloDesignSystem"), QStringLiteral("KavloFeatures"), QStringLiteral("KavloApp") }) {
            QDirIterator files(root.filePath(folder),
                { QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qml"), QStringLiteral("*.js") },
                QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                ++filesRead;
                const QString path = root.relativeFilePath(file.fileName());
                for (const FoundRead &read : wallClockReads(QString::fromUtf8(file.readAll()))) {
                    const auto entry = listed.find(path, read.line);
                    if (entry != listed.end())
                        listed.erase(entry);
                    else
                        unlisted.append(QStringLiteral("%1:%2: %3").arg(path).arg(read.lineNumber).arg(read.line));
                }
            }
        }
        QVERIFY2(filesRead > 100, "the program's sources were not found");
        QStringList stale;
        for (auto entry = listed.cbegin(); entry != listed.cend(); ++entry)
            stale.append(entry.key() + QStringLiteral(": ") + entry.value());
        stale.sort();
        QVERIFY2(unlisted.isEmpty() && stale.isEmpty(),
            qPrintable(QStringLiteral("reads of the wall clock that are not in the inventory (time them on the steady "
                                      "clock, or class them):\n")
                + unlisted.join(u'\n') + QStringLiteral("\ninventory entries no source reads any more:\n")
                + stale.join(u'\n')));
    }
};

KAVLO_TEST(WallClockInventoryTest)

} // namespace WallClockInventorySuite
#include "WallClockInventoryTest.moc"
