/*
 * Turns recorded errors into JSON files below the user's state folder, and parses the XML property
 * list that holds the client's options. The setters gather the user id, custom values and recent
 * log lines under one mutex; record() copies them under that mutex, then writes the file with it
 * released. configure() has to come before record(), which drops errors until then, while values
 * and lines set earlier are kept and appear in later reports.
 */
#include "KavloData/Telemetry/LocalCrashReportingClient.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloCore/Foundation/OwnedFiles.h"
#include "KavloData/Telemetry/KavloErrorIdentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QXmlStreamReader>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kavlo {

namespace {

// --- Reading an XML property list -------------------------------------------------------------

std::optional<QVariant> readValue(QXmlStreamReader &reader);

// Reads the children of a <dict> up to its end element; the reader stands on the <dict>.
std::optional<QVariant> readDictionary(QXmlStreamReader &reader)
{
    // Children must alternate between a key and its value. An empty dictionary is accepted, and a
    // repeated key keeps its last value.
    QVariantMap dictionary;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"key")
            return std::nullopt;
        const QString key = reader.readElementText();
        // After the key's text the reader stands on its end tag, so the next start element is the
        // value. Reaching the dictionary's end instead means a key without a value, which refuses
        // the file.
        if (reader.hasError() || !reader.readNextStartElement())
            return std::nullopt;
        std::optional<QVariant> value = readValue(reader);
        if (!value)
            return std::nullopt;
        dictionary.insert(key, std::move(*value));
    }
    // The loop ends both at the closing tag and on malformed XML; only the error state tells them
    // apart.
    if (reader.hasError())
        return std::nullopt;
    return QVariant(dictionary);
}

// Reads one value element and its end; the reader stands on its start element.
std::optional<QVariant> readValue(QXmlStreamReader &reader)
{
    const QStringView name = reader.name();
    if (name == u"dict")
        return readDictionary(reader);
    if (name == u"array") {
        // One unreadable element refuses the whole array, and through the callers the whole file,
        // so no partly read options come out.
        QVariantList list;
        while (reader.readNextStartElement()) {
            std::optional<QVariant> value = readValue(reader);
            if (!value)
                return std::nullopt;
            list.append(std::move(*value));
        }
        if (reader.hasError())
            return std::nullopt;
        return QVariant(list);
    }
    if (name == u"true" || name == u"false") {
        const bool value = name == u"true";
        // Moves on to the end tag; without this the caller's loop would take that tag for the end
        // of its own container.
        reader.skipCurrentElement();
        return QVariant(value);
    }
    // Dates and data stay as the text found in the file; nothing is decoded here.
    if (name == u"string" || name == u"date" || name == u"data") {
        QString text = reader.readElementText();
        return reader.hasError() ? std::nullopt : std::optional(QVariant(std::move(text)));
    }
    if (name == u"integer") {
        bool ok = false;
        // Empty, non-numeric or out-of-range text clears `ok` and refuses the value. A nested
        // element raises a reader error, which the enclosing container's check catches.
        const qlonglong value = reader.readElementText().trimmed().toLongLong(&ok);
        return ok ? std::optional(QVariant(value)) : std::nullopt;
    }
    if (name == u"real") {
        bool ok = false;
        const double value = reader.readElementText().trimmed().toDouble(&ok);
        return ok ? std::optional(QVariant(value)) : std::nullopt;
    }
    return std::nullopt;
}

// Walks plist, then dict, and gives the map only if the document is well formed to its very end.
std::optional<QVariantMap> readPropertyListDictionary(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    if (!reader.readNextStartElement() || reader.name() != u"plist")
        return std::nullopt;
    if (!reader.readNextStartElement() || reader.name() != u"dict")
        return std::nullopt;
    const std::optional<QVariant> dictionary = readDictionary(reader);
    if (!dictionary)
        return std::nullopt;
    // Nothing may follow the one top-level dictionary.
    if (reader.readNextStartElement() || reader.hasError())
        return std::nullopt;
    // Reads past the closing plist tag, so that broken or extra content behind it still raises an
    // error.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return std::nullopt;
    return dictionary->toMap();
}

// --- Writing reports --------------------------------------------------------------------------

QString processStateHome()
{
    // Read from the environment at each call. A relative path is ignored, since it would make the
    // folder depend on the current directory.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".local/state"));
}

