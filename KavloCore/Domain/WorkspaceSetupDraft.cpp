/*
 * Converts a setup draft to and from JSON; only the name and the slug are required.
 */
#include "KavloCore/Domain/WorkspaceSetupDraft.h"

namespace kavlo {

Json toJson(const WorkspaceSetupDraft &draft)
{
    return JsonObjectWriter()
        .field("name", draft.name)
        .field("slug", draft.slug)
        .field("tagline", draft.tagline)
        .field("heroTitle", draft.heroTitle)
        .take();
}

template <> WorkspaceSetupDraft fromJson<WorkspaceSetupDraft>(const Json &json)
{
    const JsonObjectReader reader(json);
    auto name = reader.required<QString>("name");
    auto slug = reader.required<QString>("slug");
    // Kept as optionals so that a tagline or hero title left out stays distinct from one given as
    // empty text.
    auto tagline = reader.optional<QString>("tagline");
    auto heroTitle = reader.optional<QString>("heroTitle");
    return WorkspaceSetupDraft(std::move(name), std::move(slug), std::move(tagline), std::move(heroTitle));
}

} // namespace kavlo
