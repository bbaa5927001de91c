#pragma once
//! The state of a message the user sent from this client: sending, delivered, or failed with the
//! text of the error that ended the send.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>

#include <optional>

namespace kavlo {

class MessageDeliveryState final {
public:
    enum class Kind {
        sending,
        delivered,
        failed,
    };

    [[nodiscard]] static MessageDeliveryState sending() { return MessageDeliveryState(Kind::sending, {}); }
    [[nodiscard]] static MessageDeliveryState delivered() { return MessageDeliveryState(Kind::delivered, {}); }
    [[nodiscard]] static MessageDeliveryState failed(QString errorDescription)
    {
        return MessageDeliveryState(Kind::failed, std::move(errorDescription));
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The text of a `failed` state; empty for the other cases.
    [[nodiscard]] std::optional<QString> errorDescription() const;

    friend bool operator==(const MessageDeliveryState &a, const MessageDeliveryState &b)
    {
        // The unused payload of sending and delivered is always empty, so comparing it is harmless.
        return fieldsEqual(a.m_kind, b.m_kind, a.m_errorDescription, b.m_errorDescription);
    }

private:
    MessageDeliveryState(Kind kind, QString errorDescription)
        : m_kind(kind)
        , m_errorDescription(std::move(errorDescription))
    {
    }

    Kind m_kind;
    QString m_errorDescription; // empty unless failed

    friend size_t qHash(const MessageDeliveryState &state, size_t seed);
};

size_t qHash(const MessageDeliveryState &state, size_t seed = 0);

//! The tagged object: {"sending": {}}, {"delivered": {}} or {"failed": {"errorDescription": text}}.
[[nodiscard]] Json toJson(const MessageDeliveryState &state);
template <> MessageDeliveryState fromJson<MessageDeliveryState>(const Json &json);

} // namespace kavlo
