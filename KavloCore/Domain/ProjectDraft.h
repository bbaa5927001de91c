#pragma once
//! The user's input for creating or changing a project.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>

namespace kavlo {

//! Taken as the user typed it: naming rules live in the backends and the application model.
struct ProjectDraft {
    ProjectDraft(QString name, QString summary, QString paletteKey)
        : name(std::move(name))
        , summary(std::move(summary))
        , paletteKey(std::move(paletteKey))
    {
    }

    QString name;
    QString summary;
    QString paletteKey;

    friend bool operator==(const ProjectDraft &a, const ProjectDraft &b)
    {
        return fieldsEqual(a.name, b.name, a.summary, b.summary, a.paletteKey, b.paletteKey);
    }
};

inline size_t qHash(const ProjectDraft &v, size_t seed = 0)
{
    return fieldsHash(seed, v.name, v.summary, v.paletteKey);
}

[[nodiscard]] Json toJson(const ProjectDraft &draft);
template <> ProjectDraft fromJson<ProjectDraft>(const Json &json);

} // namespace kavlo
