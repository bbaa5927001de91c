#pragma once
//! The diagnostics files the data layer writes while it runs under a test runner: whether it does,
//! and the appending, size-capped writer of those files in the temporary directory.

#include <QString>

namespace kavlo {

//! A log file is moved aside to its name + ".1" before it would grow beyond this many bytes.
inline constexpr qint64 kavloRuntimeLogMaximumBytes = 262'144;

//! Whether the process runs under a test runner: true only after a test said so through
//! `setRunningKavloUnitTests(true)`. Read afresh on every call; safe from any thread.
[[nodiscard]] bool isRunningKavloUnitTests();
//! Set by test executables at start (and reset by tests that need the product's behaviour).
void setRunningKavloUnitTests(bool running);

//! Appends "[<UTC time, ISO 8601>] <line>\n" to the file `fileName` in the temporary directory,
//! but only under a test runner. A line longer than the cap keeps its last bytes. The file is
//! created readable and writable by its owner only, and never written through a link or when
//! another user owns it. Every file error is swallowed: a diagnostics line never fails its caller.
void appendKavloRuntimeLine(const QString &line, const QString &fileName);

//! When the file's size plus `incomingBytes` would exceed the cap, replaces `path` + ".1" with
//! the file. Errors are ignored.
void rotateKavloRuntimeLogIfNeeded(const QString &path, qint64 incomingBytes);

} // namespace kavlo
