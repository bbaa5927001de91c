#pragma once
//! A network access manager that trusts the HTTPS loopback backend's test certificate, and only it.

#include <QNetworkAccessManager>

namespace kavlo::test {

// Every request it sends verifies the peer against the test certificate as its only authority,
// so code under test runs its real HTTPS path against `LoopbackBackend(LoopbackScheme::https)`
// without switching verification off.
class TrustingNetworkAccessManager final : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit TrustingNetworkAccessManager(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

} // namespace kavlo::test
