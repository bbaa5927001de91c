/*
 * Gives views a channel's id as text, its name and its topic under fixed role names. The name also
 * answers `Qt::DisplayRole`; a role outside these yields an invalid QVariant.
 */
#include "KavloFeatures/Administration/Model/ArchivedChannelListModel.h"

#include "KavloCore/Foundation/Uuid.h"

namespace kavlo {

QHash<int, QByteArray> ArchivedChannelListModel::roleNames() const
{
    return { { IDRole, "channelID" }, { NameRole, "name" }, { TopicRole, "topic" } };
}

QVariant ArchivedChannelListModel::value(const Conversation &channel, int role) const
{
    switch (role) {
    case IDRole:
        return uppercaseUUIDString(channel.id());
    case Qt::DisplayRole:
    case NameRole:
        return channel.name;
    case TopicRole:
        return channel.topic;
    default:
        return {};
    }
}

} // namespace kavlo
