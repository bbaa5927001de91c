#pragma once
//! One team space.

#include "KavloCore/Foundation/CanonicalText.h"
#include "KavloCore/Foundation/JsonCoding.h"
#include "KavloCore/Foundation/Timestamp.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kavlo {

class Workspace final {
public:
    Workspace(QUuid id, QString name, QString slug, QString tagline, QString heroTitle,
        std::optional<Timestamp> archivedAt = std::nullopt);

    //! The workspace; fixed for the life of the value.
    [[nodiscard]] const QUuid &id() const noexcept { return m_id; }

    QString name;
    //! Lower-case ASCII letters and digits in "-"-joined groups when made by the slug rules.
    QString slug;
    QString tagline;
    QString heroTitle;
    std::optional<Timestamp> archivedAt;

    //! Whether the workspace is archived: any archive date counts, a future one included.
    [[nodiscard]] bool isArchived() const noexcept { return archivedAt.has_value(); }

    friend bool operator==(const Workspace &a, const Workspace &b)
    {
        return fieldsEqual(a.m_id, b.m_id, a.name, b.name, a.slug, b.slug, a.tagline, b.tagline, a.heroTitle,
            b.heroTitle, a.archivedAt, b.archivedAt);
    }

private:
    QUuid m_id;
};

inline size_t qHash(const Workspace &v, size_t seed = 0)
{
    return fieldsHash(seed, v.id(), v.name, v.slug, v.tagline, v.heroTitle, v.archivedAt);
}

[[nodiscard]] Json toJson(const Workspace &workspace);
template <> Workspace fromJson<Workspace>(const Json &json);

} // namespace kavlo
