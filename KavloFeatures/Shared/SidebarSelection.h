#pragma once
//! The top-level screen of the workspace shell: the dashboard, one conversation, tasks or settings.

#include <QHashFunctions>
#include <QMetaType>
#include <QUuid>

#include <optional>

namespace kavlo {

class SidebarSelection final {
public:
    //! The cases in declared order; the position is what hashing combines.
    enum class Kind { dashboard, conversation, tasks, settings };

    SidebarSelection() = default; // the dashboard

    [[nodiscard]] static SidebarSelection dashboard() { return SidebarSelection(Kind::dashboard, {}); }
    [[nodiscard]] static SidebarSelection conversation(const QUuid &conversationID)
    {
        return SidebarSelection(Kind::conversation, conversationID);
    }
    [[nodiscard]] static SidebarSelection tasks() { return SidebarSelection(Kind::tasks, {}); }
    [[nodiscard]] static SidebarSelection settings() { return SidebarSelection(Kind::settings, {}); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    //! The conversation of a `conversation` selection; empty for the other cases.
    [[nodiscard]] std::optional<QUuid> conversationID() const
    {
        if (m_kind != Kind::conversation)
            return std::nullopt;
        return m_id;
    }

    // Cases without payload keep a nil id, so comparing both members compares case and payload.
    friend bool operator==(const SidebarSelection &a, const SidebarSelection &b) noexcept
    {
        return a.m_kind == b.m_kind && a.m_id == b.m_id;
    }

private:
    SidebarSelection(Kind kind, const QUuid &id)
        : m_kind(kind)
        , m_id(id)
    {
    }

    Kind m_kind = Kind::dashboard;
    QUuid m_id;
};

[[nodiscard]] inline size_t qHash(const SidebarSelection &selection, size_t seed = 0)
{
    const size_t kindHash = ::qHash(static_cast<int>(selection.kind()), seed);
    if (const auto id = selection.conversationID())
        return ::qHash(*id, kindHash);
    return kindHash;
}

} // namespace kavlo

Q_DECLARE_METATYPE(kavlo::SidebarSelection)
