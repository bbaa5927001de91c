/*
 * Turns a destination into its key text, hash and tagged JSON, and reads it back from that JSON.
 * The kind decides each result: two cases carry a UUID and two stand alone, so the kind is checked
 * before the stored id is used.
 */
#include "KavloCore/Domain/SearchResultDestination.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

std::optional<QUuid> SearchResultDestination::conversationID() const
{
    if (m_kind == Kind::conversation)
        return m_id;
    return std::nullopt;
}

std::optional<QUuid> SearchResultDestination::taskID() const
{
    if (m_kind == Kind::task)
        return m_id;
    return std::nullopt;
}

// The prefix keeps a conversation and a task with the same UUID apart; the bare words need no id.
QString SearchResultDestination::stableKey() const
{
    switch (m_kind) {
    case Kind::dashboard:
        return QStringLiteral("dashboard");
    case Kind::conversation:
        return QStringLiteral("conversation:") + uppercaseUUIDString(m_id);
    case Kind::task:
        return QStringLiteral("task:") + uppercaseUUIDString(m_id);
    case Kind::settings:
        return QStringLiteral("settings");
    }
    Q_UNREACHABLE();
    return {};
}

size_t qHash(const SearchResultDestination &destination, size_t seed)
{
    // Hashing the kind first gives a conversation and a task with equal ids different seeds. The
    // nil id of the other cases is skipped, which still agrees with equality.
    seed = ::qHash(int(destination.m_kind), seed);
    return destination.hasPayload() ? qHash(destination.m_id, seed) : seed;
}

Json toJson(const SearchResultDestination &destination)
{
    switch (destination.kind()) {
    case SearchResultDestination::Kind::dashboard:
        return makeTaggedObject("dashboard");
    case SearchResultDestination::Kind::conversation:
        // The case label guarantees that the accessor returns a value, so the dereference holds.
        // The id goes under "_0" in the payload, where decoding looks for it.
        return makeTaggedObject("conversation", JsonObjectWriter().field("_0", *destination.conversationID()).take());
    case SearchResultDestination::Kind::task:
        return makeTaggedObject("task", JsonObjectWriter().field("_0", *destination.taskID()).take());
    case SearchResultDestination::Kind::settings:
        return makeTaggedObject("settings");
    }
    Q_UNREACHABLE();
    return {};
}

template <> SearchResultDestination fromJson<SearchResultDestination>(const Json &json)
{
    // After the two early returns, every name but "conversation" decodes as a task, so a name
    // added to this list needs its own branch below.
    const TaggedObject tagged = readTaggedObject(json, { "dashboard", "conversation", "task", "settings" });
    // A case without payload still needs an object under its key, whose contents are not read.
    if (tagged.caseName == u"dashboard")
        return SearchResultDestination::dashboard();
    if (tagged.caseName == u"settings")
        return SearchResultDestination::settings();
    // Both opening the payload and reading "_0" can fail; either error is rethrown with the case
    // name in front, so it shows where decoding stopped.
    try {
        const JsonObjectReader payload(tagged.payload);
        const auto id = payload.required<QUuid>("_0");
        return tagged.caseName == u"conversation" ? SearchResultDestination::conversation(id)
                                                  : SearchResultDestination::task(id);
    } catch (const DecodingError &error) {
        throw error.prefixed(tagged.caseName);
    }
}

} // namespace kavlo
