#pragma once
//! A named group of tasks in one workspace.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"

#include <QString>
#include <QUuid>

namespace kavlo {

class Project final {
    // Fixed once the value is made.
    QUuid m_id;
    QUuid m_workspaceID;

public:
    Project(QUuid id, QUuid workspaceID, QString name, QString summary, QString paletteKey)
        : m_id(id)
        , m_workspaceID(workspaceID)
        , name(std::move(name))
        , summary(std::move(summary))
        , paletteKey(std::move(paletteKey))
    {
    }

    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }
    [[nodiscard]] const QUuid &workspaceID() const noexcept { return m_workspaceID; }

    QString name;
    QString summary;
    //! The key of the project's colour in the palette. Any text is kept as given: which keys exist
    //! and what they look like is the design system's business.
    QString paletteKey;

    friend bool operator==(const Project &a, const Project &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.m_workspaceID, b.m_workspaceID, a.name, b.name, a.summary, b.summary,
            a.paletteKey, b.paletteKey);
    }
};

inline size_t qHash(const Project &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.workspaceID(), v.name, v.summary, v.paletteKey);
}

[[nodiscard]] Json toJson(const Project &project);
template <> Project fromJson<Project>(const Json &json);

} // namespace kavlo
