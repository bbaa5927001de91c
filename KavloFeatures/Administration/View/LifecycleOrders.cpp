/*
 * Sorts the sheet's channel and workspace lists and words their rows. Each ordering function takes
 * its list by value, sorts that copy and returns it, so the caller's list keeps its order. The two
 * archived orders are left to the data layer's sort functions.
 */
#include "KavloFeatures/Administration/View/LifecycleOrders.h"

#include "KavloData/Supabase/Support/SupabaseOrderings.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace kavlo::LifecycleOrders {

namespace {

QCollator nameCollator()
{
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QList<Conversation> orderedActiveChannels(QList<Conversation> channels)
{
    // One collator serves the whole sort. Names that differ only in case, such as "Dev" and "dev",
    // compare equal, and stable_sort then keeps their incoming order.
    const QCollator collator = nameCollator();
    std::stable_sort(channels.begin(), channels.end(), [&](const Conversation &left, const Conversation &right) {
        return collator.compare(left.name, right.name) < 0;
    });
    return channels;
}

QList<Conversation> orderedArchivedChannels(QList<Conversation> channels)
{
    sortArchivedChannels(channels);
    return channels;
}

QList<Workspace> orderedArchivedWorkspaces(QList<Workspace> workspaces)
{
    sortArchivedWorkspaces(workspaces);
    return workspaces;
}

QString channelRowTitle(const Conversation &channel)
{
    return QStringLiteral("#") + channel.name;
}

QString rowDetail(const QString &detail)
{
    return detail.isEmpty() ? QStringLiteral("No details provided.") : detail;
}

} // namespace kavlo::LifecycleOrders