#if defined(Q_OS_UNIX)
// Opens (creating when missing) the folder `name` inside `parent` for this user alone: never
// through a link, only when this user owns it, narrowed to 0700 when it was wider.
int openPrivateDirectory(int parent, const char *name)
{
    // An existing entry is fine at this point; whether it is a folder of this user is settled
    // after opening it.
    if (::mkdirat(parent, name, S_IRWXU) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The checks run on the opened descriptor, not on the name, so they concern the very folder
    // that will be used. The mode is changed only when group or others have some access: 0755
    // leaves 0055 under the mask and is narrowed, 0700 leaves 0 and is not touched. On success the
    // caller owns the descriptor and must close it.
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRWXU) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One write may take only part of the bytes: if 60 of 100 go out, the pointer moves on by 60 and
// the loop tries the remaining 40. A call interrupted by a signal is repeated, any other error
// gives false.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        remaining -= written;
    }
    return true;
}

// Report names start with their time and a counter, so their order by name is their age.
void removeOlderReports(int directory, qsizetype keep)
{
    // closedir() also closes the descriptor its stream was made from, so the stream gets a
    // duplicate and the caller's stays open. Duplicates share one read position, hence the rewind
    // before listing.
    const int listing = ::dup(directory);
    if (listing < 0)
        return;
    DIR *stream = ::fdopendir(listing);
    if (!stream) {
        ::close(listing);
        return;
    }
    ::rewinddir(stream);
    QStringList reports;
    while (const dirent *entry = ::readdir(stream)) {
        const QString name = QFile::decodeName(entry->d_name);
        // Other files in the folder are neither counted nor removed.
        if (name.startsWith(u"report-") && name.endsWith(u".json"))
            reports.append(name);
    }
    ::closedir(stream);
    std::sort(reports.begin(), reports.end());
    // Deletes from the oldest end: with 23 reports and `keep` 20, indexes 0, 1 and 2 go. With 20
    // or fewer the loop never runs.
    for (qsizetype i = 0; i + keep < reports.size(); ++i)
        ::unlinkat(directory, QFile::encodeName(reports.at(i)).constData(), 0);
}

// Goes down one folder at a time, opening each relative to the descriptor of its parent, so that
// swapping a path component in between cannot redirect the report. Each parent is closed once its
// child is open, and any failure simply ends the attempt.
void storeReport(const QString &stateHome, const QString &fileName, const QByteArray &bytes)
{
    if (!QDir().mkpath(stateHome))
        return;
    // The state home itself may be a symbolic link, as users do relocate it; the no-link rule
    // starts with the folders below.
    const int home = ::open(QFile::encodeName(stateHome).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0)
        return;
    const int kavlo = openPrivateDirectory(home, "kavlo");
    ::close(home);
    if (kavlo < 0)
        return;
    const int reports = openPrivateDirectory(kavlo, "crash-reports");
    ::close(kavlo);
    if (reports < 0)
        return;
    // O_EXCL: a report never replaces a file, and never follows a link planted under its name.
    const int fd = ::openat(reports, QFile::encodeName(fileName).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        const bool written = writeAll(fd, bytes);
        ::close(fd);
        // A half-written report is removed again. Old reports are pruned only after a complete
        // write, so a failing disk never costs an existing report, and the new file counts towards
        // the maximum.
        if (!written)
            ::unlinkat(reports, QFile::encodeName(fileName).constData(), 0);
        else
            removeOlderReports(reports, LocalCrashReportingClient::maximumStoredReports);
    }
    ::close(reports);
}
#else
void storeReport(const QString &stateHome, const QString &fileName, const QByteArray &bytes)
{
    const QString directory = QDir(stateHome).filePath(QStringLiteral("kavlo/crash-reports"));
    if (!QDir().mkpath(directory))
        return;
    QFile file(QDir(directory).filePath(fileName));
    // NewOnly makes the open fail if the name is already taken, so an existing report is not
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.write(bytes);
}
#endif

} // namespace

std::shared_ptr<LocalCrashReportingClient> LocalCrashReportingClient::shared()
{
    // Created on first use; the language makes this initialization thread-safe, and later calls
    // share the same client.
    static const std::shared_ptr<LocalCrashReportingClient> client = std::make_shared<LocalCrashReportingClient>();
    return client;
}

