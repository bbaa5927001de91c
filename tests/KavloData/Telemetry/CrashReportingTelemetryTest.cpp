/*
 * Tests crash reporting at two levels: the Firebase provider against a client that just records
 * its calls, and the same provider on top of the local client that writes JSON reports to disk. A
 * configuration goes into the provider's create, which either returns a provider with a configured
 * client or nothing. After that, identify, track and capture turn into user, custom value, log and
 * record calls on the client. The on-disk tests use a temporary folder each and read the resulting
 * files back, checking their contents, permissions and number.
 */
#include "KavloData/Mock/MockAccessError.h"
#include "KavloData/Telemetry/FirebaseCrashlyticsTelemetryProvider.h"
#include "KavloData/Telemetry/LocalCrashReportingClient.h"
#include "tests/support/KavloTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>
#include <sys/stat.h>

namespace CrashReportingTelemetrySuite {

using namespace kavlo;

namespace {

// Keeps what the provider hands over, in call order, as the client's own record would.
class RecordingCrashReportingClient final : public CrashReportingClient {
public:
    bool configured = false;
    // Shows whether create asked for the file at all, which the configured flag alone cannot tell.
    int fileReads = 0;
    // Left empty, it plays a file that cannot be read; an empty CrashReportingOptions is enough to
    // play a readable one.
    std::optional<CrashReportingOptions> fileOptions;
    // One entry per call except optionsFromFile and isConfigured, so tests can compare the order
    // of writes and not just their final values.
    QStringList calls;
    QString userID;
    // Holds the last value per key. An overwritten value is lost here, though both writes still
    // appear in calls.
    QMap<QString, QString> customValues;
    QStringList lines;
    QStringList recordedTypes;

