/*
 * Every request passes through createRequest, which changes its certificate authorities on a copy
 * before the base class sends it.
 */
#include "tests/support/TrustingNetworkAccessManager.h"

#include "tests/support/LoopbackBackend.h"

#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace kavlo::test {

TrustingNetworkAccessManager::TrustingNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply *TrustingNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    QNetworkRequest trusting(request);
    QSslConfiguration configuration = trusting.sslConfiguration();
    // Replaces the list rather than adding to it, so the system's authorities do not count; other
    // TLS settings stay.
    configuration.setCaCertificates({ loopbackTlsCertificate() });
    trusting.setSslConfiguration(configuration);
    return QNetworkAccessManager::createRequest(operation, trusting, outgoingData);
}

} // namespace kavlo::test
