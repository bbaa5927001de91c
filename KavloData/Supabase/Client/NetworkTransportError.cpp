/*
 * Sorts Qt network error codes into transport failures and the rest, and gives each code a fixed
 * sentence to show. The constructor does not run the sorting test, so it accepts any code it is
 * handed.
 */
#include "KavloData/Supabase/Client/NetworkTransportError.h"

namespace kavlo {

namespace {

QString describe(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The request timed out.");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The request was cancelled.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the server could not be made.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("The network connection was lost.");
    // Codes without a wording of their own, `UnknownNetworkError` among them, still get a usable
    // sentence.
    default:
        return QStringLiteral("A network error occurred. Check your connection and try again.");
    }
}

} // namespace

// The base is built before `m_code`, so `describe` has to read the parameter, not the member.
NetworkTransportError::NetworkTransportError(QNetworkReply::NetworkError code)
    : KavloError(describe(code))
    , m_code(code)
{
}

// `NoError` is 0 and would pass the upper bound, hence its own test. `TimeoutError` (4) gives
// true, `ContentNotFoundError` (203) false.
bool NetworkTransportError::isTransportFailure(QNetworkReply::NetworkError code)
{
    // Qt numbers connection errors 1-99 and proxy errors 101-199; 200 and up follow from an HTTP
    // status (content, protocol and server errors) and come with a status code of their own.
    return code != QNetworkReply::NoError && int(code) < 200;
}

} // namespace kavlo