    bool isConfigured() const override { return configured; }
    std::optional<CrashReportingOptions> optionsFromFile(const QString &path) const override
    {
        // The interface makes this method const, yet the read must be counted. The tests create
        // the client as a non-const object, so writing through the cast is well defined.
        ++const_cast<RecordingCrashReportingClient *>(this)->fileReads;
        Q_UNUSED(path);
        return fileOptions;
    }
    void configure(const CrashReportingOptions &) override
    {
        configured = true;
        calls.append(QStringLiteral("configure"));
    }
    void setUserID(const QString &id) override
    {
        userID = id;
        calls.append(QStringLiteral("user"));
    }
    void setCustomValue(const QString &value, const QString &key) override
    {
        // The interface passes the value first and the key second, while QMap::insert takes the
        // key first. Swapping them would compile, as both are strings.
        customValues.insert(key, value);
        calls.append(QStringLiteral("key ") + key);
    }
    void log(const QString &line) override
    {
        lines.append(line);
        calls.append(QStringLiteral("log"));
    }
    void record(const std::exception &error) override
    {
        // typeid on a reference to a polymorphic type gives the type actually thrown in, not
        // std::exception. The text of name() depends on the compiler, so the tests compare just
        // the number of entries.
        recordedTypes.append(QString::fromUtf8(typeid(error).name()));
        calls.append(QStringLiteral("record"));
    }
};

KavloTelemetryConfiguration crashReporting(bool enabled, const QString &path)
{
    KavloTelemetryConfiguration configuration;
    configuration.crashlyticsEnabled = enabled;
    configuration.firebaseGoogleServiceInfoPlistPath = path;
    return configuration;
}

// A small property list with a string, a boolean and a nested array, so that parsing has to handle
// more than flat text values. Several tests share it, and serviceInformationFiles checks its
// values by key.
const QByteArray serviceInfo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n<dict>\n"
                               "  <key>GOOGLE_APP_ID</key><string>1:1234:ios:abcd</string>\n"
                               "  <key>PROJECT_ID</key><string>kavlo-app</string>\n"
                               "  <key>IS_ANALYTICS_ENABLED</key><false/>\n"
                               "  <key>NUMBERS</key><array><integer>7</integer><real>1.5</real></array>\n"
                               "</dict>\n</plist>\n";

// QVERIFY returns from this helper alone when the open fails. The test is marked as failed, but
// the caller carries on without the file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sorted by file name. onlyTheNewestReportsAreKept takes the first entry as the oldest, which
// holds as long as report names sort in the order they were written.
QFileInfoList reports(const QString &directory)
{
    return QDir(directory).entryInfoList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
}

//! The permission bits of the file at `path`, without following a link.
int modeOf(const QString &path)
{
    // lstat looks at a link itself where stat would look at its target, so a link in place of a
    // report would show its own mode.
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // st_mode also carries the file type; the mask keeps the permission bits together with setuid,
    // setgid and sticky. A regular file with mode 0100600 gives 0600.
    return int(status.st_mode & 07777);
}

// An unreadable file or invalid JSON gives an empty object, so the caller's comparisons fail
// instead of the helper.
QJsonObject readReport(const QFileInfo &info)
{
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Q_OBJECT stands in a .cpp file here, so the generated .moc must be included at the end of this
// same file, or the class's meta-object is undefined at link time.
class CrashReportingTelemetryTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs the starting state with two results: whether a provider comes out, and how
    // often the file was read. The count separates a refusal made before reading (0) from one
    // caused by the file (1).
    void creation_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("alreadyConfigured");
        QTest::addColumn<bool>("fileReadable");
        QTest::addColumn<bool>("created");
        QTest::addColumn<int>("fileReads");
        // The padding shows that surrounding blanks do not make a path count as blank. The
        // recording client ignores the path it receives, so its trimmed form is not checked here.
        const QString path = QStringLiteral(" /etc/kavlo/GoogleService-Info.plist ");
        QTest::newRow("disabled") << false << path << false << true << false << 0;
        QTest::newRow("blank path") << true << QStringLiteral("  \n") << false << true << false << 0;
        QTest::newRow("reads the file and configures") << true << path << false << true << true << 1;
        QTest::newRow("an unreadable file") << true << path << false << false << false << 1;
        QTest::newRow("already configured: the file is not read") << true << path << true << false << true << 0;
    }
    void creation()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, path);
        QFETCH(bool, alreadyConfigured);
        QFETCH(bool, fileReadable);
        QFETCH(bool, created);
        QFETCH(int, fileReads);
        const auto client = std::make_shared<RecordingCrashReportingClient>();
        client->configured = alreadyConfigured;
        if (fileReadable)
            client->fileOptions = CrashReportingOptions {};
        const auto provider = FirebaseCrashlyticsTelemetryProvider::create(crashReporting(enabled, path), client);
        QCOMPARE(bool(provider), created);
        QCOMPARE(client->fileReads, fileReads);
        // Holds in both directions: a refused provider leaves the client unconfigured, and a
        // created one has a configured client, whoever configured it.
        QCOMPARE(client->configured, created);
        // A client configured beforehand must not be configured a second time. The row with a
        // readable file expects 1, the already configured row 0.
        QCOMPARE(client->calls.count(QStringLiteral("configure")), created && !alreadyConfigured ? 1 : 0);
    }

    void identityEventsAndErrorsReachTheClient()
    {
        const auto client = std::make_shared<RecordingCrashReportingClient>();
        // A client that is already configured lets create succeed without a file, so the path "p"
        // need not exist.
        client->configured = true;
        const auto provider
            = FirebaseCrashlyticsTelemetryProvider::create(crashReporting(true, QStringLiteral("p")), client);
        QVERIFY(provider);

        provider->identify(QUuid(QStringLiteral("{A1B2C3D4-0000-4000-8000-0000000000AA}")),
            QUuid(QStringLiteral("{B1B2C3D4-0000-4000-8000-0000000000BB}")));
        // The id reaches the client in lower case and without braces.
        QCOMPARE(client->userID, QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000aa"));
        QCOMPARE(client->customValues.value(QStringLiteral("workspace_id")),
            QStringLiteral("b1b2c3d4-0000-4000-8000-0000000000bb"));
        // Signing out overwrites the earlier identity with empty strings. The contains check is
        // needed because value() also returns an empty string for a missing key.
        provider->identify(std::nullopt, std::nullopt);
        QCOMPARE(client->userID, QString());
        QCOMPARE(client->customValues.value(QStringLiteral("workspace_id")), QString());
        QVERIFY(client->customValues.contains(QStringLiteral("workspace_id")));

        // Three names, three outcomes: "A-B" is lower-cased, its hyphen becomes an underscore and
        // it gains the telemetry_ prefix, while "api-key" and "a.b" are dropped. The value staying
        // "v" shows that "a.b" did not end up under telemetry_a_b too.
        provider->track(QStringLiteral("x"),
            { { QStringLiteral("A-B"), QStringLiteral("v") }, { QStringLiteral("api-key"), QStringLiteral("s") },
                { QStringLiteral("a.b"), QStringLiteral("w") } });
        QCOMPARE(client->lines, QStringList { QStringLiteral("telemetry_event=x") });
        QCOMPARE(client->customValues.value(QStringLiteral("telemetry_a_b")), QStringLiteral("v"));
        QCOMPARE(client->customValues.size(), 2); // workspace_id and telemetry_a_b

        // Drops the calls made by identify and track, so the next comparison sees those of capture
        // alone.
        client->calls.clear();
        const QString longType = QStringLiteral("kavlo::MockAccessError");
        provider->capture(MockAccessError::workspaceAccessDenied(), QStringLiteral(" bootstrap_restore_session "), {});
        // Each metadata name gets the prefix error_, which is why error_code turns into
        // error_error_code. The record call has to come last: the local client writes its report
        // during record, so a value set later would miss that report.
        QCOMPARE(client->calls,
            QStringList({ QStringLiteral("key error_context"), QStringLiteral("key error_error_code"),
                QStringLiteral("key error_error_domain"), QStringLiteral("key error_error_type"),
                QStringLiteral("record") }));
        // The context argument is passed on with its blanks, unlike a property value, which is
        // trimmed.
        QCOMPARE(
            client->customValues.value(QStringLiteral("error_context")), QStringLiteral(" bootstrap_restore_session "));
        QCOMPARE(client->customValues.value(QStringLiteral("error_error_type")), longType);
        QCOMPARE(client->customValues.value(QStringLiteral("error_error_code")), QStringLiteral("0"));
        QCOMPARE(client->recordedTypes.size(), 1);
    }

    // Pins the order in which capture merges its sources: the context argument first, the caller's
    // properties over it, and the error's own fields over both.
    void laterWritesWinOverCallerProperties()
    {
        const auto client = std::make_shared<RecordingCrashReportingClient>();
        client->configured = true;
        const auto provider
            = FirebaseCrashlyticsTelemetryProvider::create(crashReporting(true, QStringLiteral("p")), client);
        provider->capture(std::runtime_error("boom"), QStringLiteral("ctx"),
            { { QStringLiteral("Context"), QStringLiteral(" from property ") },
                { QStringLiteral("error_code"), QStringLiteral("99") } });
        // "Context" is lower-cased to context, so it replaces the argument "ctx", and its value
        // arrives trimmed.
        QCOMPARE(client->customValues.value(QStringLiteral("error_context")), QStringLiteral("from property"));
        // The caller's 99 loses to the error's own code, which is 0 for a plain standard
        // exception.
        QCOMPARE(client->customValues.value(QStringLiteral("error_error_code")), QStringLiteral("0"));
        QCOMPARE(
            client->customValues.value(QStringLiteral("error_error_domain")), QStringLiteral("std::runtime_error"));
    }

    // A file is accepted when it is one complete property list whose single top-level object is a
    // dictionary, even an empty one. Other top-level types, broken markup and a second object are
    // refused.
    void serviceInformationFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a dictionary") << serviceInfo << true;
        QTest::newRow("an empty dictionary") << QByteArray("<plist version=\"1.0\"><dict/></plist>") << true;
        QTest::newRow("an array at the top") << QByteArray("<plist version=\"1.0\"><array/></plist>") << false;
        QTest::newRow("a string at the top") << QByteArray("<plist><string>x</string></plist>") << false;
        QTest::newRow("not a property list") << QByteArray("{\"GOOGLE_APP_ID\": \"x\"}") << false;
        // Half of the bytes end before the closing tags, so values already parsed must not be
        // returned as a partial result.
        QTest::newRow("cut off") << serviceInfo.left(serviceInfo.size() / 2) << false;
        QTest::newRow("a key without a value") << QByteArray("<plist><dict><key>A</key></dict></plist>") << false;
        QTest::newRow("a second top-level object") << QByteArray("<plist><dict/><dict/></plist>") << false;
    }
    void serviceInformationFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, accepted);
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("GoogleService-Info.plist"));
        writeFile(path, contents);
        const std::optional<CrashReportingOptions> options
            = LocalCrashReportingClient(directory.path()).optionsFromFile(path);
        QCOMPARE(options.has_value(), accepted);
        // Just the first row carries these keys; the empty dictionary is also accepted but has
        // nothing to compare.
        if (contents == serviceInfo) {
            QCOMPARE(options->values.value(QStringLiteral("PROJECT_ID")).toString(), QStringLiteral("kavlo-app"));
            QCOMPARE(options->values.value(QStringLiteral("IS_ANALYTICS_ENABLED")), QVariant(false));
            QCOMPARE(options->values.value(QStringLiteral("NUMBERS")).toList(), QVariantList({ 7LL, 1.5 }));
        }
        // A missing file gives the same empty result as a malformed one, without an exception.
        QVERIFY(!LocalCrashReportingClient(directory.path())
                     .optionsFromFile(directory.filePath(QStringLiteral("missing"))));
    }

    // Covers paths that exist but must not be read as options. Each row names the kind of file to
    // set up and the reason expected in the warning.
    void anOptionsFileIsReadOnlyAsARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a FIFO with no writer") << "fifo"
                                               << "is not a regular file";
        QTest::newRow("an endless device") << "zero"
                                           << "is not a regular file";
        QTest::newRow("a folder") << "folder"
                                  << "is not a regular file";
        // The file is a valid property list followed by as many spaces as the limit allows bytes,
        // so it exceeds the limit by the length of the list. Its size is the reason for the
        // refusal, not its content.
        QTest::newRow("larger than any options file")
            << "large"
            << QStringLiteral("is larger than ") + QString::number(LocalCrashReportingClient::maximumOptionsFileBytes);
    }
    void anOptionsFileIsReadOnlyAsARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        QTemporaryDir directory;
        QString path = directory.filePath(QStringLiteral("GoogleService-Info.plist"));
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here, so a plain open would hang the test.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"zero")
            path = QStringLiteral("/dev/zero");
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, serviceInfo + QByteArray(LocalCrashReportingClient::maximumOptionsFileBytes, ' '));
        // One line says why, and the start goes on without crash reporting. Read as before, the FIFO
        // held the start for good, and the device read on until the memory was gone.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^\\[KavloTelemetry\\] crash reporting stays off: ")
                + QRegularExpression::escape(path + u' ' + problem)));
        // The expected warning has to be registered before create runs. QtTest also fails the test
        // if that message does not arrive, so the refusal cannot pass silently.
        const auto client = std::make_shared<LocalCrashReportingClient>(directory.path());
        QVERIFY(!FirebaseCrashlyticsTelemetryProvider::create(crashReporting(true, path), client));
        QVERIFY(!client->isConfigured());
    }

    // Follows one error from the provider to the file on disk, using the default reports folder
    // rather than one passed to the constructor.
    void aRecordedErrorBecomesAPrivateReport()
    {
        QTemporaryDir state;
        const QByteArray previous = qgetenv("XDG_STATE_HOME");
        // Set before the client is constructed, because the default constructor derives its folder
        // from this variable. Otherwise the test would write into the real state folder of whoever
        // runs it.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        // Runs even when a failed check returns early. Being declared after the temporary folder,
        // it is destroyed first, so the variable stops pointing there before the folder is
        // removed.
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", previous); });

        const QString serviceInfoPath = state.filePath(QStringLiteral("GoogleService-Info.plist"));
        writeFile(serviceInfoPath, serviceInfo);
        const auto client = std::make_shared<LocalCrashReportingClient>();
        QCOMPARE(client->reportsDirectory(), state.filePath(QStringLiteral("kavlo/crash-reports")));

        // Before it is configured, the client keeps no report.
        client->record(std::runtime_error("early"));
        // Not even the folder may exist yet, so an unconfigured client leaves no trace on disk.
        QVERIFY(!QFileInfo::exists(client->reportsDirectory()));

        const auto provider
            = FirebaseCrashlyticsTelemetryProvider::create(crashReporting(true, serviceInfoPath), client);
        QVERIFY(provider);
        provider->identify(QUuid(QStringLiteral("{A1B2C3D4-0000-4000-8000-0000000000AA}")), std::nullopt);
        provider->track(QStringLiteral("opened_task"), { { QStringLiteral("screen"), QStringLiteral("board") } });
        provider->capture(MockAccessError::impersonationDenied(), QStringLiteral("send_message"), {});

        const QFileInfoList written = reports(client->reportsDirectory());
        QCOMPARE(written.size(), 1);
        // The report can be read and written by its owner alone. Both folders created on the way,
        // kavlo and crash-reports, are closed to others as well.
        QCOMPARE(modeOf(written.constFirst().filePath()), 0600);
        QCOMPARE(modeOf(client->reportsDirectory()), 0700);
        QCOMPARE(modeOf(state.filePath(QStringLiteral("kavlo"))), 0700);

        const QJsonObject report = readReport(written.constFirst());
        QCOMPARE(
            report.value(QStringLiteral("user_id")).toString(), QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000aa"));
        QCOMPARE(report.value(QStringLiteral("log")).toArray(),
            QJsonArray { QStringLiteral("telemetry_event=opened_task") });
        const QJsonObject keys = report.value(QStringLiteral("custom_keys")).toObject();
        QCOMPARE(keys.value(QStringLiteral("telemetry_screen")).toString(), QStringLiteral("board"));
        QCOMPARE(keys.value(QStringLiteral("error_context")).toString(), QStringLiteral("send_message"));
        // In the error object the code is a JSON number, while the provider passes custom values
        // as strings. This error's code is 2.
        QCOMPARE(report.value(QStringLiteral("error")).toObject(),
            QJsonObject({ { QStringLiteral("domain"), QStringLiteral("kavlo::MockAccessError") },
                { QStringLiteral("code"), 2 }, { QStringLiteral("type"), QStringLiteral("kavlo::MockAccessError") } }));
        // The description ("You can only act as yourself..." or the like) never reaches the file.
        QFile file(written.constFirst().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Searches the raw bytes instead of one JSON member, so the message would also be found
        // under a key this test does not know.
        QVERIFY(!file.readAll().contains(MockAccessError::impersonationDenied().what()));
    }

    // Writing past the limit must remove the oldest reports and leave the newest ones.
    void onlyTheNewestReportsAreKept()
    {
        QTemporaryDir state;
        LocalCrashReportingClient client(state.path());
        client.configure({});
        // Three more than the limit, so reports 0, 1 and 2 have to go. The kept ones start at 3
        // and end at total - 1.
        const qsizetype total = LocalCrashReportingClient::maximumStoredReports + 3;
        for (qsizetype i = 0; i < total; ++i) {
            // Overwrites the same key before each record, which gives every report its own number
            // to be recognised by.
            client.setCustomValue(QString::number(i), QStringLiteral("sequence"));
            client.record(std::runtime_error("r"));
        }
        const QFileInfoList kept = reports(client.reportsDirectory());
        QCOMPARE(kept.size(), LocalCrashReportingClient::maximumStoredReports);
        QCOMPARE(readReport(kept.constFirst())
                     .value(QStringLiteral("custom_keys"))
                     .toObject()
                     .value(QStringLiteral("sequence")),
            QJsonValue(QStringLiteral("3")));
        QCOMPARE(readReport(kept.constLast())
                     .value(QStringLiteral("custom_keys"))
                     .toObject()
                     .value(QStringLiteral("sequence")),
            QJsonValue(QString::number(total - 1)));
    }

    void aLinkedReportFolderIsNotWrittenThrough()
    {
        QTemporaryDir state;
        QTemporaryDir elsewhere;
        // The parent is a real folder and just the last component is a link, so the check on
        // crash-reports itself is what gets exercised.
        QVERIFY(QDir(state.path()).mkpath(QStringLiteral("kavlo")));
        QVERIFY(QFile::link(elsewhere.path(), state.filePath(QStringLiteral("kavlo/crash-reports"))));
        LocalCrashReportingClient client(state.path());
        client.configure({});
        client.record(std::runtime_error("r"));
        // The record call returns normally and the link's target stays empty: the report is
        // dropped, not redirected.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }
};

KAVLO_TEST(CrashReportingTelemetryTest)

} // namespace CrashReportingTelemetrySuite
#include "CrashReportingTelemetryTest.moc"
