#pragma once
//! A request that never got an HTTP answer: no connection, a time-out, an abort.

#include "KavloCore/Foundation/KavloError.h"

#include <QNetworkReply>

namespace kavlo {

// The live client passes transport failures on as this type rather than as a `SupabaseLiveError`,
// so callers can tell "the backend said no" from "the backend was not reached" (a start without
// network keeps the saved session, for instance).
//
// The description is chosen from the error code alone. Qt's own error strings name the request
// URL, whose query may hold a confirmation token, so they never reach a description or a log.
class NetworkTransportError final : public KavloError {
public:
    explicit NetworkTransportError(QNetworkReply::NetworkError code);

    [[nodiscard]] QNetworkReply::NetworkError code() const noexcept { return m_code; }
    //! Qt's network error number.
    [[nodiscard]] int caseCode() const noexcept override { return int(m_code); }

    //! Whether Qt reports `code` for a failure to exchange at all (connection, proxy, time-out,
    //! abort), as opposed to an HTTP answer it merely did not like.
    [[nodiscard]] static bool isTransportFailure(QNetworkReply::NetworkError code);

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace kavlo
