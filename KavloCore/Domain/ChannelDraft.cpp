/*
 * Converts a channel draft to a JSON object and back under the same four keys, all of them
 * required on reading, with no trimming or de-duplication on either side.
 */
#include "KavloCore/Domain/ChannelDraft.h"

namespace kavlo {

Json toJson(const ChannelDraft &draft)
{
    JsonObjectWriter writer;
    writer.field("name", draft.name)
        .field("topic", draft.topic)
        .field("isPrivate", draft.isPrivate)
        .field("memberIDs", draft.memberIDs);
    return writer.take();
}

template <> ChannelDraft fromJson<ChannelDraft>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Values are matched by position: swapping the two string lines would still compile and
    // exchange name and topic.
    return ChannelDraft {
        reader.required<QString>("name"),
        reader.required<QString>("topic"),
        reader.required<bool>("isPrivate"),
        reader.required<QList<QUuid>>("memberIDs"),
    };
}

} // namespace kavlo
