#include "KavloFeatures/Chat/View/TypingDiagnosticsLog.h"

#include "KavloCore/Foundation/Logging.h"
#include "KavloData/Supabase/Diagnostics/KavloRuntimeLog.h"

namespace kavlo {

void logKavloTypingAppLayer(const QString &message)
{
    const QString line = QStringLiteral("[KavloTyping][App] ") + message;
    qCInfo(lcUi).noquote() << line;
    // The data layer's writer: same format, size cap, rotation and private file mode.
    appendKavloRuntimeLine(line, kavloTypingAppLogFileName.toString());
}

} // namespace kavlo
