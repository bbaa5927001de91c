#pragma once
//! What a refused answer's body says, read once for the client's request pipeline.

#include <QByteArrayView>
#include <QString>

namespace kavlo {

struct SupabaseErrorBody {
    //! The message, ready to be shown and logged (see `SupabaseLiveClient::decodeErrorMessage`).
    QString message;
    //! The machine-readable code ("error_code" of the auth service, "code" of the data API), when
    //! the answer is an object carrying one as text; empty otherwise.
    QString errorCode;
};

[[nodiscard]] SupabaseErrorBody readSupabaseErrorBody(QByteArrayView body);

} // namespace kavlo
