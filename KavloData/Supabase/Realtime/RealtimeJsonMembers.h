#pragma once
//! Lookups of members of received realtime JSON, shared by the transport's receive loop and its
//! envelope readers.

#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>

#include <optional>
#include <string>

namespace kavlo::detail {

//! The member `key` of `object`, or null when it is missing or `object` is no object. By pointer:
//! a received value is never copied (copying recurses, and the nesting of a hostile message is
//! only bounded by its size).
inline const Json *realtimeMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

//! The member `key` of `object` when it is text.
inline std::optional<QString> realtimeTextMember(const Json &object, const char *key)
{
    const Json *value = realtimeMember(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string &>());
}

} // namespace kavlo::detail
