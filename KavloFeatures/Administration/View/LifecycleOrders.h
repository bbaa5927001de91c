#pragma once
//! The orders and row texts of the administration sheet's channel and workspace lifecycle lists.

#include "KavloCore/Domain/Conversation.h"
#include "KavloCore/Domain/Workspace.h"

#include <QList>
#include <QString>

namespace kavlo::LifecycleOrders {

// Every order is a stable sort: elements it does not separate keep the order the model holds
// them in. Names compare with the current locale's collation, letter case ignored.

//! Active channels by name.
[[nodiscard]] QList<Conversation> orderedActiveChannels(QList<Conversation> channels);

//! Archived channels, most recently archived first, dated before undated; equal or missing dates
//! by name.
[[nodiscard]] QList<Conversation> orderedArchivedChannels(QList<Conversation> channels);

//! Archived workspaces by name; exactly equal names by id. Shares the data layer's order so the
//! sheet and the repositories agree, and so the sort is always given a valid ordering.
[[nodiscard]] QList<Workspace> orderedArchivedWorkspaces(QList<Workspace> workspaces);

//! A channel row's title: "#" and the name, unchanged.
[[nodiscard]] QString channelRowTitle(const Conversation &channel);

//! A row's second line: the detail as given, or "No details provided." when it is empty.
//! White space alone is shown as it is.
[[nodiscard]] QString rowDetail(const QString &detail);

} // namespace kavlo::LifecycleOrders
