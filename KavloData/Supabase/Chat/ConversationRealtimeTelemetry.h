#pragma once
//! The running counters of one live conversation stream, each event written as one log line.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kavlo {

// Every record increments its counter first and then writes "[KavloRealtime] " and its line to the
// realtime log category, so the first event of a kind is written with 1. The counters go nowhere
// else; each stream starts from 0.
struct ConversationRealtimeTelemetry {
    qint64 webSocketConnectedCount = 0;
    qint64 webSocketDisconnectedCount = 0;
    qint64 fallbackActivationCount = 0;
    qint64 fallbackPollRequestCount = 0;
    qint64 connectedReconciliationPollCount = 0;
    qint64 connectedReconciliationVersionCheckCount = 0;
    qint64 connectedReconciliationSkipCount = 0;
    qint64 connectedReconciliationVersionFallbackCount = 0;
    qint64 duplicateEventDropCount = 0;
    qint64 connectedReconciliationInactiveSkipCount = 0;
    qint64 realtimeMessageBatchFlushCount = 0;
    qint64 noOpMessageUpdateDropCount = 0;

    void recordWebSocketConnected();
    //! The reason is written trimmed; a missing or blank one is left out.
    void recordWebSocketDisconnected(const std::optional<QString> &reason);
    void recordFallbackActivation();
    void recordFallbackPollRequest();
    void recordConnectedReconciliationPoll();
    void recordConnectedReconciliationVersionCheck(qint64 version);
    //! Writes its line only; no counter.
    void recordConnectedReconciliationVersionCheckpoint(qint64 version);
    void recordConnectedReconciliationSkip(qint64 version);
    //! The reason is written as given.
    void recordConnectedReconciliationVersionFallback(const QString &reason);
    void recordDuplicateEventDrop();
    void recordConnectedReconciliationInactiveSkip();
    void recordRealtimeMessageBatchFlush(qsizetype batchSize);
    void recordNoOpMessageUpdateDrop();

    friend bool operator==(const ConversationRealtimeTelemetry &, const ConversationRealtimeTelemetry &) = default;
};

} // namespace kavlo
