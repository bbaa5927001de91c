/*
 * Turns each event of a live stream into one numbered log line. A record method raises its counter
 * while building the text and passes the result to `writeLine`, the one place that logs. Because
 * the text is built first, the counters advance even while the log category is switched off.
 */
#include "KavloData/Supabase/Chat/ConversationRealtimeTelemetry.h"

#include "KavloCore/Foundation/Logging.h"

namespace kavlo {

namespace {

// `noquote` keeps Qt from wrapping the line in quotation marks and escaping the characters in it.
void writeLine(const QString &line)
{
    // Streamed, never used as a format: a reason may hold any character.
    qCInfo(lcRealtime).noquote() << QStringLiteral("[KavloRealtime] ") + line;
}

// Closes the parenthesis that `text` must leave open at its end: "websocket connected (" with 1
// gives "websocket connected (1)".
QString counted(const char *text, qint64 count)
{
    return QString::fromLatin1(text) + QString::number(count) + u')';
}

} // namespace

void ConversationRealtimeTelemetry::recordWebSocketConnected()
{
    writeLine(counted("websocket connected (", ++webSocketConnectedCount));
}

void ConversationRealtimeTelemetry::recordWebSocketDisconnected(const std::optional<QString> &reason)
{
    QString line = counted("websocket disconnected (", ++webSocketDisconnectedCount);
    // A missing, empty or blank reason comes out empty here, so one test below covers all three.
    const QString trimmed = reason ? reason->trimmed() : QString();
    if (!trimmed.isEmpty())
        line += QStringLiteral(": ") + trimmed;
    writeLine(line);
}

void ConversationRealtimeTelemetry::recordFallbackActivation()
{
    writeLine(counted("fallback polling activated (", ++fallbackActivationCount));
}

void ConversationRealtimeTelemetry::recordFallbackPollRequest()
{
    writeLine(counted("fallback poll request (", ++fallbackPollRequestCount));
}

void ConversationRealtimeTelemetry::recordConnectedReconciliationPoll()
{
    writeLine(counted("connected reconciliation poll request (", ++connectedReconciliationPollCount));
}

void ConversationRealtimeTelemetry::recordConnectedReconciliationVersionCheck(qint64 version)
{
    writeLine(counted("connected reconciliation version check (", ++connectedReconciliationVersionCheckCount)
        + QStringLiteral(": ") + QString::number(version));
}

void ConversationRealtimeTelemetry::recordConnectedReconciliationVersionCheckpoint(qint64 version)
{
    // The number in parentheses is the version itself here, not a running count.
    writeLine(counted("connected reconciliation version checkpoint initialized (", version));
}

void ConversationRealtimeTelemetry::recordConnectedReconciliationSkip(qint64 version)
{
    // A third skip at version 41 reads "connected reconciliation skipped (3): version unchanged
    // (41)".
    writeLine(counted("connected reconciliation skipped (", ++connectedReconciliationSkipCount)
        + QStringLiteral(": version unchanged (") + QString::number(version) + u')');
}

void ConversationRealtimeTelemetry::recordConnectedReconciliationVersionFallback(const QString &reason)
{
    writeLine(counted("connected reconciliation version fallback (", ++connectedReconciliationVersionFallbackCount)
        + QStringLiteral(": ") + reason);
}

void ConversationRealtimeTelemetry::recordDuplicateEventDrop()
{
    writeLine(counted("duplicate realtime event dropped (", ++duplicateEventDropCount));
}

void ConversationRealtimeTelemetry::recordConnectedReconciliationInactiveSkip()
{
    // Opens with the same words as the skip for an unchanged version but counts on its own, so the
    // same number can appear once for each reason.
    writeLine(counted("connected reconciliation skipped (", ++connectedReconciliationInactiveSkipCount)
        + QStringLiteral(": application inactive"));
}

void ConversationRealtimeTelemetry::recordRealtimeMessageBatchFlush(qsizetype batchSize)
{
    writeLine(counted("realtime message batch flushed (", ++realtimeMessageBatchFlushCount) + QStringLiteral(": ")
        + QString::number(batchSize) + QStringLiteral(" rows"));
}

void ConversationRealtimeTelemetry::recordNoOpMessageUpdateDrop()
{
    writeLine(counted("no-op realtime message update dropped (", ++noOpMessageUpdateDropCount));
}

} // namespace kavlo
