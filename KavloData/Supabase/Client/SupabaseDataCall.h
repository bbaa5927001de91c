#pragma once
//! One backend data call as a value: its request, sent through the client's authenticated wrapper,
//! and the common shapes of its answer.

#include "KavloData/Supabase/Client/SupabaseLiveClient.h"
#include "KavloData/Supabase/Client/SupabaseLiveError.h"
#include "KavloData/Supabase/Wire/WireDecoder.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace kavlo {

// The wrapper may run a call twice (after one token refresh), so everything a call sends is held
// here by value and built before the first run; each run sends exactly the same request.
struct SupabaseDataCall {
    QString path;
    QString method = QStringLiteral("GET");
    SupabaseLiveClient::QueryItems queryItems;
    //! The encoded body; none for reads and deletes.
    std::optional<QByteArray> body;
    SupabaseLiveClient::Headers headers;
    //! `once` for a write that must not be carried out twice (see `SupabaseLiveClient::Delivery`).
    SupabaseLiveClient::Delivery delivery = SupabaseLiveClient::Delivery::resendable;

    //! A POST of `body` to the procedure `name` ("rest/v1/rpc/<name>").
    [[nodiscard]] static SupabaseDataCall procedure(const QString &name, QByteArray body)
    {
        SupabaseDataCall call;
        call.path = QStringLiteral("rest/v1/rpc/") + name;
        call.method = QStringLiteral("POST");
        call.body = std::move(body);
        return call;
    }

    //! Sends the call for the signed-in user and returns the body of its 2xx answer. A stop
    //! request on `stopToken` aborts the exchange in flight and fails the call with
    //! `CancellationError`; no further request is sent for it.
    //
    // WORKAROUND: not a coroutine itself. GCC 12 destroys a lambda temporary made inside a
    // co_await expression twice, which here released the request's shared data while the request
    // still used it (ASan: heap-use-after-free). A plain function hands the operation over without
    // a co_await; the wrapper keeps the client and the operation alive. Remove once the compiler
    // is past GCC 12.
    [[nodiscard]] static QCoro::Task<QByteArray> send(
        std::shared_ptr<SupabaseLiveClient> client, SupabaseDataCall call, std::stop_token stopToken = {})
    {
        SupabaseLiveClient &target = *client;
        return target.withAuthenticatedToken(
            [client = std::move(client), call = std::move(call), stopToken](QString token) -> QCoro::Task<QByteArray> {
                co_return co_await client->performRequest(
                    call.path, call.method, call.queryItems, call.body, token, call.headers, stopToken, call.delivery);
            },
            stopToken);
    }

    //! Sends the call and reads its answer as `T` (a row list, a record, a plain value). A decoding
    //! failure fails the call; it is never retried.
    template <typename T>
    [[nodiscard]] static QCoro::Task<T> decoded(
        std::shared_ptr<SupabaseLiveClient> client, SupabaseDataCall call, std::stop_token stopToken = {})
    {
        const QByteArray bytes = co_await send(std::move(client), std::move(call), std::move(stopToken));
        co_return makeJSONDecoder().decode<T>(QByteArrayView(bytes));
    }
};

//! The first row of an answer that must hold one: a procedure that answers nothing where it
//! returns a record fails with `invalidResponse`.
template <typename Row> [[nodiscard]] Row firstRowRequired(const QList<Row> &rows)
{
    if (rows.isEmpty())
        throw SupabaseLiveError::invalidResponse();
    return rows.first();
}

//! The first row, or none.
template <typename Row> [[nodiscard]] std::optional<Row> firstRow(const QList<Row> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

} // namespace kavlo
