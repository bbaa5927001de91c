/*
 * Carries the form's input as plain editable values, with no identifier, since it describes a
 * workspace still to be created. The name and slug must be given; the other two texts may be left
 * out.
 */
#pragma once
//! What the workspace-setup form submits to create a workspace.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>

#include <optional>

namespace kavlo {

struct WorkspaceSetupDraft final {
    WorkspaceSetupDraft(QString name, QString slug, std::optional<QString> tagline = std::nullopt,
        std::optional<QString> heroTitle = std::nullopt)
        : name(std::move(name))
        , slug(std::move(slug))
        , tagline(std::move(tagline))
        , heroTitle(std::move(heroTitle))
    {
    }

    QString name;
    //! As produced by WorkspaceSlugFormatter; the draft does not normalise it.
    QString slug;
    // Absent and empty are different values here: they compare unequal, and the hash mixes in
    // whether a text is present.
    std::optional<QString> tagline;
    std::optional<QString> heroTitle;

    friend bool operator==(const WorkspaceSetupDraft &a, const WorkspaceSetupDraft &b)
    {
        return fieldsEqual(a.name, b.name, a.slug, b.slug, a.tagline, b.tagline, a.heroTitle, b.heroTitle);
    }
};

// Hashes the fields in the order operator== compares them, so drafts that differ only in Unicode
// composition hash equally.
inline size_t qHash(const WorkspaceSetupDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.name, v.slug, v.tagline, v.heroTitle);
}

[[nodiscard]] Json toJson(const WorkspaceSetupDraft &draft);
template <> WorkspaceSetupDraft fromJson<WorkspaceSetupDraft>(const Json &json);

} // namespace kavlo
