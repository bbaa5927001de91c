/*
 * Builds workspaces and converts them to and from JSON. The archive date is the only optional
 * field, and its presence alone decides whether a decoded workspace counts as archived.
 */
#include "KavloCore/Domain/Workspace.h"

namespace kavlo {

Workspace::Workspace(
    QUuid id, QString name, QString slug, QString tagline, QString heroTitle, std::optional<Timestamp> archivedAt)
    : name(std::move(name))
    , slug(std::move(slug))
    , tagline(std::move(tagline))
    , heroTitle(std::move(heroTitle))
    , archivedAt(archivedAt)
    , m_id(id)
{
}

Json toJson(const Workspace &workspace)
{
    return JsonObjectWriter()
        .field("id", workspace.id())
        .field("name", workspace.name)
        .field("slug", workspace.slug)
        .field("tagline", workspace.tagline)
        .field("heroTitle", workspace.heroTitle)
        .field("archivedAt", workspace.archivedAt)
        .take();
}

template <> Workspace fromJson<Workspace>(const Json &json)
{
    const JsonObjectReader reader(json);
    // Each field gets its own local so that reads happen in this order and the first bad field is
    // the one reported.
    auto id = reader.required<QUuid>("id");
    auto name = reader.required<QString>("name");
    auto slug = reader.required<QString>("slug");
    auto tagline = reader.required<QString>("tagline");
    auto heroTitle = reader.required<QString>("heroTitle");
    // Stored as whole microseconds since the epoch, so 0 is a real date and still means archived.
    auto archivedAt = reader.optional<Timestamp>("archivedAt");
    return Workspace(id, std::move(name), std::move(slug), std::move(tagline), std::move(heroTitle), archivedAt);
}

} // namespace kavlo
