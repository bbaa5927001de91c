#pragma once
//! What both in-memory stores give a new workspace: its invite token, starter channel, welcome
//! message and starter project.

#include <QString>

namespace kavlo::detail {

// Texts of the starter content, shown to users as they stand. Finding the content again goes by
// them (a channel or project of this name, a message with this body), so both stores provision a
// workspace at most once.
inline const QString starterChannelName = QStringLiteral("general");
inline const QString starterChannelTopic
    = QStringLiteral("Company-wide updates, quick questions, and team coordination.");
inline const QString starterWelcomeText = QStringLiteral(
    "Welcome to #general. Use this channel for team-wide updates, quick questions, and early coordination.");
inline const QString starterProjectName = QStringLiteral("Getting Started");
inline const QString starterProjectSummary
    = QStringLiteral("Track setup tasks, onboarding follow-ups, and the first shared priorities for this workspace.");
inline const QString starterProjectPalette = QStringLiteral("ocean");

//! A new invite token: 32 lower-case hexadecimal digits, a random UUID without its hyphens.
[[nodiscard]] QString newInviteToken();

} // namespace kavlo::detail
