#pragma once
//! The trail of what the data layer does with typing indicators: each write of the typing state
//! and each typing row change received over the realtime channel.

#include <QString>

namespace kavlo {

//! The file, in the temporary directory, that receives the lines under a test runner.
inline constexpr char16_t kavloTypingDataLogFileName[] = u"kavlo-typing-data.log";

//! Logs "[KavloTyping][Data] " + `message` to the realtime category, literally (a "%" in it is
//! text, never a format), and under a test runner appends the same line to the typing log file.
//! Never fails.
void logKavloTypingDataLayer(const QString &message);

} // namespace kavlo
