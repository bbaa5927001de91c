#include "KavloData/Configuration/MainBundle.h"

namespace kavlo {

namespace {

// Set only while a ScopedIdentifier lives; the outer optional says whether one does.
std::optional<std::optional<QString>> &overrideSlot()
{
    static std::optional<std::optional<QString>> slot;
    return slot;
}

} // namespace

QString MainBundle::buildIdentifier()
{
    return QStringLiteral("com.tovhal.kavlo");
}

std::optional<QString> MainBundle::identifier()
{
    if (const auto &slot = overrideSlot())
        return *slot;
    return buildIdentifier();
}

MainBundle::ScopedIdentifier::ScopedIdentifier(std::optional<QString> identifier)
    : m_previous(overrideSlot())
{
    overrideSlot() = std::move(identifier);
}

MainBundle::ScopedIdentifier::~ScopedIdentifier()
{
    overrideSlot() = std::move(m_previous);
}

} // namespace kavlo
