/*
 * Converts a delivery state to and from a JSON object keyed by its case name, and hashes it. Only
 * the failed case carries a payload, so both directions handle it apart from the other two.
 */
#include "KavloCore/Domain/MessageDeliveryState.h"

namespace kavlo {

std::optional<QString> MessageDeliveryState::errorDescription() const
{
    // Tests the kind, not the text, so a failure with an empty description still gives a value,
    // the empty string, instead of nullopt.
    if (m_kind != Kind::failed)
        return std::nullopt;
    return m_errorDescription;
}

size_t qHash(const MessageDeliveryState &state, size_t seed)
{
    return fieldsHash(seed, int(state.m_kind), state.m_errorDescription);
}

Json toJson(const MessageDeliveryState &state)
{
    switch (state.kind()) {
    case MessageDeliveryState::Kind::sending:
        return makeTaggedObject("sending");
    case MessageDeliveryState::Kind::delivered:
        return makeTaggedObject("delivered");
    case MessageDeliveryState::Kind::failed: {
        JsonObjectWriter payload;
        // The dereference relies on errorDescription() holding a value whenever the kind is
        // failed.
        payload.field("errorDescription", *state.errorDescription());
        return makeTaggedObject("failed", payload.take());
    }
    }
    Q_UNREACHABLE();
    return {};
}

template <> MessageDeliveryState fromJson<MessageDeliveryState>(const Json &json)
{
    const TaggedObject tagged = readTaggedObject(json, { "sending", "delivered", "failed" });
    if (tagged.caseName == u"sending")
        return MessageDeliveryState::sending();
    if (tagged.caseName == u"delivered")
        return MessageDeliveryState::delivered();
    try {
        const JsonObjectReader reader(tagged.payload);
        return MessageDeliveryState::failed(reader.required<QString>("errorDescription"));
    } catch (const DecodingError &error) {
        // The payload reader sees only the inner object, so the case name is added to the error
        // here.
        throw error.prefixed(tagged.caseName);
    }
}

} // namespace kavlo
