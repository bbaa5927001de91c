/*
 * Hands each request to Qt's own manager and listens to the reply it gets back, so that two
 * maxima, shared by all replies, can only grow as answer heads and bodies arrive.
 */
#include "tests/support/BufferWatchingNetworkAccessManager.h"

#include <QNetworkReply>

#include <algorithm>
#include <limits>

namespace kavlo::test {

BufferWatchingNetworkAccessManager::BufferWatchingNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply *BufferWatchingNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    // An unbounded buffer (0) outranks every bound.
    const auto noteReadBufferSize = [this, reply] {
        const qint64 size = reply->readBufferSize();
        m_largestReadBufferSize
            = std::max(m_largestReadBufferSize, size == 0 ? std::numeric_limits<qint64>::max() : size);
    };
    // An answer's head can arrive with no body after it, so the buffer size is noted here as well
    // as on readyRead.
    connect(reply, &QNetworkReply::metaDataChanged, this, noteReadBufferSize);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, noteReadBufferSize] {
        m_largestUnreadAnswerBytes = std::max(m_largestUnreadAnswerBytes, reply->bytesAvailable());
        noteReadBufferSize();
    });
    return reply;
}

} // namespace kavlo::test
