#include "tests/support/BufferWatchingNetworkAccessManager.h"

#include <QNetworkReply>

#include <algorithm>

namespace kavlo::test {

BufferWatchingNetworkAccessManager::BufferWatchingNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply *BufferWatchingNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    connect(reply, &QNetworkReply::readyRead, this,
        [this, reply] { m_largestUnreadAnswerBytes = std::max(m_largestUnreadAnswerBytes, reply->bytesAvailable()); });
    return reply;
}

} // namespace kavlo::test