LocalCrashReportingClient::LocalCrashReportingClient(QString stateHome)
    : m_stateHome(std::move(stateHome))
{
}

QString LocalCrashReportingClient::reportsDirectory() const
{
    const QString home = m_stateHome.isEmpty() ? processStateHome() : m_stateHome;
    return QDir(home).filePath(QStringLiteral("kavlo/crash-reports"));
}

bool LocalCrashReportingClient::isConfigured() const
{
    const QMutexLocker locker(&m_mutex);
    return m_configured;
}

// Only reads and checks the file: no member changes, hence no lock, and the result takes effect
// once it is passed to configure(). Each refusal is logged with its reason.
std::optional<CrashReportingOptions> LocalCrashReportingClient::optionsFromFile(const QString &path) const
{
    // The path comes from the settings and is read during the start: a FIFO, a device or a huge
    // file there must neither hold the start nor fill the memory.
    const OwnedFiles::FileRead read = OwnedFiles::readRegularFile(path, maximumOptionsFileBytes);
    if (!read.bytes) {
        qCWarning(lcServices).noquote() << "[KavloTelemetry] crash reporting stays off:" << read.problem;
        return std::nullopt;
    }
    std::optional<QVariantMap> dictionary = readPropertyListDictionary(*read.bytes);
    if (!dictionary) {
        qCWarning(lcServices).noquote() << "[KavloTelemetry] crash reporting stays off:" << path
                                        << "is not a property list of options.";
        return std::nullopt;
    }
    return CrashReportingOptions { std::move(*dictionary) };
}

void LocalCrashReportingClient::configure(const CrashReportingOptions &options)
{
    const QMutexLocker locker(&m_mutex);
    m_options = options;
    m_configured = true;
}

void LocalCrashReportingClient::setUserID(const QString &userID)
{
    const QMutexLocker locker(&m_mutex);
    m_userID = userID;
}

void LocalCrashReportingClient::setCustomValue(const QString &value, const QString &key)
{
    const QMutexLocker locker(&m_mutex);
    // The value comes before the key in the parameters but after it in the insert. Setting a key
    // again replaces its value.
    m_customValues.insert(key, value);
}

void LocalCrashReportingClient::log(const QString &line)
{
    const QMutexLocker locker(&m_mutex);
    m_log.append(line);
    // Drops the oldest lines first: the 65th line pushes out one, leaving the newest 64.
    if (m_log.size() > maximumLogLines)
        m_log.remove(0, m_log.size() - maximumLogLines);
}

// Takes a consistent copy of the shared state under the mutex and leaves the disk work until after
// it is released, so that slow storage does not hold up other callers.
void LocalCrashReportingClient::record(const std::exception &error)
{
    const KavloErrorIdentity identity = errorIdentity(error);
    QJsonObject report;
    QString fileName;
    {
        const QMutexLocker locker(&m_mutex);
        if (!m_configured)
            return;
        report.insert(QStringLiteral("user_id"), m_userID);
        report.insert(QStringLiteral("custom_keys"), QJsonObject::fromVariantMap(m_customValues));
        report.insert(QStringLiteral("log"), QJsonArray::fromStringList(m_log));
        // The same instant goes into the report and its name; UTC keeps names in order when the
        // local time zone or daylight saving changes.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        report.insert(QStringLiteral("recorded_at"), now.toString(Qt::ISODateWithMs));
        // Fixed widths make the order by name match the order by time: the counter starts at
        // "000000" and separates reports of the same millisecond. The random part keeps two
        // processes from choosing the same name.
        fileName = QStringLiteral("report-%1-%2-%3.json")
                       .arg(now.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz")))
                       .arg(m_reportCount++, 6, 10, QLatin1Char('0'))
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    }
    report.insert(QStringLiteral("error"),
        QJsonObject {
            { QStringLiteral("domain"), identity.domain },
            { QStringLiteral("code"), identity.code },
            { QStringLiteral("type"), identity.typeName },
        });
    // Needs no lock, because `m_stateHome` is const.
    const QString home = m_stateHome.isEmpty() ? processStateHome() : m_stateHome;
    storeReport(home, fileName, QJsonDocument(report).toJson(QJsonDocument::Indented));
}

} // namespace kavlo
