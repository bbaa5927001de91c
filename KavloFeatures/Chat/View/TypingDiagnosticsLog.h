#pragma once
//! Diagnostic lines about the user's own typing state and failed typing calls.

#include <QString>

namespace kavlo {

//! The file the lines go to, in the temporary folder, while the process runs under a test runner.
inline constexpr QStringView kavloTypingAppLogFileName = u"kavlo-typing-app.log";

//! Writes "[KavloTyping][App] " + `message` to the log and, under a test runner, appends it with
//! its time to "kavlo-typing-app.log" (rotated once past 256 KiB; file errors are ignored).
void logKavloTypingAppLayer(const QString &message);

} // namespace kavlo
