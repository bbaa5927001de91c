#include "KavloCore/Domain/Project.h"

namespace kavlo {

Json toJson(const Project &project)
{
    JsonObjectWriter writer;
    writer.field("id", project.id())
        .field("workspaceID", project.workspaceID())
        .field("name", project.name)
        .field("summary", project.summary)
        .field("paletteKey", project.paletteKey);
    return writer.take();
}

template <> Project fromJson<Project>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Braced initialisation evaluates the fields in order, so the first failing key is reported.
    return Project {
        reader.required<QUuid>("id"),
        reader.required<QUuid>("workspaceID"),
        reader.required<QString>("name"),
        reader.required<QString>("summary"),
        reader.required<QString>("paletteKey"),
    };
}

} // namespace kavlo
