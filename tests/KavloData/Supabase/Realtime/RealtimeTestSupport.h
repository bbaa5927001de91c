#pragma once
//! Builders of the realtime frames a backend sends, and a reader of the frames a client sent.

#include "KavloCore/Foundation/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <string>

namespace kavlo::test {

inline nlohmann::json parseFrame(const QByteArray &bytes)
{
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

inline QByteArray frameBytes(const nlohmann::json &frame)
{
    return QByteArray::fromStdString(frame.dump());
}

//! The reply to a frame with `ref` (the join is "2").
inline QByteArray replyFrame(const std::string &ref, const nlohmann::json &payload)
{
    return frameBytes({ { "topic", "phoenix" }, { "event", "phx_reply" }, { "ref", ref }, { "payload", payload } });
}

inline QByteArray joinOkFrame()
{
    return replyFrame("2", { { "status", "ok" }, { "response", nlohmann::json::object() } });
}

//! A row change on the workspace topic, in the backend's "data" wrapping.
inline QByteArray postgresChangeFrame(const std::string &table, const std::string &type, const nlohmann::json &record,
    const nlohmann::json &oldRecord = nullptr)
{
    nlohmann::json data { { "schema", "public" }, { "table", table }, { "type", type },
        { "commit_timestamp", "2024-03-05T14:07:09Z" } };
    if (!record.is_null())
        data["record"] = record;
    if (!oldRecord.is_null())
        data["old_record"] = oldRecord;
    return frameBytes({ { "topic", "realtime:public:kavlo:x" }, { "event", "postgres_changes" },
        { "payload", { { "data", data }, { "ids", nlohmann::json::array({ 1 }) } } }, { "ref", nullptr } });
}

} // namespace kavlo::test
