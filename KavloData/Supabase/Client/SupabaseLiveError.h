#pragma once
//! The live backend client's error: seven cases, each described by the message the user sees.

#include "KavloCore/Foundation/KavloError.h"

#include <QString>

namespace kavlo {

// Thrown by the live client and by the live services and repositories built on it. Callers tell
// the cases apart by `kind()`; there is no equality. The description is complete and final:
// `unauthorized` and `requestFailed` show the backend's own message when it sent one (a message of
// blanks counts as sent and is shown unchanged) and a fixed sentence otherwise.
//
// Messages come from the backend's error bodies or from a confirmation link, never from a request
// the client built, so no token can reach a description through this type.
class SupabaseLiveError final : public KavloError {
public:
    enum class Kind {
        //! The backend no longer accepts the session.
        unauthorized,
        //! Any other refused answer.
        requestFailed,
        //! No allowed backend address, or a blank anonymous key.
        missingConfiguration,
        //! No token to act for the user.
        missingSession,
        invalidURL,
        invalidResponse,
        //! A confirmation link this device did not request, or one without tokens.
        invalidAuthCallback,
    };

    [[nodiscard]] static SupabaseLiveError unauthorized(QString message);
    [[nodiscard]] static SupabaseLiveError requestFailed(int statusCode, QString message);
    //! The same with the machine-readable code the answer carried ("error_code" or "code").
    [[nodiscard]] static SupabaseLiveError requestFailed(int statusCode, QString message, QString errorCode);
    [[nodiscard]] static SupabaseLiveError missingConfiguration();
    [[nodiscard]] static SupabaseLiveError missingSession();
    [[nodiscard]] static SupabaseLiveError invalidURL();
    [[nodiscard]] static SupabaseLiveError invalidResponse();
    [[nodiscard]] static SupabaseLiveError invalidAuthCallback();
    //! `invalidAuthCallback` for a link whose challenge this device could not keep: `problem` says
    //! why (the settings' folder named), so the user is not told the link came from elsewhere.
    [[nodiscard]] static SupabaseLiveError invalidAuthCallback(const QString &storageProblem);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] int caseCode() const noexcept override { return int(m_kind); }
    //! The HTTP status of `requestFailed`; 0 for the other cases.
    [[nodiscard]] int statusCode() const noexcept { return m_statusCode; }
    //! The payload of `unauthorized` and `requestFailed` as given (possibly empty); empty otherwise.
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    //! The answer's error code for `requestFailed` when it carried one; empty otherwise.
    [[nodiscard]] const QString &errorCode() const noexcept { return m_errorCode; }

private:
    SupabaseLiveError(Kind kind, int statusCode, QString message, QString description);

    Kind m_kind;
    int m_statusCode;
    QString m_message;
    QString m_errorCode;
};

} // namespace kavlo
