#pragma once
//! The crash-reporting client this build ships: it keeps each recorded error as a small JSON report
//! in the user's state folder, for the user or a support request to pick up.

#include "KavloData/Telemetry/CrashReportingClient.h"

#include <QMutex>
#include <QStringList>

#include <memory>

namespace kavlo {

// Reads its options from an XML property list whose top-level object is a dictionary (any other
// file is refused). Once configured, each `record` writes one report:
//
//   {"user_id": ..., "custom_keys": {...}, "log": [recent lines, oldest first],
//    "error": {"domain": ..., "code": ..., "type": ...}}
//
// The error's description is never written: it may quote what the user typed. Reports go to
// "<state home>/kavlo/crash-reports", the state home being `XDG_STATE_HOME` when it is an absolute
// path and "~/.local/state" otherwise. The "kavlo" and "crash-reports" folders are kept private
// to the user (0700), each report file is created new and private (0600), and nothing is written
// through a symbolic link or into a folder another user owns. Only the newest
// `maximumStoredReports` reports are kept. Every file error is swallowed; before it is configured
// the client records nothing.
class LocalCrashReportingClient final : public CrashReportingClient {
public:
    static constexpr qsizetype maximumStoredReports = 20;
    static constexpr qsizetype maximumLogLines = 64;
    //! The largest options file read; a property list of a few keys is a few kilobytes.
    static constexpr qint64 maximumOptionsFileBytes = 1024 * 1024;

    //! The process-wide client.
    [[nodiscard]] static std::shared_ptr<LocalCrashReportingClient> shared();
    //! A separate client writing below `stateHome` (for tests); an empty path means the process's
    //! state home, read at each report.
    explicit LocalCrashReportingClient(QString stateHome = {});

    //! The folder the reports go to.
    [[nodiscard]] QString reportsDirectory() const;

    [[nodiscard]] bool isConfigured() const override;
    [[nodiscard]] std::optional<CrashReportingOptions> optionsFromFile(const QString &path) const override;
    void configure(const CrashReportingOptions &options) override;
    void setUserID(const QString &userID) override;
    void setCustomValue(const QString &value, const QString &key) override;
    void log(const QString &line) override;
    void record(const std::exception &error) override;

private:
    const QString m_stateHome;
    mutable QMutex m_mutex;
    bool m_configured = false;
    CrashReportingOptions m_options;
    QString m_userID;
    QVariantMap m_customValues;
    QStringList m_log;
    quint64 m_reportCount = 0;
};

} // namespace kavlo
