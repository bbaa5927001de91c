/*
 * Writes a project draft to JSON and reads it back under the same three keys.
 */
#include "KavloCore/Domain/ProjectDraft.h"

namespace kavlo {

Json toJson(const ProjectDraft &draft)
{
    JsonObjectWriter writer;
    writer.field("name", draft.name).field("summary", draft.summary).field("paletteKey", draft.paletteKey);
    return writer.take();
}

template <> ProjectDraft fromJson<ProjectDraft>(const Json &json)
{
    const JsonObjectReader reader(json);
    // No key may be missing, and the braced order reports a bad name before a bad summary.
    return ProjectDraft {
        reader.required<QString>("name"),
        reader.required<QString>("summary"),
        reader.required<QString>("paletteKey"),
    };
}

} // namespace kavlo
