#include "KavloData/Supabase/Diagnostics/KavloTypingDiagnostics.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"

namespace kavlo {

void logKavloTypingDataLayer(const QString &message)
{
    const QString line = QStringLiteral("[KavloTyping][Data] ") + message;
    // Streamed, never used as a format string, and without the quotes QDebug adds to strings.
    qCInfo(lcRealtime).noquote() << line;
    appendKavloRuntimeLine(line, QString::fromUtf16(kavloTypingDataLogFileName));
}

} // namespace kavlo
